// The Signet Averages dialog's fields: blank is not entered, numbers show with two decimals, and a
// text that is not a number is refused with message 156.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cmath>

#include "document/breeding/ui/signet_averages_dlg.h"
#include "document/core/sheep_doc.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "support/modal_script.h"
#include "support/scripted_host_fixture.h"

namespace {

// The cast is unchecked, so the id must name a text control in that dialog.
wxTextCtrl* Edit(wxDialog& dialog, int id) {
    return static_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

TEST(SignetAveragesDialog, ShowsAndTakesOptionalNumbers) {
    CScopedScriptedHost host;
    CSignetAveragesDlg dialog(nullptr);
    // A new dialog marks each figure NaN, which stands for "not entered".
    EXPECT_TRUE(std::isnan(dialog.m_dblLeanIndex));
    dialog.m_dblAWT = 1.5;
    dialog.m_dblScanWeightEBV = -0.126;
    ASSERT_TRUE(dialog.TransferDataToWindow());
    EXPECT_EQ(Edit(dialog, IDC_SIGNET_AWT)->GetValue(), "1.50");
    // Shown rounded to two places: 1.5 becomes "1.50" and -0.126 becomes "-0.13".
    EXPECT_EQ(Edit(dialog, IDC_SIGNET_SCAN_WEIGHT)->GetValue(), "-0.13");
    EXPECT_EQ(Edit(dialog, IDC_SIGNET_LEAN_INDEX)->GetValue(), "");

    // Blanks and tabs around a number are trimmed, so " 2.25\t" is read as 2.25.
    Edit(dialog, IDC_SIGNET_AWT)->SetValue(" 2.25\t");
    // A field holding only blanks counts as empty and is stored as NaN, not refused.
    Edit(dialog, IDC_SIGNET_SCAN_WEIGHT)->SetValue(" \t ");
    Edit(dialog, IDC_SIGNET_LITTER)->SetValue("abc");
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    EXPECT_EQ(host.MessageIds(), (std::vector<unsigned>{156}));
    EXPECT_EQ(dialog.m_dblAWT, 2.25);
    // A refused field does not keep the others from being read: AWT still takes 2.25, and the
    // litter figure stays NaN.
    EXPECT_TRUE(std::isnan(dialog.m_dblLitterEBV));

    Edit(dialog, IDC_SIGNET_LITTER)->SetValue("0.00");
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    // "0.00" is a number, so it is stored as zero, unlike a blank field, which stays NaN.
    EXPECT_EQ(dialog.m_dblLitterEBV, 0.0);
    EXPECT_TRUE(std::isnan(dialog.m_dblScanWeightEBV));
    EXPECT_TRUE(std::isnan(dialog.m_dblMaternalEBV));
    // This second, successful pass adds no message, so the one from "abc" is still the only one.
    EXPECT_EQ(host.MessageIds().size(), 1u);
}

// A number beyond the figures' limit, which the exchange file could not hold, is refused naming the
// field as the dialog labels it.
TEST(SignetAveragesDialog, AFigureBeyondTheLimitIsRefusedNamingTheField) {
    const struct Case {
        int id;
        const char* typed;
        const char* said;
    } cases[] = {
        {IDC_SIGNET_AWT, "1e23", "The AWT '1e23' is not a number between -1000000000000000 and 1000000000000000."},
        {IDC_SIGNET_MATURE, " -1e15 ",
         "The Mature '-1e15' is not a number between -1000000000000000 and 1000000000000000."},
        {IDC_SIGNET_EIGHT_WEEK_WEIGHT, "1000000000000000",
         "The 8 Week Weight '1000000000000000' is not a number between -1000000000000000 and "
         "1000000000000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new host and dialog for each case, so the single message counted belongs to that case
        // alone.
        CScopedScriptedHost host;
        CSignetAveragesDlg dialog(nullptr);
        ASSERT_TRUE(dialog.TransferDataToWindow());
        Edit(dialog, c.id)->SetValue(c.typed);
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(WToUtf8(host.Messages()[0].text), c.said);
        // 999999999999999 lies inside the range and is taken without another message.
        Edit(dialog, c.id)->SetValue("999999999999999");
        EXPECT_TRUE(dialog.TransferDataFromWindow());
        EXPECT_EQ(host.Messages().size(), 1u);
    }
}

// The animal deleted while the dialog is up (as a script's Records.Delete does): OK stores nothing
// and says so.
TEST(SignetAveragesDialog, OverAnAnimalThatGoesMeanwhileStoresNothing) {
    CScopedScriptedHost host;
    CSheepDoc doc;
    auto* sheep = new CSheep(u"HOME", SEX_EWE, &doc);
    sheep->StoreDateofBirth(COleDateTime(2021, 3, 1, 0, 0, 0));
    ASSERT_GE(doc.AddSheep(sheep, false), 0);
    bool shown = false;
    {
        // Runs while the dialog is modal. It deletes the only animal (index 0), types a figure and
        // closes with OK if validation and transfer succeed.
        ModalScript script({[&](wxDialog& dialog) {
            shown = true;
            doc.DeleteSheep(0);
            Edit(dialog, IDC_SIGNET_AWT)->ChangeValue("12.5");
            return dialog.Validate() && dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
        }});
        EXPECT_FALSE(EditSignetAverages(doc, *sheep, nullptr));
    }
    EXPECT_TRUE(shown);
    // Nothing is added to the Signet store for the deleted animal.
    EXPECT_TRUE(doc.GetStores().SignetAverages().empty());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(
        host.Messages()[0].text,
        u"This animal was removed from the flock while it was being edited. The changes were not saved.");
}

// The dialog is made with no document or animal, and OpenSignetUrl reports false.
TEST(SignetAveragesDialog, TheLinkDoesNothingWithoutAnAddress) {
    CSignetAveragesDlg dialog(nullptr);
    EXPECT_FALSE(dialog.OpenSignetUrl());
}

}  // namespace
