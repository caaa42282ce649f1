/*
 * Tests the pedigree view in the running shell. Each test makes an untitled flock document and may
 * add a ram R1 with sire S1 and dam D1. It switches the frame to the view and grows the tree to
 * both parents before checking commands, zoom, the context menu, deletion, renaming, printing,
 * page setup and painted pixels. Paint redraws the tree into a white memory bitmap so that Dark
 * can test pixels without any scrolling, and Enabled asks the view through an update-UI event
 * whether a command is on. CScaledDesktopText raises the GTK text DPI for one scope and puts the
 * old value back when it is destroyed.
 */
#include "views/antecedants_view.h"

#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/ui/page_setup_sheet.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/sheep_document.h"

namespace {

// A fixture whose doc is the untitled flock that SetUp creates and that every test and helper
// works on.
class AntecedantsViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // An assertion in SetUp stops the test before its body runs, so no test goes on in a shell
        // that failed to start.
        ASSERT_TRUE(Start());
        // dynamic_cast yields null when the new document is not a CSheepDocument, and the next
        // assertion catches that.
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        // Clears the modified flag of every open document, including extra ones a test created, so
        // none is left modified when the shell is torn down.
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }
    CSheepDoc& core() { return doc->GetCore(); }
    void AddFlock() {
        // Three records: R1 with sex 1 whose sire is S1 and dam is D1, then S1 with sex 1 and D1
        // with sex 2, neither with parents, since their empty strings name none. Each gets the
        // name "Name of " followed by its tattoo.
        const struct {
            const char16_t *tattoo, *sire, *dam;
            int32_t sex;
        } flock[] = {{u"R1", u"S1", u"D1", 1}, {u"S1", u"", u"", 1}, {u"D1", u"", u"", 2}};
        for (const auto& a : flock) {
            auto* sheep = new CSheep(a.tattoo, a.sex, &core());
            sheep->SetSire(a.sire);
            sheep->SetDam(a.dam);
            sheep->SetName(WString(u"Name of ") + a.tattoo);
            // A failed ASSERT in this void helper returns only from AddFlock, and the calling test
            // carries on.
            ASSERT_GE(core().AddSheep(sheep, false), 0);
        }
        // Makes R1 current, so the view opens with R1 as the root of its tree.
        core().SelectSheep(u"R1", false, false, nullptr);
    }
    CAntecedantsView* Open() {
        // EXPECT rather than ASSERT, because the function returns a pointer; on failure the search
        // below yields nullptr, and each caller asserts against that.
        EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(CAntecedantsView)));
        // Lets queued events run, so the view exists among the document's views before the search.
        Pump();
        for (wxView* v : doc->GetViewsVector())
            if (auto* pedigree = dynamic_cast<CAntecedantsView*>(v)) return pedigree;
        return nullptr;
    }
    // Both parents shown.
    void Grow(CAntecedantsView* view) {
        // Both OnViewParent calls act on the selected box, so the root must be selected first:
        // true adds the sire and false adds the dam.
        view->GetTree().SetSelected(view->GetTree().GetRoot());
        view->OnViewParent(true);
        view->OnViewParent(false);
    }

    CSheepDocument* doc = nullptr;
};

