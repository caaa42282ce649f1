/*
 * Tests drive the flock list view of a running program over a document holding the five animals of
 * kFlock. Because those animals have no events, set-up shows the whole flock. Each test acts on
 * the view in one of several ways: directly, through wx events sent to the frame or the list
 * control, or through exports, the clipboard and printouts. It then checks the rows against the
 * document. Prompts are answered by replies queued on the host beforehand, so each Reply must come
 * before the call that asks. The fixture's helpers find columns by field kind and compare the
 * list's animals with the document's as sets.
 */
#include "views/flock_view.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_dialogs.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/archive.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "support/event_loop.h"
#include "support/shell_fixture.h"
#include "views/file_commands.h"
#include "views/list_print.h"
#include "views/record_paste.h"
#include "views/sheep_document.h"

namespace {

// A small flock: tattoo, sex, name.
const struct {
    const char16_t* tattoo;
    // One of the SEX_ constants, passed unchanged to the CSheep constructor.
    int32_t sex;
    const char16_t* name;
} kFlock[] = {
    {u"A100", SEX_EWE, u"Mabel"},  {u"a101", SEX_RAM, u"Hector"}, {u"B200", SEX_EWE, u"Ivy"},
    {u"C300", SEX_EWE, u"Clover"}, {u"D400", SEX_RAM, u"Basil"},
};

// Relies on the view, doc, host and core() that FlockListTest provides, and adds the five animals
// before every test.
class FlockViewTest : public FlockListTest {
protected:
    void SetUp() override {
        FlockListTest::SetUp();
        // Returns before adding animals when the base set-up already failed, so that failure is
        // not followed by a cascade of others.
        if (HasFatalFailure()) return;
        for (const auto& a : kFlock) {
            // Each animal is created with the document as its owner; AddSheep's result is taken as
            // an index, and a negative one fails set-up.
            auto* sheep = new CSheep(a.tattoo, a.sex, &core());
            sheep->SetName(a.name);
            ASSERT_GE(core().AddSheep(sheep, false), 0);
        }
        // These animals have no events, so only the whole flock shows them.
        ShowWholeFlock();
    }

    // Returns the display text of every row in the column showing the given field kind. The loop
    // does not stop at a match, so with two columns of one kind the last wins; with none, column
    // stays -1.
    std::vector<WString> Column(unsigned kind) {
        int column = -1;
        for (int i = 0; i < view->GetColumnCount(); ++i)
            if (view->GetColumnKind(i) == kind) column = i;
        std::vector<WString> texts;
        for (long row = 0; row < view->GetRowCount(); ++row) texts.push_back(view->GetItemText(row, column));
        return texts;
    }
    // Unlike Column, returns the first column of the kind, or -1 when the layout has none.
    int ColumnOf(unsigned kind) {
        for (int i = 0; i < view->GetColumnCount(); ++i)
            if (view->GetColumnKind(i) == kind) return i;
        return -1;
    }
    // Every row shows an animal of the document, and every animal has its row.
    void ExpectListMatchesDocument() {
        // Sets compare membership only, so the check holds whatever order the list is sorted in.
        std::set<const CSheep*> rows, animals;
        for (long row = 0; row < view->GetRowCount(); ++row) rows.insert(view->GetRowSheep(row));
        for (int i = 0; i < core().GetSheepCount(); ++i) animals.insert(core().GetSheepAt(i));
        EXPECT_EQ(rows, animals);
        // The view's row model and the wx control must also agree on how many rows there are.
        EXPECT_EQ(view->GetRowCount(), long(view->GetListCtrl()->GetItemCount()));
    }
};

}  // namespace

TEST_F(FlockViewTest, ShowsEveryAnimalWithTheLayoutsCaptions) {
    // The rows appear in the order the animals were added, which here is also tattoo order
    // ignoring case.
    EXPECT_EQ(view->GetRowCount(), 5);
    std::vector<WString> titles;
    for (int i = 0; i < view->GetColumnCount(); ++i) titles.push_back(view->GetColumnTitle(i));
    EXPECT_EQ(titles, (std::vector<WString>{u"Tattoo", u"Eartag Number", u"Eartag Colour", u"Sex", u"Name",
                                            u"Sire", u"Dam"}));
    EXPECT_EQ(Column(SF_TATTOO), (std::vector<WString>{u"A100", u"a101", u"B200", u"C300", u"D400"}));
    // The status pane text begins with the record position and also carries the total of five
    // animals.
    EXPECT_EQ(Frame()->GetRecordPaneText().substr(0, 7), u"Record:");
    EXPECT_NE(Frame()->GetRecordPaneText().find(u"Total: 5"), WString::npos);
}

