// An animal added through Sheep|Add has no sex yet: the record view says so where the sex is set,
// and the farmer's pick there sets it.
#include <wx/choice.h>
#include <wx/stattext.h>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "records/sheep.h"
#include "support/keystrokes.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

namespace {

class RecordSexByHand : public ShellTest {
protected:
    void TearDown() override {
        ForgetChanges();
        ShellTest::TearDown();
    }
    void GoTo(int command) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        Pump();
    }
};

TEST_F(RecordSexByHand, AnAnimalAddedWithoutASexSaysSoAndThePickSetsIt) {
    ASSERT_TRUE(Start());
    // With the "View" setting unset a flock opens in the record view.
    auto* doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CSheepView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    // A ewe of the flock to go back to.
    ASSERT_GE(doc->GetCore().AddSheep(new CSheep(u"EWE1", SEX_EWE, &doc->GetCore()), false), 0);
    doc->GetCore().SelectSheep(u"EWE1", true, true, nullptr);
    Pump();
    host.Reply(114, IDYES);  // keep a tattoo outside the breed's form
    {
        ModalScript script({[](wxDialog& dialog) {
            auto& add = dynamic_cast<CAddSheepDlg&>(dialog);
            TypeInto(add.GetTattooEdit(), "LAMB9", false);
            ClickOn(add.GetOkButton());
            return add.GetReturnCode();
        }});
        GoTo(ID_SHEEP_ADD);
    }
    CSheep* lamb = doc->GetCore().FindSheep(u"LAMB9");
    ASSERT_NE(lamb, nullptr);
    EXPECT_NE(lamb->GetSex(), SEX_EWE);
    EXPECT_NE(lamb->GetSex(), SEX_RAM);
    ASSERT_EQ(doc->GetCore().GetCurrentKey(), u"LAMB9");

    auto* general = static_cast<CSheepViewGeneralTab*>(view->GetPage(PAGE_GENERAL));
    wxChoice* sex = general->GetSexCombo();
    EXPECT_EQ(sex->GetStringSelection(), "(not set)");
    EXPECT_EQ(sex->GetToolTipText(), "Choose Ewe or Ram");
    // The box has its label in front of it.
    const wxWindowList& children = general->GetChildren();
    const auto at = children.Find(sex);
    ASSERT_NE(at, nullptr);
    auto* label = dynamic_cast<wxStaticText*>(at->GetPrevious() ? at->GetPrevious()->GetData() : nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Sex:");

    sex->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == sex; }));
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Select("Ram"));
    ASSERT_TRUE(PumpUntil([&] { return sex->GetStringSelection() == "Ram"; }));
    // To the animal before: the pick is written on the way, and the box is as any other's.
    GoTo(ID_SHEEP_PREVIOUS);
    EXPECT_EQ(doc->GetCore().GetCurrentKey(), u"EWE1");
    EXPECT_EQ(lamb->GetSex(), SEX_RAM);
    GoTo(ID_SHEEP_NEXT);
    ASSERT_EQ(doc->GetCore().GetCurrentKey(), u"LAMB9");
    EXPECT_EQ(sex->GetCount(), 2u);
    EXPECT_EQ(sex->GetStringSelection(), "Ram");
    EXPECT_TRUE(sex->GetToolTipText().empty());
}

}  // namespace
