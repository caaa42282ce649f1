// A breed plug-in's own pages in the New Database wizard: shown between the breed page and the
// personal page, checked like any page, and all deleted before the plug-in goes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/new_database_pages.h"
#include "platform/settings.h"
#include "support/scripted_host_fixture.h"

namespace {

// Cheviot maps to the plug-in that supplies pages and Texel to one without them, so changing breed
// can add or drop plug-in pages.
class PlugInPages : public ::testing::Test {
protected:
    void SetUp() override {
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Cheviot", Utf8ToW(CVL_PAGED_PLUGIN));
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel",
                                     Utf8ToW(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so"));
        // Our own hold on the library keeps its page count readable after the document lets it go.
        m_library = dlopen(CVL_PAGED_PLUGIN, RTLD_NOW);
        ASSERT_NE(m_library, nullptr);
        // Reads the plug-in's count of live pages through our own handle.
        m_livePages = reinterpret_cast<int (*)()>(dlsym(m_library, "TestBreedLivePages"));
        ASSERT_NE(m_livePages, nullptr);
    }
    void TearDown() override {
        // Clears the modal driver so a later test's dialogs do not run this script. Closing our
        // handle then lets the library unload.
        CvlSetModalDriver({});
        dlclose(m_library);
    }

    static void Choose(CCvlPropertySheet& sheet, const char* breed) {
        auto* page = dynamic_cast<CFileNewWiz1*>(sheet.GetFlow().GetActivePage());
        ASSERT_NE(page, nullptr);
        page->GetBreedCombo()->SetStringSelection(breed);
        wxCommandEvent event(wxEVT_COMBOBOX, page->GetBreedCombo()->GetId());
        event.SetEventObject(page->GetBreedCombo());
        page->GetBreedCombo()->GetEventHandler()->ProcessEvent(event);
    }
    // Returns the edit (control 1500) on the active page, or null when that page is not a page
    // window.
    static wxTextCtrl* PageEdit(CCvlPropertySheet& sheet) {
        auto* page = dynamic_cast<CCvlPageWindow*>(sheet.GetFlow().GetActivePage());
        return page ? static_cast<wxTextCtrl*>(page->GetWindow()->FindWindow(1500)) : nullptr;
    }
    // The plug-in's pages report 700 plus their index; the wizard's own pages report their
    // template ids.
    unsigned Active(CCvlPropertySheet& sheet) const {
        return sheet.GetFlow().GetActivePage()->GetTemplateId();
    }

    CScopedScriptedHost host;
    CSheepDoc doc;
    void* m_library = nullptr;
    int (*m_livePages)() = nullptr;
};

TEST_F(PlugInPages, StandBetweenTheBreedAndPersonalPagesAndGoWithTheirBreed) {
    CvlSetModalDriver([this](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        sheet.PressNext();
        Choose(sheet, "Cheviot");
        // The Help button is shown on the breed page and hidden on the plug-in's page.
        EXPECT_TRUE(sheet.GetHelpButton()->IsShown());
        sheet.PressNext();
        EXPECT_EQ(Active(sheet), 700u);
        // Both plug-in pages exist as soon as the breed page is left, though only the first is
        // shown.
        EXPECT_EQ(m_livePages(), 2);
        EXPECT_EQ(sheet.GetShownHeaderTitle(), u"Flock book");
        EXPECT_FALSE(sheet.GetHelpButton()->IsShown());
        // The plug-in's page refuses to be left empty.
        sheet.PressNext();
        EXPECT_EQ(Active(sheet), 700u);
        PageEdit(sheet)->SetValue("FB 1234");
        sheet.PressNext();
        EXPECT_EQ(Active(sheet), 701u);
        PageEdit(sheet)->SetValue("FB 99");
        sheet.PressNext();
        EXPECT_EQ(Active(sheet), IDD_FILENEW_WIZ3);
        // Back to the breed page and another breed: the plug-in's pages go, shown or not.
        sheet.PressBack();
        sheet.PressBack();
        sheet.PressBack();
        EXPECT_EQ(Active(sheet), IDD_FILENEW_WIZ1);
        Choose(sheet, "Texel");
        sheet.PressNext();
        // Changing the breed deleted both plug-in pages, including the one never reached this
        // time, and the flow is down to four pages.
        EXPECT_EQ(m_livePages(), 0);
        EXPECT_EQ(Active(sheet), IDD_FILENEW_WIZ3);
        EXPECT_EQ(sheet.GetFlow().GetPageCount(), 4);
        // And back to the first breed: its pages come again, new.
        sheet.PressBack();
        Choose(sheet, "Cheviot");
        sheet.PressNext();
        EXPECT_EQ(m_livePages(), 2);
        // The returning pages are new objects, so the edit is empty again.
        EXPECT_EQ(PageEdit(sheet)->GetValue(), "");
        sheet.PressCancel();
        return sheet.GetFlow().GetResult();
    });
    EXPECT_EQ(RunNewDatabaseWizard(nullptr, doc, {}), NewDatabaseOutcome::Cancelled);
    // Cancelling deletes the pages and unloads the plug-in.
    EXPECT_EQ(m_livePages(), 0);
    EXPECT_FALSE(doc.GetBreedPlugIn().IsLoaded());
}

TEST_F(PlugInPages, AreDeletedWhenTheWizardFinishesAndThePlugInStays) {
    CvlSetModalDriver([](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        sheet.PressNext();
        Choose(sheet, "Cheviot");
        sheet.PressNext();
        PageEdit(sheet)->SetValue("FB 1");
        sheet.PressNext();
        PageEdit(sheet)->SetValue("FB 2");
        // From page 701 to the personal page, then on to the finish page.
        sheet.PressNext();
        sheet.PressNext();
        auto* finish = dynamic_cast<CFileNewWiz4*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(finish, nullptr);
        // Choosing manual entry enables Finish.
        if (finish) finish->CheckRadio(CFileNewWiz4Model::CHOICE_MANUAL);
        sheet.PressFinish();
        return sheet.GetFlow().GetResult();
    });
    EXPECT_EQ(RunNewDatabaseWizard(nullptr, doc, {}), NewDatabaseOutcome::Created);
    // Finishing deletes the plug-in's pages, but the plug-in stays loaded for the new document.
    EXPECT_EQ(m_livePages(), 0);
    EXPECT_TRUE(doc.GetBreedPlugIn().IsLoaded());
    EXPECT_EQ(doc.GetDocString(FARM_BREED), u"Cheviot");
}

}  // namespace