TEST_F(FlockViewTest, ColumnClicksSortAscendingThenDescendingAndSelectionFollows) {
    // Sorting by name must keep B200 selected even though its row moves from third (insertion
    // order) to fourth (Basil, Clover, Hector, Ivy).
    view->SelectOnly(view->FindRow(core().FindSheep(u"B200")));
    view->OnColumnClick(ColumnOf(SF_NAME));
    EXPECT_EQ(Column(SF_NAME), (std::vector<WString>{u"Basil", u"Clover", u"Hector", u"Ivy", u"Mabel"}));
    ASSERT_EQ(view->GetSelectedRows().size(), 1u);
    EXPECT_EQ(view->GetRowSheep(view->GetSelectedRows()[0])->GetTattoo(), u"B200");

    // A second click on the same column flips to descending, so Mabel leads.
    view->OnColumnClick(ColumnOf(SF_NAME));
    EXPECT_EQ(Column(SF_NAME).front(), u"Mabel");
    EXPECT_FALSE(view->IsSortAscending());
    // Another column starts ascending again; a refill keeps the chosen order.
    view->OnColumnClick(ColumnOf(SF_SEX));
    EXPECT_TRUE(view->IsSortAscending());
    view->OnColumnClick(ColumnOf(SF_NAME));
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    EXPECT_EQ(Column(SF_NAME).front(), u"Basil");
}

TEST_F(FlockViewTest, ColumnHeadSortTakesTheColumnUnderThePoint) {
    // With the first column w pixels wide, x 0 lies left of it, x 1 through w belong to column 0,
    // and w+1 begins column 1; a point past every column gives -1.
    const int width0 = view->GetListCtrl()->GetColumnWidth(0);
    EXPECT_EQ(view->ColumnAtX(0), -1);
    EXPECT_EQ(view->ColumnAtX(1), 0);
    EXPECT_EQ(view->ColumnAtX(width0), 0);
    EXPECT_EQ(view->ColumnAtX(width0 + 1), 1);
    EXPECT_EQ(view->ColumnAtX(100000), -1);
    // A context point beyond all columns makes the header sort fall back to the key field.
    view->SetContextPoint(wxPoint(100000, 5));
    view->OnColumnHeadSort();
    EXPECT_EQ(view->GetSortKind(), int(SF_KEY));
}

TEST_F(FlockViewTest, DeletingSelectedAnimalsAsksAndKeepsListAndDocumentInStep) {
    // Rows 1 and 3 hold a101 and C300 in insertion order.
    view->GetListCtrl()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->GetListCtrl()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The first answer, No, must leave all five animals; only the Yes queued next deletes.
    host.Reply(143, IDNO);
    view->OnDeleteRecords();
    EXPECT_EQ(core().GetSheepCount(), 5);

    host.Reply(143, IDYES);
    view->OnDeleteRecords();
    EXPECT_EQ(core().GetSheepCount(), 3);
    EXPECT_EQ(core().FindSheep(u"a101"), nullptr);
    EXPECT_EQ(core().FindSheep(u"C300"), nullptr);
    EXPECT_EQ(Column(SF_TATTOO), (std::vector<WString>{u"A100", u"B200", u"D400"}));
    ExpectListMatchesDocument();
    EXPECT_NE(Frame()->GetRecordPaneText().find(u"Total: 3"), WString::npos);
    // Deleting marks the document modified, and no progress display may be left showing
    // afterwards.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(App().GetHost().IsProgressShown());
}

TEST_F(FlockViewTest, DeletingOneAnimalNamesIt) {
    // With a single animal selected a different prompt, 1020, is expected; its text must name the
    // tattoo, and its help id comes from the same prompt number through CvlPromptHelpId.
    view->SelectOnly(view->FindRow(core().FindSheep(u"D400")));
    host.Reply(1020, IDYES);
    view->OnDeleteRecords();
    ASSERT_FALSE(host.Messages().empty());
    EXPECT_NE(host.Messages().back().text.find(u"D400"), WString::npos);
    EXPECT_EQ(host.Messages().back().helpId, CvlPromptHelpId(1020));
    ExpectListMatchesDocument();
}

