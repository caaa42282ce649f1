// What is typed into the record view and not yet left reaches the file on every path that writes,
// replaces or discards the document: the keystrokes go through the display, the file is read back
// without the program's windows.
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>

#include "document/automation/application_automation.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "input_test.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/event_list_box.h"
#include "views/flock_view.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

#ifdef CVL_GENERAL_BREED

namespace {

constexpr const char16_t* kBreed = u"General Sheep";
constexpr uint32_t kWeighed = 4;

// The animal as the file holds it, read without the program's windows.
struct OnDisk {
    bool read = false;
    WString comments;
    int32_t sex = -1;
    std::vector<uint32_t> codes;
};

OnDisk ReadBack(const std::filesystem::path& path, const char16_t* tattoo) {
    OnDisk disk;
    CRefPtr<CSheepDoc> doc = InputTest::ReadFile(path);
    CSheep* sheep = doc ? doc->FindSheep(tattoo) : nullptr;
    if (sheep) {
        disk.read = true;
        disk.comments = sheep->GetComments();
        disk.sex = sheep->GetSex();
        for (int i = 0; i < sheep->GetEventCount(); ++i) disk.codes.push_back(sheep->GetEventAt(i)->GetCode());
    }
    if (doc) doc->OnCloseDocument();
    return disk;
}

class EditsInProgressTest : public InputTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        UseBreed(u"Sheep", kBreed, CVL_GENERAL_BREED);
        fixture = folders.Root() / "flock.cvl";
        WriteFixture();
    }

    // Two ewes with nothing recorded.
    void WriteFixture() {
        WriteFlock(fixture, kBreed, [](CSheepDoc& doc) {
            for (const char16_t* tattoo : {u"AB001", u"AB002"}) AddBought(doc, tattoo, SEX_EWE);
        });
    }

    // The program on the fixture, its record view showing the first animal's General page.
    void Open() {
        ASSERT_TRUE(Start(wxArrayString(1, fixture.string())));
        auto& docs = App().GetDocManager()->GetDocuments();
        ASSERT_FALSE(docs.empty());
        doc = dynamic_cast<CSheepDocument*>(docs.GetFirst()->GetData());
        ASSERT_NE(doc, nullptr);
        if (!dynamic_cast<CSheepView*>(doc->GetFirstView())) {
            ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
        }
        for (wxView* candidate : doc->GetViewsVector())
            if (auto* record = dynamic_cast<CSheepView*>(candidate)) view = record;
        ASSERT_NE(view, nullptr);
        doc->GetCore().SelectSheep(u"AB001", true, true, nullptr);
        Frame()->Raise();
        Pump();
        ASSERT_EQ(view->GetCurrentSheep()->GetTattoo(), u"AB001");
    }

    CSheepViewPage* Page() { return view->GetActivePage(); }

    void TypeComment(const wxString& text) {
        ASSERT_TRUE(view->ActivatePage(PAGE_GENERAL));
        Pump();
        auto* comments = dynamic_cast<wxTextCtrl*>(Page()->FindWindow(IDC_GENERAL_COMMENTS));
        ASSERT_NE(comments, nullptr);
        TypeInto(comments, text);
    }

    void PickRam() { Choose(Page()->GetSexCombo(), SEX_RAM); }

    // A weighing added with the History page's Add button and the New Event dialog.
    void AddWeighing() {
        AddEvent(view, kWeighed, {"41"});
        auto* history = dynamic_cast<CSheepViewEventTab*>(Page());
        ASSERT_NE(history, nullptr);
        ASSERT_EQ(history->GetEventList()->GetList().GetCount(), 2);
    }

    CSheepDoc& core() { return doc->GetCore(); }

    std::filesystem::path fixture;
    CSheepDocument* doc = nullptr;
    CSheepView* view = nullptr;
};

struct Edit {
    const char* name;
    std::function<void()> make;
    std::function<bool(const OnDisk&)> saved;
};

enum class EditKind { CommentTyped, SexPicked, EventAdded };

// Each kind of edit in a test of its own: every path starts the program afresh.
class EditLeftInItsControlTest : public EditsInProgressTest, public testing::WithParamInterface<EditKind> {
protected:
    Edit TheEdit() {
        const Edit edits[] = {
            {"comment typed", [this] { TypeComment("Lame in spring"); },
             [](const OnDisk& d) { return d.comments == u"Lame in spring"; }},
            {"sex picked", [this] { PickRam(); }, [](const OnDisk& d) { return d.sex == SEX_RAM; }},
            {"event added", [this] { AddWeighing(); },
             [](const OnDisk& d) { return d.codes == std::vector<uint32_t>{EVENT_PURCHASED, kWeighed}; }},
        };
        return edits[int(GetParam())];
    }
};

}  // namespace

