// "Database Options", "System Administration" and "Document Properties" run from the menus of the
// running program.
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/summary_info.h"
#include "document/core/ui/properties_sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/ui/image_path_page.h"
#include "document/settings/ui/options_pages.h"
#include "platform/settings.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/sheep_document.h"

namespace {

// Each test starts the program with one new untitled document and then works a modal property
// sheet through Run, which sends a menu command and hands the sheet to a step; the assertions
// after Run read what OK or Cancel left in the settings store and in the document.
class OptionsSheetTest : public ShellTest {
protected:
    // Start must succeed before a document can be created. The Pump lets the new document and its
    // views finish their queued work before any test sends a command.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        Pump();
    }
    // Several tests leave the document modified on purpose (they check IsModified), so every open
    // document is marked unmodified before the base teardown runs.
    void TearDown() override {
        for (wxObject* open : App().GetDocManager()->GetDocuments())
            static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }
    CSheepDoc& core() { return doc->GetCore(); }

    // Runs a menu command whose sheet the step works.
    void Run(int command, const std::function<void(CCvlPropertySheet&)>& step) {
        // The single handler takes the sheet the command opens, runs the step and returns OK only
        // when the sheet's flow ended with SHEET_OK. Any other result, including a step that
        // pressed nothing, ends the dialog as Cancel.
        ModalScript script({[&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            step(sheet);
            return int(sheet.GetFlow().GetResult() == SHEET_OK ? wxID_OK : wxID_CANCEL);
        }});
        // WxCommandId turns the program's command number into the id the menus carry, so the frame
        // routes this event as if the menu item had been chosen.
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(Frame());
        // ProcessWindowEvent handles the event at once, so the whole modal sheet, with the step,
        // runs inside this call.
        Frame()->ProcessWindowEvent(event);
        Pump();
    }

    // Returns the first page whose dynamic type is Page, or nullptr when the sheet has none;
    // callers check the result.
    template <class Page>
    static Page* PageOf(CCvlPropertySheet& sheet) {
        for (int i = 0; i < sheet.GetFlow().GetPageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.GetFlow().GetPage(i))) return page;
        return nullptr;
    }
    static void Show(CCvlPropertySheet& sheet, CSheetPage* page) {
        // A fatal assertion here returns only from this helper, so the calling step goes on even
        // when the page is missing.
        ASSERT_NE(page, nullptr);
        sheet.GetFlow().SetActivePage(sheet.GetFlow().GetPageIndex(page));
    }

    CSheepDocument* doc = nullptr;
};

WString User(const char16_t* name) {
    return CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", name, u"<none>");
}

}  // namespace

TEST_F(OptionsSheetTest, DatabaseOptionsHoldsItsPagesInOrderAndOnlyShownPagesStore) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"XML Excluded Events", u"3,17");
    const WString images = User(u"Image Search Path");
    Run(ID_OPTIONS_FARM, [&](CCvlPropertySheet& sheet) {
        EXPECT_EQ(FromWx(sheet.GetTitle()), u"Database Options");
        std::vector<WString> captions;
        for (int i = 0; i < sheet.GetFlow().GetPageCount(); ++i)
            captions.push_back(sheet.GetFlow().GetPage(i)->GetCaption());
        EXPECT_EQ(captions,
                  (std::vector<WString>{u"General", u"Eartags", u"XML", u"Images", u"EID Reader", u"Flock Details"}));
        // General is shown first; OK stores only what it holds.
        auto* general = PageOf<CGnrlOpts>(sheet);
        ASSERT_NE(general, nullptr);
        // The options are changed through the page's model and then shown, so when OK stores the
        // General page it reads these values.
        general->Options().view = u"Flock";
        general->Options().tooltips = false;
        general->ShowOptions();
        sheet.PressOk();
    });
    EXPECT_EQ(User(u"View"), u"Flock");
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Tooltips", 1), 0u);
    // The XML and Images pages were never activated, so OK leaves both stored values exactly as
    // they were before the sheet opened.
    EXPECT_EQ(User(u"XML Excluded Events"), u"3,17");
    EXPECT_EQ(User(u"Image Search Path"), images) << "the Images page was never shown";
    EXPECT_TRUE(core().IsModified());
}

TEST_F(OptionsSheetTest, DecimalPlacesOutsideTheRangeKeepTheSheetOpen) {
    Run(ID_OPTIONS_FARM, [&](CCvlPropertySheet& sheet) {
        // The spin control is found by its window id; a value of 5 lies outside the range the page
        // accepts.
        auto* spin = dynamic_cast<wxSpinCtrl*>(sheet.FindWindow(1224));
        ASSERT_NE(spin, nullptr);
        spin->SetValue(5);
        sheet.PressOk();
        // The refused OK leaves the flow running, and Cancel then closes the sheet, so "Decimal
        // Places" is never written.
        EXPECT_FALSE(sheet.GetFlow().IsEnded());
        sheet.PressCancel();
    });
    EXPECT_EQ(User(u"Decimal Places"), u"<none>");
}

TEST_F(OptionsSheetTest, XmlPageKeepsTheStoredListWhenTheBreedCannotListItsEvents) {
    // This document has no breed loaded: nothing to list, nothing lost.
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"XML Excluded Events", u"3,17");
    Run(ID_OPTIONS_FARM, [&](CCvlPropertySheet& sheet) {
        auto* xml = PageOf<CXMLOptionsPage>(sheet);
        Show(sheet, xml);
        // With no breed loaded the check list stays empty, yet OK keeps "3,17" rather than storing
        // an empty list.
        EXPECT_EQ(xml->GetList()->GetCount(), 0u);
        sheet.PressOk();
    });
    EXPECT_EQ(User(u"XML Excluded Events"), u"3,17");
}