TEST_F(FlockViewTest, AnAnimalDeletedElsewhereLeavesNoRow) {
    int index = -1;
    // Deleting through the document rather than the view must still remove B200's row.
    ASSERT_TRUE(core().FindSheep(u"B200", &index));
    core().DeleteSheep(index);
    ExpectListMatchesDocument();
    // Every cell of every row can still be drawn.
    for (long row = 0; row < view->GetRowCount(); ++row)
        for (int column = 0; column < view->GetColumnCount(); ++column) view->GetItemText(row, column);
}

TEST_F(FlockViewTest, TheCurrentAnimalIsShownAndClicksMakeAnimalsCurrent) {
    // Selecting in the document moves the list's selection to C300.
    core().SelectSheep(u"C300", true, false, nullptr);
    ASSERT_EQ(view->GetSelectedRows().size(), 1u);
    EXPECT_EQ(view->GetRowSheep(view->GetSelectedRows()[0])->GetTattoo(), u"C300");

    // A row click makes a101 current; it is the second animal added, hence Record: 2 of 5.
    view->OnRowClicked(view->FindRow(core().FindSheep(u"a101")));
    EXPECT_EQ(core().GetCurrentKey(), u"a101");
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 2 Total: 5");
    // Down moves the current animal to the row below the focused one.
    view->SelectOnly(1);
    view->OnKey(WXK_DOWN);
    EXPECT_EQ(core().GetCurrentKey(), u"B200");
}