// The desktop's text scaled up for a while, as a farmer's may be: the canvas writes larger than a
// memory DC measures.
class CScaledDesktopText {
public:
    explicit CScaledDesktopText(double scale) {
        // Saves the current gtk-xft-dpi, which GTK counts in 1024ths of a dot per inch. With a
        // scale of 1.5 the new value is 96 * 1024 * 1.5 = 147456, which is 144 dpi.
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &m_previous, nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", int(96 * 1024 * scale), nullptr);
    }
    // Restores the saved DPI, so tests that run later see the desktop's text at its usual size.
    ~CScaledDesktopText() { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", m_previous, nullptr); }

private:
    // Stays -1 only until the constructor reads the current setting into it.
    int m_previous = -1;
};

// The tree as the canvas paints it, selection marks and tracker included, unscrolled.
wxImage Paint(CAntecedantsView* view) {
    // One pixel larger than the scroll area each way, so that a mark on the row or column at
    // exactly the scroll size still lands in the image.
    const wxSize size = view->GetScrollSizes();
    wxBitmap bitmap(size.x + 1, size.y + 1, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Paints with the free DrawPedigree through the view's tree, mapping and tree font rather than
    // through the canvas, so no scroll offset or window state enters the picture.
    DrawPedigree(dc, view->GetTree(), view->GetMapping(false), view->GetTreeFont(), false);
    // Takes the bitmap out of the DC so it can be converted to an image.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// A point outside the image counts as not dark, so probes past an edge never fail on their own.
// The threshold is a channel sum below 480: white at 765 is light, while black at 0 and grey
// (128,128,128) at 384 are dark.
bool Dark(const wxImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
           image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 160;
}

bool Enabled(wxView* view, int id) {
    // The view's update-UI handler sets the event's enabled flag for this command's wx id, and the
    // function returns what the handler left.
    wxUpdateUIEvent event(WxCommandId(id));
    view->ProcessEvent(event);
    return event.GetEnabled();
}

}  // namespace

// With no current animal the tree is empty, so every tree command must be grey. Calling some of
// them anyway and repainting must raise no message.
TEST_F(AntecedantsViewTest, WithoutACurrentAnimalTheViewIsEmptyAndItsCommandsGrey) {
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetTree().IsEmpty());
    EXPECT_EQ(view->GetScrollSizes(), wxSize(0, 0));
    for (int id : {ID_VIEW_SIRE, ID_VIEW_DAM, ID_HIDE, ID_RECORD_DETAILS, ID_EDIT_COPY, ID_FILE_PRINT,
                   ID_FILE_PRINT_PREVIEW})
        EXPECT_FALSE(Enabled(view, id)) << id;
    view->OnViewParent(true);
    view->OnCopy();
    view->GetCanvas()->Refresh();
    view->GetCanvas()->Update();
    EXPECT_TRUE(host.Messages().empty());
    // The frame title is the document's readable name followed by " : Antecedants View".
    EXPECT_EQ(FromWx(view->GetFrame()->GetLabel()),
              FromWx(doc->GetUserReadableName()) + u" : Antecedants View");
}

// Zooming scales only the scroll area: 50 halves it to within 1 pixel and 200 doubles it to within
// 2, since doubling also doubles the rounding. RenderPicture keeps its size.
TEST_F(AntecedantsViewTest, ZoomScalesTheScrollSizesButNotThePicture) {
    AddFlock();
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    Grow(view);
    const wxSize full = view->GetScrollSizes();
    const wxBitmap picture = view->RenderPicture();
    ASSERT_TRUE(picture.IsOk());
    view->SetZoom(50);
    EXPECT_NEAR(view->GetScrollSizes().x, full.x / 2, 1);
    EXPECT_NEAR(view->GetScrollSizes().y, full.y / 2, 1);
    EXPECT_EQ(view->RenderPicture().GetSize(), picture.GetSize());
    view->SetZoom(200);
    EXPECT_NEAR(view->GetScrollSizes().x, full.x * 2, 2);
    EXPECT_NEAR(view->GetScrollSizes().y, full.y * 2, 2);
    EXPECT_EQ(view->RenderPicture().GetSize(), picture.GetSize());
}

TEST_F(AntecedantsViewTest, MissingParentAndTheContextMenu) {
    AddFlock();
    // S1 now names a sire that is not in the flock, so asking for him must fail gracefully.
    core().FindSheep(u"S1")->SetSire(u"NOBODY");
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    Grow(view);
    CAntecedantNode* sire = view->GetTree().GetRoot()->m_pSire.get();
    ASSERT_NE(sire, nullptr);
    // The box's centre on the canvas.
    const CPedigreeMapping mapping = view->GetMapping();
    // The box's centre is taken in tree units and mapped to canvas device coordinates, which are
    // what the view's mouse and menu calls take.
    const wxPoint centre = mapping.ToDevice((sire->m_rect.left + sire->m_rect.right) / 2,
                                            (sire->m_rect.top + sire->m_rect.bottom) / 2);
    wxMenu menu;
    // Building the menu over a box selects that box and returns true. View Sire is enabled,
    // because S1 names a sire even though that sire is missing.
    ASSERT_TRUE(view->BuildContextMenu(centre, menu));
    EXPECT_EQ(view->GetTree().GetSelected(), sire);
    EXPECT_TRUE(menu.IsEnabled(WxCommandId(ID_VIEW_SIRE)));
    EXPECT_FALSE(menu.IsEnabled(WxCommandId(ID_VIEW_DAM)));  // no dam named
    EXPECT_TRUE(menu.IsEnabled(WxCommandId(ID_HIDE)));
    // Acting on the missing sire shows prompt 168, with its text and help id, and adds no box.
    view->OnViewParent(true);
    ASSERT_EQ(host.MessageIds(), std::vector<unsigned>{168});
    EXPECT_EQ(host.Messages()[0].text, u"No information exists for NOBODY");
    EXPECT_EQ(host.Messages()[0].helpId, CvlPromptHelpId(168));
    EXPECT_EQ(sire->m_pSire, nullptr);
    wxMenu none;
    // A point that hits no box builds no menu and returns false.
    EXPECT_FALSE(view->BuildContextMenu(wxPoint(1, 1), none));

    // A click on a box makes its animal current.
    view->MouseDown(centre, false);
    view->MouseUp(centre);
    EXPECT_EQ(core().GetCurrentKey(), u"S1");
}

TEST_F(AntecedantsViewTest, DeletingAnAnimalShownPrunesItsBox) {
    AddFlock();
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    Grow(view);
    int index = -1;
    ASSERT_TRUE(core().FindSheepIndex(u"D1", &index));
    core().DeleteSheep(index);
    // Deleting alone is not enough here: the view is told through UpdateAllViews with HINT_SHEEP,
    // and only then does it drop the dam's box.
    core().UpdateAllViews(nullptr, HINT_SHEEP, nullptr);
    EXPECT_EQ(view->GetTree().GetRoot()->m_pDam, nullptr);
    view->GetCanvas()->Refresh();
    view->GetCanvas()->Update();
    ASSERT_TRUE(core().FindSheepIndex(u"R1", &index));
    // Deleting the root animal empties the whole tree, and printing then goes grey.
    core().DeleteSheep(index);
    core().UpdateAllViews(nullptr, HINT_SHEEP, nullptr);
    EXPECT_TRUE(view->GetTree().IsEmpty());
    EXPECT_FALSE(Enabled(view, ID_FILE_PRINT));
}

TEST_F(AntecedantsViewTest, ARenamedAnimalsBoxTakesItsNewNameWhole) {
    AddFlock();
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    Grow(view);
    CAntecedantNode* sire = view->GetTree().GetRoot()->m_pSire.get();
    ASSERT_NE(sire, nullptr);
    const int before = sire->m_rect.right - sire->m_rect.left;
    const WString name = u"Hillcrest Champion Ram of the Northern Fells";
    // The name grows far longer, and the views are notified with S1 as the hint object.
    core().FindSheep(u"S1")->SetName(name);
    core().UpdateAllViews(nullptr, HINT_SHEEP, core().FindSheep(u"S1"));
    EXPECT_GT(sire->m_rect.right - sire->m_rect.left, before);
    int width = 0, height = 0;
    // Measures the new name in the canvas's own DC with the tree font, as the canvas writes it.
    view->GetCanvas()->GetTextExtent(ToWx(name), &width, &height, nullptr, nullptr, &view->GetTreeFont());
    const wxRect box = ToDeviceRect(view->GetMapping(false), sire->m_rect);
    // The text begins one tree unit inside the box's left edge, and its end must not pass the
    // box's right edge. The scroll area must also reach that edge.
    EXPECT_LE(view->GetMapping(false).ToDevice(sire->m_rect.left + 1, 0).x + width, box.GetRight());
    EXPECT_GE(view->GetScrollSizes().x, box.GetRight());
}

TEST_F(AntecedantsViewTest, PrintingStampsTheLastPrintedTimeButPreviewDoesNot) {
    AddFlock();
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    // The print title is "Antecedants of", the tattoo, then the name.
    EXPECT_EQ(view->GetPrintTitle(), u"Antecedants of R1 Name of R1");  // a ram: his name follows
    auto printPage = [&](bool preview) {
        // Each call prints page 1 into an 850 by 1100 memory bitmap. At 100 pixels per inch that
        // is an 8.5 by 11 inch page, matching 216 by 279 mm.
        CAntecedantsPrintout printout(view, *core().GetPageSetup(view), preview);
        wxBitmap paper(850, 1100);
        wxMemoryDC dc(paper);
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(100, 100);
        printout.SetPageSizePixels(850, 1100);
        printout.SetPaperRectPixels(wxRect(0, 0, 850, 1100));
        printout.SetPageSizeMM(216, 279);
        EXPECT_TRUE(printout.OnPrintPage(1));
        EXPECT_FALSE(printout.HasPage(2));
    };
    // Starts the stamp at 0. A preview must leave it at 0, and a real print must replace both 0
    // and a later 1.
    core().GetSummaryInfo().m_lastPrinted = 0;
    printPage(true);
    EXPECT_EQ(core().GetSummaryInfo().m_lastPrinted, 0u);
    printPage(false);
    const uint64_t first = core().GetSummaryInfo().m_lastPrinted;
    EXPECT_NE(first, 0u);
    core().GetSummaryInfo().m_lastPrinted = 1;
    printPage(false);
    EXPECT_NE(core().GetSummaryInfo().m_lastPrinted, 1u);
}

TEST_F(AntecedantsViewTest, PageSetupReachesTheRecordAndReopensAnOpenPreview) {
    AddFlock();
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    Grow(view);
    // Clears the modified flag, so the later check shows that changing the page setup alone marks
    // the flock as modified.
    core().SetModifiedFlag(false);
    const int left = core().GetPageSetup(view)->m_nLeftMargin;

    // From the menu: cancelled, nothing changes.
    {
        // ModalScript answers the next modal dialog with this function, which cancels the page
        // setup sheet.
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCustPageSetupDialog&>(dialog);
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        // The command goes through the frame's menu event, the same way as choosing it from the
        // menu.
        wxCommandEvent command(wxEVT_MENU, WxCommandId(ID_FILE_PAGE_SETUP));
        command.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(command);
        Pump();
    }
    EXPECT_EQ(core().GetPageSetup(view)->m_nLeftMargin, left);
    EXPECT_FALSE(core().IsModified());

    // A preview is opened first, so the page setup change below must replace it.
    view->OnPrintPreview();
    wxFrame* first = view->GetPreviewFrame();
    ASSERT_NE(first, nullptr);
    {
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCustPageSetupDialog&>(dialog);
            // Types "2" into margin edit 1125 on page 1 of the sheet, which the check below reads
            // back as a left margin of 200.
            sheet.GetFlow().SetActivePage(1);
            sheet.GetMarginsPage().GetEdit(1125)->ChangeValue("2");
            sheet.PressOk();
            return int(wxID_OK);
        }});
        view->OnPageSetup();
    }
    EXPECT_EQ(core().GetPageSetup(view)->m_nLeftMargin, 200);
    EXPECT_TRUE(core().IsModified()) << "the page setup is saved with the flock";
    EXPECT_TRUE(view->IsPreviewing());
    ASSERT_NE(view->GetPreviewFrame(), nullptr);
    // A different frame object shows that the preview was closed and opened again.
    EXPECT_NE(view->GetPreviewFrame(), first) << "the preview reopened with the new setup";
    // Closing the preview frame ends previewing once the pending events have been pumped.
    view->GetPreviewFrame()->Close(true);
    Pump();
    EXPECT_FALSE(view->IsPreviewing());
}

