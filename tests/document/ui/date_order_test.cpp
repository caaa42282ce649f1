// Dates typed into the pickers in the user's order (day first under en_GB and de_DE, month first
// under en_US) are stored as meant and shown back the same way by the program's texts.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/datectrl.h>

#include <cstdlib>
#include <string>

#include "document/event_entry.h"
#include "document/sheep_doc.h"
#include "document/ui/new_event_dlg.h"
#include "document/ui/sheep_dialogs_wx.h"
#include "document/ui/user_locale.h"
#include "document/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/keystrokes.h"

namespace {

struct DateOrder {
    const char* locale;
    const char* typed;  // what the farmer types for the day below
    int year, month, day;
};

void PrintTo(const DateOrder& order, std::ostream* os) {
    *os << order.locale << " \"" << order.typed << '"';
}

class DateOrderTest : public ::testing::TestWithParam<DateOrder> {
protected:
    void SetUp() override {
        if (const char* was = std::getenv("LC_ALL")) saved_ = was;
        setenv("LC_ALL", GetParam().locale, 1);
        ASSERT_TRUE(CvlUseUserLocale()) << GetParam().locale << " missing: install locales-all";
        ASSERT_EQ(doc_->GetBreedPlugIn().LoadFile(CVL_GENERAL_BREED, true), BREED_LOADED);
    }
    void TearDown() override {
        if (saved_.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", saved_.c_str(), 1);
        CvlUseUserLocale();
    }
    // The stored date is the day meant, and every text of it reads as it was typed.
    void ExpectMeant(const COleDateTime& date, wxDatePickerCtrl* picker) {
        const DateOrder& order = GetParam();
        EXPECT_EQ(date.GetYear(), order.year);
        EXPECT_EQ(date.GetMonth(), order.month);
        EXPECT_EQ(date.GetDay(), order.day);
        EXPECT_EQ(WToUtf8(date.Format("%x")), order.typed);
        EXPECT_EQ(TypingFieldOf(picker)->GetValue(), order.typed);
    }

    CRefPtr<CSheepDoc> doc_ = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    std::string saved_;
};

TEST_P(DateOrderTest, TheAddDialogsPurchaseDate) {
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

TEST_P(DateOrderTest, TheNewEventDialogsDate) {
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

INSTANTIATE_TEST_SUITE_P(Locales, DateOrderTest,
                         ::testing::Values(DateOrder{"en_GB.UTF-8", "01/02/2026", 2026, 2, 1},
                                           DateOrder{"en_US.UTF-8", "01/02/2026", 2026, 1, 2},
                                           DateOrder{"de_DE.UTF-8", "01.02.2026", 2026, 2, 1}),
                         [](const ::testing::TestParamInfo<DateOrder>& info) {
                             return std::string(info.param.locale).substr(0, 5);
                         });

}  // namespace