TEST_F(FlockViewTest, ExportWritesCommaAndTabSeparatedLines) {
    std::ostringstream csv, tab;
    // Export kind 1 writes quoted comma-separated lines, kind 2 tab-separated ones; both end each
    // line with CR LF.
    view->Export(1, csv);
    view->Export(2, tab);
    // Returns line n, counted from zero, by skipping n CR LF pairs; for n 1 it starts just after
    // the header's CR LF and stops at the next one.
    auto line = [](const std::string& text, int n) {
        size_t at = 0;
        for (int i = 0; i < n; ++i) at = text.find("\r\n", at) + 2;
        return text.substr(at, text.find("\r\n", at) - at);
    };
    // The column titles first, so that File Import finds each column by its title.
    EXPECT_EQ(line(csv.str(), 0),
              "\"Tattoo\",\"Eartag Number\",\"Eartag Colour\",\"Sex\",\"Name\",\"Sire\",\"Dam\"");
    EXPECT_EQ(line(tab.str(), 0), "Tattoo\tEartag Number\tEartag Colour\tSex\tName\tSire\tDam");
    // The sex cell is the animal's own field text, so the expectation reads it instead of spelling
    // it; empty fields still appear as an empty quoted pair in CSV and as adjacent tabs in the tab
    // form.
    const std::string sex = WToUtf8(core().FindSheep(u"A100")->GetFieldText(SF_SEX));
    EXPECT_EQ(line(csv.str(), 1), "\"A100\",\"\",\"\",\"" + sex + "\",\"Mabel\",\"\",\"\"");
    EXPECT_EQ(line(tab.str(), 1), "A100\t\t\t" + sex + "\tMabel\t\t");
    size_t lines = 0;
    // Six CR LF pairs means the header plus one line for each of five animals, with the last line
    // terminated too.
    for (size_t at = 0; (at = csv.str().find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 6u);
}

TEST_F(FlockViewTest, FileExportFromTheListFollowsTheExtension) {
    char tmpl[] = "/tmp/cvl-export-XXXXXX";
    // Works in a fresh directory from mkdtemp, removed at the end; ExportToPath returns 5 for each
    // accepted file here and -1 for the refused one.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Counts overlapping occurrences too, since each search resumes one character past the
    // previous hit.
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // The flock list writes the exchange file of its selection.
    EXPECT_EQ(ExportToPath(core(), view, folder + "/flock.xml"), 5);
    // One Dedov element start per animal in the XML exchange file.
    EXPECT_EQ(count(read(folder + "/flock.xml"), "<Dedov "), 5u);
    // Text and CSV are the list's rows.
    EXPECT_EQ(ExportToPath(core(), view, folder + "/flock.csv"), 5);
    // The same six lines as the list export: the header and five rows, beginning with the quoted
    // Tattoo caption.
    EXPECT_EQ(count(read(folder + "/flock.csv"), "\r\n"), 6u);
    EXPECT_EQ(read(folder + "/flock.csv").substr(0, 9), "\"Tattoo\",");
    // Another kind of file is refused by name and not made.
    const size_t shown = host.Messages().size();
    EXPECT_EQ(ExportToPath(core(), view, folder + "/flock.doc"), -1);
    ASSERT_EQ(host.Messages().size(), shown + 1);
    EXPECT_EQ(host.Messages().back().stringId, 125u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/flock.doc"));
    std::filesystem::remove_all(folder);
}

TEST_F(FlockViewTest, CopyOffersTextWithTheRowsCells) {
    // Rows 0 and 2 hold A100 and B200.
    const std::vector<long> rows{0, 2};
    const WString text = view->BuildClipboardText(rows);
    // The text form starts with the byte order mark U+FEFF, separates cells by tabs and ends its
    // last row with CR LF.
    EXPECT_EQ(text.front(), u'\xFEFF');
    EXPECT_NE(text.find(u"A100\t"), WString::npos);
    EXPECT_NE(text.find(u"\tIvy\t"), WString::npos);
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
    // The private block: the title as a Unicode archive string, the count, then each animal.
    const std::vector<uint8_t> block = view->BuildClipboardBlock(rows);
    // The first three bytes are checked raw; the block is then read from its start as the title, a
    // 32-bit count and each animal in row order.
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[1], 0xFE);
    EXPECT_EQ(block[2], 0xFF);
    CArchive ar(block.data(), block.size());
    WString title;
    ar >> title;
    EXPECT_EQ(title, core().GetTitle());
    uint32_t count = 0;
    ar >> count;
    ASSERT_EQ(count, 2u);
    for (const char16_t* tattoo : {u"A100", u"B200"}) {
        // Each copy is a fresh animal filled only from the archive.
        CRefPtr<CSheep> copy = CRefPtr<CSheep>::Adopt(new CSheep);
        copy->Serialize(ar);
        EXPECT_EQ(copy->GetTattoo(), tattoo);
    }
    // Nothing may follow the last animal in the block.
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST_F(FlockViewTest, PasteAsksItsQuestionWithTheClipboardClosed) {
    // B200 is copied, then renamed in the document, so a paste that replaces it restores Ivy.
    ASSERT_TRUE(CopyBlockToClipboard(GetSheepClipboardFormat(), view->BuildClipboardBlock({2})));
    core().FindSheep(u"B200")->SetName(u"Changed");

    // A real modal box: while it is up the frame updates its buttons, Paste among them.
    bool canPasteDuringQuestion = false;
    // The answerer shows a real generic message box. A 50 ms one-shot timer fires inside its modal
    // loop, refreshes the frame's UI state, samples whether Paste is enabled, then closes the box
    // with Yes.
    App().GetHost().SetAnswerer([&](const CvlMessage& msg) {
        wxGenericMessageDialog box(Frame(), ToWx(msg.text), "Corvalen", wxYES_NO);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            canPasteDuringQuestion = CanPasteRecords();
            box.EndModal(wxID_YES);
        });
        timer.StartOnce(50);
        // Maps the box's result to the IDYES or IDNO the host expects.
        return box.ShowModal() == wxID_YES ? IDYES : IDNO;
    });
    PasteRecords(core());
    // Puts back the scripted answerer so later prompts use the host's queued replies again.
    App().GetHost().SetAnswerer([this](const CvlMessage& msg) { return host.DoMessageBox(msg); });
    // Paste must have stayed enabled while its own question was up, and the Yes must have replaced
    // B200's changed name.
    EXPECT_TRUE(canPasteDuringQuestion);
    EXPECT_EQ(core().FindSheep(u"B200")->GetName(), u"Ivy");
}