// What the farmer sees: nothing hangs below the first box; once View Sire and View Dam add the parents,
// lines run from the box up to each of theirs and are seen beyond the tracker of the box clicked; and
// every box holds its texts whole as the canvas writes them, the desktop's text scaled up or not.
TEST_F(AntecedantsViewTest, LinesRunFromEachBoxToItsParentsAndEveryBoxHoldsItsTexts) {
    AddFlock();
    // A longer sire's name, so that the width checks at the end cover more than the short default
    // names.
    core().FindSheep(u"S1")->SetName(u"Hillcrest Ram 01");
    CAntecedantsView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPedigreeMapping mapping = view->GetMapping(false);
    CAntecedantNode* root = view->GetTree().GetRoot();
    // The root's box before any parent has been added, in device coordinates.
    const wxRect first = ToDeviceRect(mapping, root->m_rect);
    {
        const wxImage alone = Paint(view);
        const int middle = mapping.ToDevice((root->m_rect.left + root->m_rect.right) / 2, 0).x;
        // Scans a three-pixel column around the box's middle, from just below the box to the
        // image's bottom. Nothing may be dark there.
        for (int y = first.GetBottom() + 1; y < alone.GetHeight(); ++y)
            for (int x = middle - 1; x <= middle + 1; ++x)
                EXPECT_FALSE(Dark(alone, x, y)) << "below the box at " << x << "," << y;
    }

    // The desktop's text scaled up from here on; the box clicked, as the farmer does before View Sire,
    // then View Dam too: every box is measured again as the tree is placed anew.
    CScaledDesktopText scaled(1.5);
    // Clicking the box's centre selects the root, which the following View Sire and View Dam act
    // on.
    view->MouseDown(first.GetPosition() + wxPoint(first.width / 2, first.height / 2), false);
    view->MouseUp(first.GetPosition() + wxPoint(first.width / 2, first.height / 2));
    ASSERT_EQ(view->GetTree().GetSelected(), root);
    for (bool sire : {true, false}) {
        SCOPED_TRACE(sire ? "the sire" : "the dam");
        view->OnViewParent(sire);
        // Each command adds the parent's node to the root.
        ASSERT_NE(sire ? root->m_pSire : root->m_pDam, nullptr);
        // The mapping is read again after each command, because the tree is placed anew.
        const CPedigreeMapping placed = view->GetMapping(false);
        const wxImage painted = Paint(view);
        const wxRect child = ToDeviceRect(placed, root->m_rect);
        // The tracker with its handles.
        const wxRect tracked = TrackerRect(child).Inflate(4, 4);
        // Where the lines meet the boxes: the middles of their edges.
        auto middle = [&](const CAntecedantNode* node) {
            return placed.ToDevice((node->m_rect.left + node->m_rect.right) / 2, 0).x;
        };
        const int childX = middle(root);
        for (const CAntecedantNode* parent : {root->m_pSire.get(), root->m_pDam.get()}) {
            if (!parent) continue;
            const wxRect box = ToDeviceRect(placed, parent->m_rect);
            const int parentX = middle(parent);
            // The junction's y is halfway between the root's top and the parent's bottom in tree
            // units. It must lie above the tracker and below the parent's box.
            const int junction = placed.ToDevice(0, (root->m_rect.top + parent->m_rect.bottom) / 2).y;
            EXPECT_LT(junction, tracked.GetTop()) << "the lines meet under the tracker";
            EXPECT_GT(junction, box.GetBottom());
            // Parents sit above, so y falls as the checks go upward. First, the child's middle
            // must be dark from the tracker's top up to the junction.
            for (int y = tracked.GetTop(); y >= junction; --y) EXPECT_TRUE(Dark(painted, childX, y)) << y;
            // Then the horizontal run along the junction, between the child's middle and the
            // parent's middle.
            for (int x = std::min(childX, parentX); x <= std::max(childX, parentX); ++x)
                EXPECT_TRUE(Dark(painted, x, junction)) << x;
            // Finally, the parent's middle from the junction up to the bottom of the parent's box.
            for (int y = junction; y >= box.GetBottom(); --y) EXPECT_TRUE(Dark(painted, parentX, y)) << y;
        }
    }

    // Runs with the desktop text still scaled, checking every node the tree holds once both
    // parents are shown.
    root->ForEach([&](CAntecedantNode& node) {
        const wxRect box = ToDeviceRect(view->GetMapping(false), node.m_rect);
        for (const WString& text : {node.GetLine1(), node.GetLine2()}) {
            int width = 0, height = 0;
            view->GetCanvas()->GetTextExtent(ToWx(text), &width, &height, nullptr, nullptr,
                                             &view->GetTreeFont());
            // The text starts one tree unit inside the box's left edge, as in the rename test.
            const int left = view->GetMapping(false).ToDevice(node.m_rect.left + 1, 0).x;
            EXPECT_LE(left + width, box.GetRight()) << WToUtf8(text);
            // The box must be tall enough for both lines at the measured height.
            EXPECT_LE(2 * height, box.height) << WToUtf8(text);
        }
    });
}
