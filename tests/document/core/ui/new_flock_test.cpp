// A new flock end to end on real windows: the New Database wizard, three animals through Add Dedov,
// and Goto Dedov finding each of them by ear tag, tattoo and electronic ID.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/new_database_pages.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/scripted_host_fixture.h"

namespace {

// Sets the whole text in one call, so any handler that enables a button sees only the final value.
void Type(wxTextCtrl* edit, const char* text) {
    edit->SetValue(text);  // sends the change notice, as typing does
}

// Selecting by string does not send the combo's selection event, so the helper builds and
// processes one itself to make the page react as it would to a user's pick. The assert ends only
// this helper if the breed is not in the list.
void ChooseBreed(CFileNewWiz1* page, const char* breed) {
    wxComboBox* combo = page->GetBreedCombo();
    ASSERT_NE(combo->FindString(breed), wxNOT_FOUND);
    combo->SetStringSelection(breed);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(event);
}

// The tattoo becomes the animal's key, as checked after NewSheep. An eid of 0 stands for no
// electronic ID and is passed as a null pointer.
struct Animal {
    const char* tattoo;
    const char16_t* colour;
    const char16_t* number;
    uint64_t eid;
};
const Animal kAnimals[] = {
    {"UK0101", u"Red", u"101", 826000000000101},
    {"UK0102", u"Red", u"102", 826000000000102},
    {"UK0203", u"Blue", u"7", 0},
};

class NewFlock : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the Texel breed at the test plug-in library, so the breed page can list it and
        // the document can load it.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel",
                                     Utf8ToW(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so"));
        // Starts the Purchase setting at 0, so the first Add dialog opens with its Purchase box
        // unticked.
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 0);
    }
    // Members are built in order, so the document is destroyed before the scripted host.
    CScopedScriptedHost host;
    CSheepDoc doc;
};