// Paste's enabling while the clipboard is held (an open in progress waits for its owner): no second
// open, no assertion, the answer of the clipboard's last change; a change by another owner is asked
// for again, without waiting, when the program is activated.
TEST_F(FlockViewTest, EnablingPasteNeverOpensTheClipboardAgain) {
    // Copying from this program and then an app activation must enable Paste once the pumped event
    // loop has seen the new clipboard content.
    ASSERT_TRUE(CopyBlockToClipboard(GetSheepClipboardFormat(), view->BuildClipboardBlock({0})));
    // Asked again, the clipboard's owner (this program) names the animals' format.
    wxActivateEvent activate(wxEVT_ACTIVATE_APP, true);
    wxTheApp->ProcessEvent(activate);
    EXPECT_TRUE(PumpUntil([] { return CanPasteRecords(); }, Pump));
    // The test holds the clipboard open itself; updating the UI now must neither reopen it nor
    // lose the last answer, and must leave it open.
    ASSERT_TRUE(wxTheClipboard->Open());
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    const bool whileHeld = CanPasteRecords();
    const bool heldAfter = wxTheClipboard->IsOpened();
    // Text copied by another owner replaces the animals.
    wxTheClipboard->SetData(new wxTextDataObject("plain text"));
    wxTheClipboard->Close();
    wxTheApp->ProcessEvent(activate);
    // The test has the display's clipboard to itself: it holds the text alone.
    EXPECT_TRUE(PumpUntil([] { return !CanPasteRecords(); }, Pump)) << "Paste is still offered for text";
    EXPECT_TRUE(whileHeld);
    EXPECT_TRUE(heldAfter);
}

TEST_F(FlockViewTest, ClosingAModifiedDocumentAsksToSave) {
    doc->Modify(true);
    // Cancel on the save question keeps the one document open; the No queued next lets it close.
    // The same close event is sent twice.
    host.Reply(IDCANCEL);
    wxCommandEvent close(wxEVT_MENU, WxCommandId(ID_FILE_CLOSE));
    Frame()->GetEventHandler()->ProcessEvent(close);
    Pump();
    EXPECT_EQ(App().GetDocManager()->GetDocuments().GetCount(), 1u);

    host.Reply(IDNO);
    Frame()->GetEventHandler()->ProcessEvent(close);
    Pump();
    EXPECT_EQ(App().GetDocManager()->GetDocuments().GetCount(), 0u);
}

TEST_F(FlockViewTest, MultipleRecordsActivatesTheListThatIsThere) {
    // Asking for the flock list while one is open must not add a second view, and the frame's
    // context bar must report kind 1.
    wxCommandEvent command(wxEVT_MENU, WxCommandId(ID_VIEW_FLOCK));
    Frame()->GetEventHandler()->ProcessEvent(command);
    Pump();
    EXPECT_EQ(doc->GetViewsVector().size(), 1u);
    EXPECT_EQ(Frame()->GetContextBarKind(), 1);
}

TEST_F(FlockViewTest, PrintsEveryPageOfTheList) {
    // The printout is laid out on a memory DC over an 850 by 1100 bitmap.
    wxBitmap paper(850, 1100);
    wxMemoryDC dc(paper);
    // The document's layout for flock lists.
    CPageSetup* setup = view->GetPageSetup();
    // The view must use the document's page setup for flock lists.
    ASSERT_EQ(setup, core().GetPageSetup(view));
    // Both print and preview modes must fit five rows on one page and print it, with no page 2.
    for (bool preview : {false, true}) {
        CListPrintout printout(view, *setup, preview);
        PrepareLetterPrintout(printout, dc);
        EXPECT_EQ(printout.GetBands().PageCount(), 1);
        EXPECT_TRUE(printout.OnPrintPage(1));
        EXPECT_FALSE(printout.HasPage(2));
    }
}

// GTK may draw the pages well after they were laid out, while the list has gained or lost rows: the
// page is drawn from what is in both, never past either.
TEST_F(FlockViewTest, APageDrawnAfterTheListChangedPrintsWithinBoth) {
    // Each change runs after layout, so the page was counted for the rows before it; the list is
    // then refilled with more or fewer rows before page 1 is drawn.
    wxBitmap paper(850, 1100);
    wxMemoryDC dc(paper);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"rows added",
         [&] {
             // Four more ewes bring the flock to nine while the layout still counts one page; the
             // next change then deletes down to a single animal.
             for (const char16_t* tattoo : {u"E500", u"F600", u"G700", u"H800"})
                 ASSERT_GE(core().AddSheep(new CSheep(tattoo, SEX_EWE, &core()), false), 0);
         }},
        {"rows deleted",
         [&] {
             while (core().GetSheepCount() > 1) core().DeleteSheep(0);
         }},
    };
    for (const auto& c : changes) {
        // Labels failures with the change being tried.
        SCOPED_TRACE(c.name);
        CListPrintout printout(view, *view->GetPageSetup(), false);
        PrepareLetterPrintout(printout, dc);
        ASSERT_EQ(printout.GetBands().PageCount(), 1);
        c.change();
        ShowWholeFlock();
        EXPECT_TRUE(printout.OnPrintPage(1));
    }
}