TEST_F(OptionsSheetTest, FlockDetailsStoreAndABreedChangeIsRefusedOnceAnimalsExist) {
    core().SetAttribute(0, u"General Sheep");
    ASSERT_GE(core().AddSheep(new CSheep(u"A1", SEX_EWE, &core()), false), 0);
    Run(ID_OPTIONS_FARM, [&](CCvlPropertySheet& sheet) {
        auto* farm = PageOf<CFarmOpts>(sheet);
        Show(sheet, farm);
        farm->GetAddress()->ChangeValue("Home Farm\nHill Road");
        farm->GetBreed()->SetValue("Suffolk");
        host.Clear();
        sheet.PressOk();
        // One animal already exists, so the first OK is refused: the flow stays open, one message
        // is shown and the breed box goes back to "General Sheep". The second OK then succeeds and
        // stores the address.
        EXPECT_FALSE(sheet.GetFlow().IsEnded());
        EXPECT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(farm->GetBreed()->GetValue(), "General Sheep");
        sheet.PressOk();
        EXPECT_TRUE(sheet.GetFlow().IsEnded());
    });
    EXPECT_EQ(core().GetDocString(0), u"General Sheep");
    // The "\n" typed in the address box is stored as "\r\n".
    EXPECT_EQ(core().GetDocString(1), u"Home Farm\r\nHill Road");
}

TEST_F(OptionsSheetTest, ImagesPageHandsItsFoldersToTheProgram) {
    App().SetImageSearchPath({u"/pics/", u"/more"});
    Run(ID_OPTIONS_FARM, [&](CCvlPropertySheet& sheet) {
        auto* page = PageOf<CImagePathPage>(sheet);
        Show(sheet, page);
        // The trailing slash of "/pics/" is not shown in the list. Selecting entry 1 and pressing
        // Up moves "/more" to the top.
        EXPECT_EQ(page->Model().Entries(), (std::vector<WString>{u"/pics", u"/more"}));
        page->Model().Select(1);
        page->PressUp();
        // A new entry left empty goes when OK finishes its edit.
        page->PressNew();
        EXPECT_TRUE(page->Model().IsEditing());
        sheet.PressOk();
    });
    // The empty new entry is dropped, and each folder is stored with a trailing slash, joined by
    // ';': "/more/;/pics/".
    EXPECT_EQ(User(u"Image Search Path"), u"/more/;/pics/");
    EXPECT_EQ(App().GetImageSearchPath(), (std::vector<WString>{u"/more/", u"/pics/"}));
}

TEST_F(OptionsSheetTest, SystemAdministrationRebuildsAndCancelBecomesClose) {
    auto* sheep = new CSheep(u"A1", SEX_EWE, &core());
    // The tag is stored before the sheet opens, so the rebuilt index already matches it and the
    // modified flag stays false.
    sheep->StoreEarTag(u"Red", u"7");
    ASSERT_GE(core().AddSheep(sheep, false), 0);
    core().SetModifiedFlag(false);
    Run(ID_OPTIONS_EVENTS, [&](CCvlPropertySheet& sheet) {
        EXPECT_EQ(FromWx(sheet.GetTitle()), u"System Administration");
        auto* page = PageOf<CSysAdminPage>(sheet);
        ASSERT_NE(page, nullptr);
        page->Rebuild();
        auto* cancel = dynamic_cast<wxButton*>(sheet.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        // After a rebuild the Cancel button reads "Close", and pressing it still ends the sheet.
        EXPECT_EQ(cancel->GetLabel(), "Close");
        sheet.PressCancel();
    });
    EXPECT_FALSE(core().IsModified()) << "an index that already matched is not a change";
}

TEST_F(OptionsSheetTest, PropertiesStoreTheSummaryTextsOnOkOnly) {
    core().GetSummaryInfo().m_title = "Old";
    core().SetModifiedFlag(false);
    Run(ID_FILE_PROPERTIES, [&](CCvlPropertySheet& sheet) {
        EXPECT_EQ(FromWx(sheet.GetTitle()), u"Document Properties");
        auto* summary = PageOf<CSummPage>(sheet);
        Show(sheet, summary);
        // Edit 0 holds the title and edit 2 the author, as the checks below show. The change made
        // here is thrown away by Cancel.
        summary->GetEdit(0)->ChangeValue("Changed");
        sheet.PressCancel();
    });
    EXPECT_EQ(core().GetSummaryInfo().m_title, "Old");
    EXPECT_FALSE(core().IsModified());

    Run(ID_FILE_PROPERTIES, [&](CCvlPropertySheet& sheet) {
        auto* summary = PageOf<CSummPage>(sheet);
        Show(sheet, summary);
        EXPECT_EQ(summary->GetEdit(0)->GetValue(), "Old");
        // The title is given as UTF-8, where each "é" is the two bytes C3 A9.
        summary->GetEdit(0)->ChangeValue(wxString::FromUTF8("Ewes \xc3\xa9t\xc3\xa9"));
        summary->GetEdit(2)->ChangeValue("Shepherd");
        sheet.PressOk();
    });
    // Stored in the ANSI code page.
    EXPECT_EQ(core().GetSummaryInfo().m_title, "Ewes \xe9t\xe9");
    EXPECT_EQ(core().GetSummaryInfo().m_author, "Shepherd");
    EXPECT_TRUE(core().IsModified());
}