// Each kind of edit, left in its control, reaches the file by each path; a path that closes asks
// the save question, answered Yes.
TEST_P(EditLeftInItsControlTest, IsSavedByEveryPath) {
    const Edit edit = TheEdit();
    const auto saveAs = folders.Root() / "copy.cvl";
    struct Path {
        const char* name;
        bool asks;  // the save question comes, answered Yes
        bool ends;  // the program ends
        std::filesystem::path written;
        std::function<void()> run;
    } paths[] = {
        {"File Save", false, false, fixture, [this] { Command(ID_FILE_SAVE); }},
        {"Ctrl+S", false, false, fixture,
         [this] {
             wxUIActionSimulator sim;
             sim.Char('S', wxMOD_CONTROL);
             WaitFor([this] { return !core().IsModified(); });
         }},
        {"File Close", true, false, fixture, [this] { Command(ID_FILE_CLOSE); }},
        {"the frame's close box", true, true, fixture,
         [this] {
             Frame()->Close();
             Pump();
         }},
        {"File Exit", true, true, fixture, [this] { Command(ID_APP_EXIT); }},
        {"automation Save", false, false, fixture, [this] { core().Save(); }},
        {"automation SaveAs", false, false, saveAs,
         [this, saveAs] { core().SaveAs(COleVariant(WStringView(Utf8ToW(saveAs.string())))); }},
        {"automation Close saving", false, false, fixture,
         [this] {
             CRefPtr<CSheepDoc> kept(&core());
             VARIANT missing;
             VariantInit(&missing);
             missing.vt = VT_ERROR;
             missing.scode = DISP_E_PARAMNOTFOUND;
             kept->Close(COleVariant(SHORT(VARIANT_TRUE), VT_BOOL), missing);
             Pump();
         }},
        {"automation Quit", true, true, fixture,
         [this] {
             CApplicationAutomation* app = App().GetApplicationObject();
             ASSERT_NE(app, nullptr);
             app->Quit();
             Pump();
         }},
        {"the next animal, then Save", false, false, fixture,
         [this] {
             Command(ID_SHEEP_NEXT);
             Command(ID_FILE_SAVE);
         }},
        {"another page, then Save", false, false, fixture,
         [this] {
             wxNotebook* sheet = view->GetSheet();
             sheet->SetSelection(sheet->GetSelection() == 0 ? 1 : 0);
             Pump();
             Command(ID_FILE_SAVE);
         }},
        {"the flock list, then Save", false, false, fixture,
         [this] {
             ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CFlockView)));
             Pump();
             Command(ID_FILE_SAVE);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(std::string(edit.name) + " then " + path.name);
        WriteFixture();
        Open();
        if (HasFatalFailure()) return;
        edit.make();
        if (HasFatalFailure()) return;
        host.Clear();
        host.Reply(IDYES);
        path.run();
        EXPECT_EQ(host.Messages().size(), path.asks ? 1u : 0u);
        const OnDisk disk = ReadBack(path.written, u"AB001");
        EXPECT_TRUE(disk.read);
        EXPECT_TRUE(edit.saved(disk));
        // Saved at most once: what the file holds is what the program holds.
        if (!path.ends && App().GetDocManager()->GetDocuments().GetCount() > 0) {
            EXPECT_FALSE(core().IsModified());
            ForgetChanges();
        }
        if (m_running) Stop();
        host.Clear();
        std::filesystem::remove(saveAs);
    }
}

namespace {

const char* Label(EditKind kind) {
    static const char* const names[] = {"CommentTyped", "SexPicked", "EventAdded"};
    return names[int(kind)];
}
void PrintTo(EditKind kind, std::ostream* out) {
    *out << Label(kind);
}
std::string EditKindName(const testing::TestParamInfo<EditKind>& info) {
    return Label(info.param);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryEdit, EditLeftInItsControlTest,
                         testing::Values(EditKind::CommentTyped, EditKind::SexPicked, EditKind::EventAdded),
                         EditKindName);

// A pick is written at once: another view of the animal shows it before the list is left.
TEST_F(EditsInProgressTest, APickIsWrittenAtOnce) {
    Open();
    PickRam();
    Pump();
    EXPECT_EQ(core().FindSheep(u"AB001")->GetSex(), SEX_RAM);
    EXPECT_FALSE(Page()->HasPendingEdits());
    ForgetChanges();
}

// Closing without saving keeps the file as it was; the question knew of the edit.
TEST_F(EditsInProgressTest, AnsweringNoLeavesTheFileAsItWas) {
    Open();
    TypeComment("Lame in spring");
    host.Clear();
    host.Reply(IDNO);
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(ReadBack(fixture, u"AB001").comments, u"");
}

#endif