// Checks that no printed text runs past its column's right edge on paper.
TEST_F(FlockViewTest, PrintedCellsKeepTheirTextWithinTheCell) {
    // Names too long for a narrow column, one with an '&' that is text, and a column too narrow for
    // even an ellipsis.
    const struct {
        const char16_t* tattoo;
        const char16_t* name;
    } names[] = {
        {u"A100", u"Mabel of the Long Meadow Behind the Church"},
        {u"B200", u"Ivy & Co"},
        {u"C300", u"WWWWWWWWWWWWWWWWWWWWWWWW"},
    };
    for (const auto& n : names) core().FindSheep(n.tattoo)->SetName(n.name);
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();
    wxListCtrl* list = view->GetListCtrl();
    // A 60-pixel name column cannot hold the long names, and an 8-pixel tattoo column cannot hold
    // even an ellipsis.
    list->SetColumnWidth(ColumnOf(SF_NAME), 60);
    list->SetColumnWidth(ColumnOf(SF_TATTOO), 8);

    // 100 dots per inch on screen and paper: logical units are pixels, cells start at the margin.
    const std::string path = (folders.Root() / "cells.svg").string();
    CPageSetup* setup = view->GetPageSetup();
    {
        // At 100 dpi, SVG coordinates compare directly with the list's column widths; the DC's
        // scope ends before the file is read.
        wxSVGFileDC dc(path, 850, 1100, 100);
        CListPrintout printout(view, *setup, true);
        PrepareLetterPrintout(printout, dc);
        ASSERT_TRUE(printout.OnPrintPage(1));
    }
    std::vector<int> starts;
    // Column boundaries on paper: starting at the left margin, each width is added, and the final
    // entry is the right edge of the last column.
    int x = setup->m_nLeftMargin;
    for (int c = 0; c < view->GetColumnCount(); ++c) {
        starts.push_back(x);
        x += list->GetColumnWidth(c);
    }
    starts.push_back(x);

    std::ifstream in(path);
    std::stringstream svg;
    svg << in.rdbuf();
    const std::string content = svg.str();
    wxBitmap bitmap(10, 10);
    wxMemoryDC measure(bitmap);
    measure.SetFont(list->GetFont());
    // Captures the x and y attributes and the content of each SVG text element; the pattern needs
    // x before y.
    const std::regex text(R"re(<text[^>]*\sx="([-0-9.]+)"[^>]*\sy="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
    int cells = 0;
    bool sawAmpersand = false;
    for (std::sregex_iterator it(content.begin(), content.end(), text), end; it != end; ++it) {
        const double left = std::stod((*it)[1].str());
        const double top = std::stod((*it)[2].str());
        // Text above the top margin or below the bottom margin belongs to the header or footer,
        // not to a cell.
        if (top < setup->m_nTopMargin || top > 1100 - setup->m_nBottomMargin) continue;  // header, footer
        // The SVG writes & as &amp;, so unescaping lets the ampersand name be recognised and
        // measured as printed.
        std::string words = std::regex_replace((*it)[3].str(), std::regex("&amp;"), "&");
        sawAmpersand |= words.rfind("Ivy &", 0) == 0;
        // upper_bound finds the first start beyond the text's x, and the one before it is the
        // column. With starts 50, 58, 118, a text at x 60 gives index 2, so column 1.
        const auto column = std::upper_bound(starts.begin(), starts.end(), int(left)) - starts.begin() - 1;
        ASSERT_GE(column, 0) << words;
        ASSERT_LT(column, view->GetColumnCount()) << words;
        // Measured with the list's font on a scratch DC; the text's right end must not pass the
        // next column's start.
        const int width = measure.GetTextExtent(wxString::FromUTF8(words)).x;
        EXPECT_LE(left + width, starts[size_t(column) + 1]) << words << " in column " << column;
        ++cells;
    }
    EXPECT_GT(cells, 5);
    EXPECT_TRUE(sawAmpersand) << "an '&' in a name prints as itself";
    // The long name must have been cut, so the whole string never reaches the page.
    EXPECT_EQ(content.find("Mabel of the Long Meadow Behind the Church"), std::string::npos);
}

TEST_F(FlockViewTest, ShowingAnAnimalTheListLacksOffersToShowAll) {
    // E500 is added without the list being refilled, so selecting it raises prompt 18; No leaves
    // five rows, and the Yes that follows refills with all six and selects E500.
    ASSERT_GE(core().AddSheep(new CSheep(u"E500", SEX_EWE, &core()), false), 0);
    host.Reply(18, IDNO);
    core().SelectSheep(u"E500", true, false, nullptr);
    EXPECT_EQ(view->GetRowCount(), 5);

    host.Reply(18, IDYES);
    core().SelectSheep(u"E500", true, false, nullptr);
    EXPECT_EQ(view->GetRowCount(), 6);
    ASSERT_EQ(view->GetSelectedRows().size(), 1u);
    EXPECT_EQ(view->GetRowSheep(view->GetSelectedRows()[0])->GetTattoo(), u"E500");
}

TEST_F(FlockViewTest, AnAnimalAddedWithoutEventsIsOfferedWhenTheFilterHidesIt) {
    // The on-farm filter hides all five event-less animals. Adding E500 through the add-sheep path
    // must ask prompt 18 exactly once, and Yes shows every animal, six rows, with E500 selected.
    core().GetExtractionCriteria().m_nType = CRITERIA_ON_FARM;
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    ASSERT_EQ(view->GetRowCount(), 0);
    CAddSheepModel add(&core());
    add.m_strTattoo = u"E500";
    host.Reply(18, IDYES);
    ASSERT_TRUE(AddSheepFromDialog(core(), add, SEX_EWE, 0, nullptr));
    EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{18});
    EXPECT_EQ(view->GetRowCount(), 6);
    ASSERT_EQ(view->GetSelectedRows().size(), 1u);
    EXPECT_EQ(view->GetRowSheep(view->GetSelectedRows()[0])->GetTattoo(), u"E500");
}

