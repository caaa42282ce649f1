// Dates typed into the pickers in the user's order (day first under en_GB and de_DE, month first
// under en_US) are stored as meant and shown back the same way by the program's texts.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/datectrl.h>

#include <string>

#include "document/breeding/event_entry.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/core/ui/user_locale.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/date_orders.h"
#include "support/keystrokes.h"

namespace {

class DateOrderByHand : public ::testing::TestWithParam<DateOrder> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CvlUseUserLocale()) << GetParam().locale << " missing: install locales-all";
        ASSERT_EQ(doc_->GetBreedPlugIn().LoadFile(CVL_GENERAL_BREED, true), BREED_LOADED);
    }
    // The day meant, shown as typed by the texts and by the picker.
    void ExpectMeant(const COleDateTime& date, wxDatePickerCtrl* picker) {
        ExpectDayAsTyped(GetParam(), date);
        EXPECT_EQ(TypingFieldOf(picker)->GetValue(), GetParam().typed);
    }

    CScopedDateOrder order_{GetParam()};
    CRefPtr<CSheepDoc> doc_ = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
};

TEST_P(DateOrderByHand, TheAddDialogsPurchaseDate) {
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 1);
    CAddSheepDlg dialog(doc_.Get(), nullptr);
    dialog.Show();
    TypeInto(dialog.GetTattooEdit(), "EWE1");
    TypeInto(dialog.GetDatePicker(), GetParam().typed);
    ClickOn(dialog.GetOkButton());
    ASSERT_EQ(dialog.GetReturnCode(), wxID_OK);
    ASSERT_TRUE(AddSheepFromDialog(*doc_, dialog.GetModel(), SEX_EWE, 0, nullptr));
    const CSheep* ewe = doc_->FindSheep(u"EWE1");
    ASSERT_NE(ewe, nullptr);
    ExpectMeant(ewe->GetDateofPurchase(), dialog.GetDatePicker());
    // The history line of the purchase starts with the day as typed.
    ASSERT_EQ(ewe->GetEventCount(), 1);
    EXPECT_EQ(WToUtf8(ewe->GetEventAt(0)->FormatText(true)).rfind(std::string(GetParam().typed) + "\t", 0),
              0u);
}

TEST_P(DateOrderByHand, TheNewEventDialogsDate) {
    CNewEventModel model(doc_.Get(), true, nullptr);
    model.Init();
    model.Preset(u"4.5", nullptr, nullptr, EVENT_WEIGHED);
    CNewEventDlg dialog(doc_.Get(), model, nullptr);
    dialog.Show();
    TypeInto(dialog.GetDatePicker(), GetParam().typed);
    ClickOn(dialog.GetOkButton());
    ASSERT_EQ(dialog.GetReturnCode(), wxID_OK);
    ExpectMeant(model.m_dtEvent, dialog.GetDatePicker());
}

INSTANTIATE_TEST_SUITE_P(Locales, DateOrderByHand, kDateOrders, DateOrderName);

}  // namespace
