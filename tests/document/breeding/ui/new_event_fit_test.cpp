// The New Event dialog grows to the parameter rows of the event chosen: each row, Browse and the
// Units group can be reached, and OK and Cancel still take clicks.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "document/breeding/event_entry.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "support/keystrokes.h"

namespace {

// Each test gets a new document with the general breed file loaded, a model set up by Init, and a
// dialog already on screen. TearDown destroys that dialog, so no dialog outlives its test.
class NewEventFitByHand : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit setting is written before the model and dialog are made, so both start from the
        // same stored unit whatever an earlier test left.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
        ASSERT_EQ(doc_->GetBreedPlugIn().LoadFile(CVL_GENERAL_BREED, true), BREED_LOADED);
        model_.Init();
        // The Browse handler is replaced: it counts its calls, gives back "Market" as the chosen
        // name and reports success. The purchase test can then see that Browse was clicked and
        // where its name went.
        dialog_ = new CNewEventDlg(doc_.Get(), model_, nullptr, [this](wxWindow*, CSheepDoc&, WString& name) {
            ++browsed_;
            name = u"Market";
            return true;
        });
        dialog_->Show();
        // ExpectReachable compares screen rectangles, which mean nothing until the window is
        // really shown, so events are pumped until it is.
        ASSERT_TRUE(PumpUntil([&] { return dialog_->IsShownOnScreen(); }));
    }
    void TearDown() override {
        // Destroy only schedules the deletion. The weak reference turns null once the dialog is
        // really gone, and pumping until then keeps it from reaching the next test.
        wxWeakRef<wxDialog> alive(dialog_);
        dialog_->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !alive; }));
    }
    // The event picked in the list with the keyboard.
    void ChooseEvent(const char* name) {
        wxChoice* events = dialog_->GetEventCombo();
        events->SetFocus();
        // The simulator acts on the focused window, so focus must have arrived before the
        // selection is made.
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == events; }));
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.Select(name));
        ASSERT_TRUE(PumpUntil([&] { return events->GetStringSelection() == name; }));
        // Lets the dialog handle the new choice and lay out that event's rows before anything is
        // measured.
        ServeEvents();
    }
    // Shown, inside the dialog, and wholly above OK and Cancel.
    void ExpectReachable(wxWindow* control) {
        ASSERT_TRUE(control->IsShownOnScreen()) << control->GetName();
        const wxRect rect = control->GetScreenRect();
        EXPECT_TRUE(dialog_->GetScreenRect().Contains(rect)) << control->GetName();
        // The bottom must lie strictly above each button's top, so a control that merely touches
        // OK or Cancel fails.
        for (wxWindow* button :
             {static_cast<wxWindow*>(dialog_->GetOkButton()), dialog_->FindWindow(wxID_CANCEL)})
            EXPECT_LT(rect.GetBottom(), button->GetScreenRect().GetTop()) << control->GetName();
    }

    CRefPtr<CSheepDoc> doc_ = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    CNewEventModel model_{doc_.Get(), true, nullptr};
    CNewEventDlg* dialog_ = nullptr;
    int browsed_ = 0;
};

TEST_F(NewEventFitByHand, ThePurchaseRowsAndBrowseAreReachedAndOkTakesThem) {
    ChooseEvent("Purchased");
    for (int row : {0, 1}) {
        ExpectReachable(dialog_->GetParameterLabel(row));
        ExpectReachable(dialog_->GetParameterEdit(row));
    }
    ExpectReachable(dialog_->GetBrowseButton());
    ClickOn(dialog_->GetBrowseButton());
    EXPECT_EQ(browsed_, 1);
    EXPECT_EQ(dialog_->GetParameterEdit(0)->GetValue(), "Market");
    TypeInto(dialog_->GetParameterEdit(1), "120");
    ClickOn(dialog_->GetOkButton());
    ASSERT_EQ(dialog_->GetReturnCode(), wxID_OK);
    EXPECT_EQ(model_.m_strParameter[0], u"Market");
    // OK copies both typed rows into the model, the Browse result as well as the typed weight.
    EXPECT_EQ(model_.m_strParameter[1], u"120");
}

TEST_F(NewEventFitByHand, TheWeighingsUnitsAndThreeRowsFitAndCancelTakesItsClick) {
    ChooseEvent("Weighed");
    ExpectReachable(dialog_->GetParameterEdit(0));
    ExpectReachable(dialog_->GetUnitButton(true));
    ExpectReachable(dialog_->GetUnitButton(false));
    // Moving from a one-row event to a three-row one checks that the dialog grows again after a
    // change, not only on the first choice.
    ChooseEvent("Treated");
    for (int row : {0, 1, 2}) ExpectReachable(dialog_->GetParameterEdit(row));
    TypeInto(dialog_->GetParameterEdit(2), "5 ml");
    ClickOn(dialog_->FindWindow(wxID_CANCEL));
    EXPECT_FALSE(dialog_->IsShown());
    // Cancel leaves the model as it was: the text typed into row 2 is not copied.
    EXPECT_EQ(model_.m_strParameter[2], u"");  // nothing taken
}

}  // namespace