TEST_F(FlockViewTest, EventsReachTheListThroughTheFrameAndTheControl) {
    // A click on a column head, as the control reports it.
    wxListEvent click(wxEVT_LIST_COL_CLICK, view->GetListCtrl()->GetId());
    click.SetEventObject(view->GetListCtrl());
    click.m_col = ColumnOf(SF_NAME);
    view->GetListCtrl()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(Column(SF_NAME).front(), u"Basil");

    // Edit | Delete from the main window's menu goes to the active list.
    view->SelectOnly(0);
    // Row 0 is Basil's, D400, after the name sort; a single selected animal gets prompt 1020.
    host.Reply(1020, IDYES);
    wxCommandEvent del(wxEVT_MENU, WxCommandId(ID_EDIT_DELETE_RECORDS));
    Frame()->GetEventHandler()->ProcessEvent(del);
    EXPECT_EQ(core().GetSheepCount(), 4);
    EXPECT_EQ(core().FindSheep(u"D400"), nullptr);
    ExpectListMatchesDocument();
}

TEST_F(FlockViewTest, AClickOnARowMakesItsAnimalCurrent) {
    // Looks for the generic list's inner rows window by class name, keeping the control itself
    // when there is none.
    wxListCtrl* list = view->GetListCtrl();
    wxRect rect, first;
    ASSERT_TRUE(list->GetItemRect(2, rect));
    ASSERT_TRUE(list->GetItemRect(0, first));
    wxWindow* rows = list;
    for (wxWindow* child : list->GetChildren())
        if (wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow") rows = child;
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    // The rows' rectangles count the header in; the click is in the rows' window, below it.
    click.SetPosition(wxPoint(rect.x + 4, rect.y - first.y + rect.height / 2));
    click.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(click);
    // Row 2 is the third row, hence Record: 3 of 5.
    EXPECT_EQ(core().GetCurrentKey(), view->GetRowSheep(2)->GetTattoo());
    EXPECT_EQ(Frame()->GetRecordPaneText(), u"Record: 3 Total: 5");
}

// The reader's upload asks the list for its animals, all rows or the selected ones, top to bottom.
TEST_F(FlockViewTest, TheReaderIsHandedTheRowsOfItsUniverseInOrder) {
    // Runs one count, begin, next, end cycle of the reader protocol. index starts at 7 so that
    // BEGIN visibly resets it to -1. Each NEXT advances index to the next row of the universe,
    // copies that row's tattoo into text, and returns zero when done, leaving index at -1 again.
    auto walk = [&](int32_t universe, intptr_t* count) {
        EIDSourceItem item{};
        item.universe = universe;
        item.index = 7;
        *count = view->OnReaderMessage(WM_EIDSOURCE, EIDSOURCE_COUNT, reinterpret_cast<intptr_t>(&item));
        EXPECT_EQ(view->OnReaderMessage(WM_EIDSOURCE, EIDSOURCE_BEGIN, reinterpret_cast<intptr_t>(&item)), 0);
        EXPECT_EQ(item.index, -1);
        std::vector<WString> tattoos;
        while (view->OnReaderMessage(WM_EIDSOURCE, EIDSOURCE_NEXT, reinterpret_cast<intptr_t>(&item))) {
            EXPECT_EQ(WString(item.text), view->GetRowSheep(item.index)->GetTattoo());
            tattoos.push_back(item.text);
        }
        EXPECT_EQ(item.index, -1);
        EXPECT_EQ(view->OnReaderMessage(WM_EIDSOURCE, EIDSOURCE_END, reinterpret_cast<intptr_t>(&item)), 0);
        return tattoos;
    };
    std::vector<WString> rows;
    for (long row = 0; row < view->GetRowCount(); ++row) rows.push_back(view->GetRowSheep(row)->GetTattoo());
    intptr_t count = 0;
    // Item -1 applies the state change to every row, clearing the selection.
    view->GetListCtrl()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    EXPECT_EQ(walk(EIDSOURCE_ALL, &count), rows);
    EXPECT_EQ(count, 5);
    // Nothing selected: none counted, and the walk ends at once.
    EXPECT_EQ(walk(EIDSOURCE_SELECTED, &count), std::vector<WString>{});
    EXPECT_EQ(count, 0);
    // Rows are selected out of order, 3 then 1; the walk must still hand them over top to bottom.
    view->GetListCtrl()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->GetListCtrl()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(walk(EIDSOURCE_SELECTED, &count), (std::vector<WString>{rows[1], rows[3]}));
    EXPECT_EQ(count, 2);
}

TEST_F(FlockViewTest, ATattooTooLongForTheReadersRequestIsHandedOutEmpty) {
    // The 40-character tattoo is more than the request's text can hold, so NEXT must still reach
    // its row but hand out an empty string.
    const WString longTattoo(40, u'L');
    ASSERT_GE(core().AddSheep(new CSheep(longTattoo.c_str(), SEX_EWE, &core()), false), 0);
    core().UpdateAllViews(nullptr, HINT_SHEEP_SET);
    Pump();
    const long row = view->FindRow(core().FindSheep(longTattoo));
    ASSERT_GE(row, 0);
    struct {
        EIDSourceItem item;
        uint32_t guard;
    } request{};
    // The guard word placed directly after the item must come back unchanged, showing nothing was
    // written past the item.
    request.guard = 0xA5A5A5A5u;
    // NEXT moves to the row after index, so starting one row before lands on the long tattoo.
    request.item.index = int32_t(row) - 1;
    EXPECT_EQ(view->OnReaderMessage(WM_EIDSOURCE, EIDSOURCE_NEXT, reinterpret_cast<intptr_t>(&request.item)), 1);
    EXPECT_EQ(request.item.index, row);
    EXPECT_EQ(request.item.text[0], u'\0');
    EXPECT_EQ(request.guard, 0xA5A5A5A5u);
}

TEST_F(FlockViewTest, UploadIsOfferedOnlyWhenTheReaderCanTakeAnUpload) {
    wxUpdateUIEvent update(WxCommandId(ID_EID_UPLOAD));
    // The update event goes to the view, which must set the enabled state explicitly and set it
    // off.
    view->ProcessEvent(update);
    // No reader is configured in this program.
    EXPECT_TRUE(update.GetSetEnabled());
    EXPECT_FALSE(update.GetEnabled());
}