TEST_F(NewFlock, CreatedByTheWizardFilledThroughAddAndFoundThroughGoto) {
    // The wizard: welcome, breed, personal information, finish with manual entry.
    bool addPosted = false;
    CNewDocumentServices services;
    // Finishing with manual entry should post the Add command; the flag records that it did.
    services.postAddCommand = [&] { addPosted = true; };
    {
        // The script answers the wizard's modal run: it drives the pages, then returns the flow's
        // result as the dialog's result.
        ModalScript script({[](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            CSheetFlow& flow = sheet.GetFlow();
            EXPECT_FALSE(sheet.IsHeaderShown());
            EXPECT_FALSE(sheet.GetBackButton()->IsEnabled());
            sheet.PressNext();
            auto* breed = dynamic_cast<CFileNewWiz1*>(flow.GetActivePage());
            EXPECT_NE(breed, nullptr);
            // Returning early keeps the rest of the script from dereferencing a null page.
            if (!breed) return int(wxID_CANCEL);
            EXPECT_EQ(sheet.GetShownHeaderTitle(), u"Select breed");
            // Next stays disabled until a breed is chosen.
            EXPECT_FALSE(sheet.GetNextButton()->IsEnabled());
            ChooseBreed(breed, "Texel");
            EXPECT_TRUE(sheet.GetNextButton()->IsEnabled());
            // Right-click help reaches the combo's topic through the help provider.
            EXPECT_EQ(wxHelpProvider::Get()->GetHelp(breed->GetBreedCombo()),
                      wxString::Format("%u", 0x50000u + IDC_BREED_COMBO));
            sheet.PressNext();
            EXPECT_EQ(flow.GetActivePage()->GetTemplateId(), IDD_FILENEW_WIZ3);
            auto* window = dynamic_cast<CCvlPageWindow*>(flow.GetActivePage())->GetWindow();
            // The newline typed here is stored as "\r\n", as the check on the farm address shows.
            Type(static_cast<wxTextCtrl*>(window->FindWindow(IDC_PERSONAL_ADDRESS)), "Hill Farm\nLlan");
            Type(static_cast<wxTextCtrl*>(window->FindWindow(IDC_PERSONAL_TELEPHONE)), "01234 567");
            sheet.PressNext();
            EXPECT_EQ(flow.GetActivePage()->GetTemplateId(), IDD_FILENEW_WIZ4);
            EXPECT_FALSE(sheet.IsHeaderShown());
            // Finish stays disabled until one of the finish choices is clicked.
            EXPECT_FALSE(sheet.GetFinishButton()->IsEnabled());
            window = dynamic_cast<CCvlPageWindow*>(flow.GetActivePage())->GetWindow();
            Click(window->FindWindow(IDC_MANUAL_ENTRY));
            EXPECT_TRUE(sheet.GetFinishButton()->IsEnabled());
            sheet.PressFinish();
            return flow.GetResult();
        }});
        EXPECT_EQ(RunNewDatabaseWizard(nullptr, doc, services), NewDatabaseOutcome::Created);
    }
    EXPECT_TRUE(addPosted);
    EXPECT_EQ(doc.GetDocString(FARM_BREED), u"Texel");
    EXPECT_EQ(doc.GetDocString(FARM_ADDRESS), u"Hill Farm\r\nLlan");
    EXPECT_EQ(doc.GetDocString(FARM_TELEPHONE), u"01234 567");
    // Only a created database keeps the breed plug-in loaded; the cancel test expects it unloaded.
    ASSERT_TRUE(doc.GetBreedPlugIn().IsLoaded());

    // Three animals through Add Dedov; the first was bought.
    for (const Animal& animal : kAnimals) {
        const bool bought = &animal == &kAnimals[0];
        ModalScript script({[&](wxDialog& dialog) {
            auto& add = dynamic_cast<CAddSheepDlg&>(dialog);
            EXPECT_FALSE(add.GetOkButton()->IsEnabled());
            // The Purchase box is as the last run left it: ticked only after the first animal.
            const bool ticked = &animal == &kAnimals[1];
            EXPECT_EQ(add.GetPurchaseCheck()->GetValue(), ticked);
            EXPECT_EQ(add.ArePurchaseControlsEnabled(), ticked);
            Type(add.GetTattooEdit(), animal.tattoo);
            EXPECT_TRUE(add.GetOkButton()->IsEnabled());
            // Setting a checkbox does not send its click event, so the test sends one with the new
            // state. That lets the dialog enable or disable its purchase controls.
            if (bought != ticked) {
                add.GetPurchaseCheck()->SetValue(bought);
                wxCommandEvent click(wxEVT_CHECKBOX, IDC_ADD_PURCHASE);
                click.SetEventObject(add.GetPurchaseCheck());
                click.SetInt(bought);
                add.GetPurchaseCheck()->GetEventHandler()->ProcessEvent(click);
                EXPECT_EQ(add.ArePurchaseControlsEnabled(), bought);
            }
            if (bought) {
                Type(static_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_PRICE)), "140");
                Type(static_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_SELLER)), "Mrs Jones");
            }
            add.PressOk();
            return add.GetReturnCode();
        }});
        WString key;
        const uint64_t eid = animal.eid;
        // A zero eid goes in as a null pointer, so the third ewe gets no electronic ID.
        ASSERT_TRUE(NewSheep(nullptr, doc, SEX_EWE, &key, eid ? &eid : nullptr));
        EXPECT_EQ(key, Utf8ToW(animal.tattoo));
        CSheep* sheep = doc.FindSheep(key);
        ASSERT_NE(sheep, nullptr);
        // The ear tag is set straight on the record, so the Goto searches below can find the
        // animal by colour and number.
        sheep->SetEartagColour(animal.colour);
        sheep->SetEartagNumber(animal.number);
        // A purchase adds exactly one event, with parameters for seller, price and an empty third.
        ASSERT_EQ(sheep->GetEventCount(), bought ? 1 : 0);
        if (bought) {
            EXPECT_EQ(sheep->GetEventAt(0)->GetParameters(),
                      (std::vector<WString>{u"Mrs Jones", u"140", u""}));
        }
    }
    EXPECT_EQ(doc.GetSheepCount(), 3);
    // The default of 9 keeps a missing value from passing as 0; the last dialog left the box
    // unticked.
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 9), 0u);

    // Goto Dedov by each of the three keys.
    struct Search {
        int mode;
        const char* key;
        const char* number;
        const char* expect;
    };
    const Search searches[] = {
        {CGotoSheepModel::MODE_EARTAG, "Red", "102", "UK0102"},
        {CGotoSheepModel::MODE_TATTOO, "uk0203", "", "UK0203"},
        {CGotoSheepModel::MODE_EID, "826000000000101", "", "UK0101"},
    };
    for (const Search& search : searches) {
        SCOPED_TRACE(search.key);
        // Clears the current animal, so the last check proves that Goto selected it.
        doc.SelectSheepAt(-1, false, false, nullptr);
        ModalScript script({[&](wxDialog& dialog) {
            auto& find = dynamic_cast<CGotoSheepDlg&>(dialog);
            Click(find.GetModeRadio(search.mode));
            // The number edit is shown only in ear tag mode.
            EXPECT_EQ(find.GetNumberEdit()->IsShown(), search.mode == CGotoSheepModel::MODE_EARTAG);
            Type(find.GetKeyEdit(), search.key);
            if (search.mode == CGotoSheepModel::MODE_EARTAG) {
                // With only a colour entered, Find stays disabled.
                EXPECT_FALSE(find.GetFindButton()->IsEnabled());
                Type(find.GetNumberEdit(), search.number);
            }
            EXPECT_TRUE(find.GetFindButton()->IsEnabled());
            // The first press lists the matches and relabels the button "Goto..."; the second
            // press goes to the listed animal and closes the dialog with OK.
            find.PressFind();
            EXPECT_EQ(find.GetList()->GetColumnCount(), 2);
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            find.GetList()->GetColumn(0, column);
            EXPECT_EQ(column.GetText(), "Tattoo");
            EXPECT_EQ(find.GetList()->GetItemCount(), 1);
            EXPECT_EQ(find.GetList()->GetItemText(0), search.expect);
            EXPECT_EQ(find.GetFindButton()->GetLabel(), "Goto...");
            find.PressFind();
            return find.GetReturnCode();
        }});
        CGotoSheepDlg dialog(&doc, nullptr);
        EXPECT_EQ(CvlRunModal(dialog), wxID_OK);
        EXPECT_EQ(doc.GetCurrentKey(), Utf8ToW(search.expect));
    }

    // A search without a match says so and stays open.
    {
        ModalScript script({[&](wxDialog& dialog) {
            auto& find = dynamic_cast<CGotoSheepDlg&>(dialog);
            Click(find.GetModeRadio(CGotoSheepModel::MODE_TATTOO));
            Type(find.GetKeyEdit(), "ZZ999");
            find.PressFind();
            // With no match, the label stays "Find..." and the dialog stays open, so Cancel closes
            // it.
            EXPECT_EQ(find.GetFindButton()->GetLabel(), "Find...");
            EXPECT_TRUE(find.GetFindButton()->IsEnabled());
            find.PressCancel();
            return find.GetReturnCode();
        }});
        CGotoSheepDlg dialog(&doc, nullptr);
        EXPECT_EQ(CvlRunModal(dialog), wxID_CANCEL);
        // The host records each message box by string id; exactly one, the not-found message, was
        // shown.
        EXPECT_EQ(host.MessageIds(), (std::vector<unsigned>{IDS_SHEEP_NOT_FOUND}));
    }
}

// Moving past the breed page and then cancelling must unload the plug-in and leave the breed
// unset.
TEST_F(NewFlock, CancellingTheWizardLeavesNoPlugIn) {
    ModalScript script({[](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        sheet.PressNext();
        ChooseBreed(dynamic_cast<CFileNewWiz1*>(sheet.GetFlow().GetActivePage()), "Texel");
        sheet.PressNext();
        sheet.PressCancel();
        return sheet.GetFlow().GetResult();
    }});
    EXPECT_EQ(RunNewDatabaseWizard(nullptr, doc, {}), NewDatabaseOutcome::Cancelled);
    EXPECT_FALSE(doc.GetBreedPlugIn().IsLoaded());
    EXPECT_EQ(doc.GetDocString(FARM_BREED), u"");
}

}  // namespace
