// Add Dedov and Goto Dedov without their windows.
#include "document/core/sheep_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"

namespace {

class SheepDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a document without the breed plug-in.
        ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
                  BREED_LOADED);
        // A101 and A102 share the tag Red 12, so an ear-tag search returns two rows. A102 and C301
        // get electronic ID 0, and C301 has an empty colour and number.
        Add(u"A101", u"Red", u"12", 1000);
        Add(u"A102", u"Red", u"12", 0);
        Add(u"B201", u"Blue", u"7", 2000);
        Add(u"C301", u"", u"", 0);
    }
    void Add(const char16_t* key, const char16_t* colour, const char16_t* number, uint64_t eid) {
        CSheep* sheep = new CSheep(key, SEX_EWE, &doc);
        // ASSERT_GE returns from Add when AddSheep reports a negative result, so the tag and ID
        // setters run only on a sheep the document accepted.
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
        sheep->SetEartagColour(colour);
        sheep->SetEartagNumber(number);
        sheep->SetElectronicID(eid);
    }

    CScopedScriptedHost host;
    CSheepDoc doc;
};

TEST_F(SheepDialogs, GotoFindsByEarTagTattooOrElectronicId) {
    struct Case {
        int mode;
        const char16_t* key;
        const char16_t* number;
        std::vector<WString> found;
    };
    // In ear-tag mode trailing blanks are cut but colour case must match. Tattoo mode ignores
    // case. EID mode reads the key as a number, so "0001000" finds ID 1000, while "abc", an
    // unknown ID and the unknown mode 5 all find nothing.
    const Case cases[] = {
        {CGotoSheepModel::MODE_EARTAG, u"Red", u"12", {u"A101", u"A102"}},
        {CGotoSheepModel::MODE_EARTAG, u"Red  ", u"12 ", {u"A101", u"A102"}},  // trailing blanks cut
        {CGotoSheepModel::MODE_EARTAG, u"red", u"12", {}},                     // ear tags keep their case
        {CGotoSheepModel::MODE_EARTAG, u"Blue", u"7", {u"B201"}},
        {CGotoSheepModel::MODE_EARTAG, u"Blue", u"12", {}},
        {CGotoSheepModel::MODE_TATTOO, u"b201", u"", {u"B201"}},  // the flock's keys ignore case
        {CGotoSheepModel::MODE_TATTOO, u"C301 ", u"", {u"C301"}},
        {CGotoSheepModel::MODE_TATTOO, u"Z999", u"", {}},
        {CGotoSheepModel::MODE_EID, u"2000", u"", {u"B201"}},
        {CGotoSheepModel::MODE_EID, u"0001000", u"", {u"A101"}},
        {CGotoSheepModel::MODE_EID, u"999", u"", {}},
        {CGotoSheepModel::MODE_EID, u"abc", u"", {}},
        {5, u"A101", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WToUtf8(c.key));
        CGotoSheepModel goto_(&doc);
        goto_.SetMode(c.mode);
        goto_.SetKey(c.key);
        goto_.SetNumber(c.number);
        EXPECT_EQ(goto_.Search(), c.found);
        // The model's state follows the search: no hits leaves it Idle, and any hit switches it to
        // ResultsShown.
        EXPECT_EQ(goto_.GetState(), c.found.empty() ? CGotoSheepModel::Idle : CGotoSheepModel::ResultsShown);
    }
}

// Find needs a key in every mode, and a number as well in ear-tag mode. The number box is shown
// only in ear-tag mode, and the key label changes with the mode.
TEST_F(SheepDialogs, GotoEnablesFindOnlyWithEverythingItNeeds) {
    CGotoSheepModel goto_(&doc);
    goto_.SetMode(CGotoSheepModel::MODE_EARTAG);
    EXPECT_FALSE(goto_.IsFindEnabled());
    goto_.SetKey(u"Red");
    EXPECT_FALSE(goto_.IsFindEnabled());
    EXPECT_TRUE(goto_.IsNumberShown());
    goto_.SetNumber(u"12");
    EXPECT_TRUE(goto_.IsFindEnabled());
    // The number is cleared before switching to tattoo mode, so Find being enabled there shows the
    // number is not required.
    goto_.SetNumber(u"");
    goto_.SetMode(CGotoSheepModel::MODE_TATTOO);
    EXPECT_TRUE(goto_.IsFindEnabled());
    EXPECT_FALSE(goto_.IsNumberShown());
    EXPECT_EQ(goto_.GetKeyLabel(), u"Tattoo:");
    goto_.SetMode(CGotoSheepModel::MODE_EID);
    EXPECT_EQ(goto_.GetKeyLabel(), u"Electronic ID:");
    goto_.SetKey(u"");
    EXPECT_FALSE(goto_.IsFindEnabled());
}

// Init takes the mode from the stored Search Mode value as it is. 7 is outside the three known
// modes yet is kept, not clamped.
TEST_F(SheepDialogs, GotoTakesItsModeFromTheSettingsAndKeepsAnUnknownOne) {
    for (uint32_t stored : {0u, 1u, 2u, 7u}) {
        CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", stored);
        CGotoSheepModel goto_(&doc);
        goto_.Init();
        EXPECT_EQ(goto_.GetMode(), int(stored));
    }
    // This puts the setting back to a known value so later tests are not affected by the last
    // value written.
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", 0);
}

TEST_F(SheepDialogs, GotoMakesTheChosenRowCurrentAndAnEditStartsOver) {
    CGotoSheepModel goto_(&doc);
    // No mode is set, yet Red 12 finds the two shared-tag animals, so the model starts in ear-tag
    // mode.
    goto_.SetKey(u"Red");
    goto_.SetNumber(u"12");
    goto_.Search();
    // Row 1 is the second hit, A102, and going to it makes A102 the document's current sheep. Row
    // 2 is past the two results, so GotoRow refuses.
    EXPECT_TRUE(goto_.GotoRow(1));
    EXPECT_EQ(doc.GetCurrentKey(), u"A102");
    EXPECT_FALSE(goto_.GotoRow(2));
    goto_.SetNumber(u"13");
    EXPECT_EQ(goto_.GetState(), CGotoSheepModel::Idle);
}

TEST_F(SheepDialogs, AddRemembersThePurchaseBox) {
    // The Purchase setting is cleared first so Init starts unticked. Ticking the box stores it,
    // which the next model's Init picks up.
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 0);
    CAddSheepModel add(&doc);
    add.Init();
    EXPECT_FALSE(add.ArePurchaseControlsEnabled());
    // OK stays disabled because no tattoo has been entered yet.
    EXPECT_FALSE(add.IsOkEnabled());
    add.SetPurchased(true);
    EXPECT_TRUE(add.ArePurchaseControlsEnabled());
    CAddSheepModel next(&doc);
    next.Init();
    EXPECT_TRUE(next.m_bPurchased);
    next.SetPurchased(false);
    // The default of 9 tells a missing value apart from the stored 0 that unticking wrote.
    EXPECT_EQ(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Purchase", 9), 0u);
}

TEST_F(SheepDialogs, AddAsksBeforeKeepingATattooThePlugInRefuses) {
    CAddSheepModel add(&doc);
    add.m_strTattoo = u"D401";  // the test breed takes four characters or more
    EXPECT_TRUE(add.IsOkEnabled());
    EXPECT_TRUE(add.OnOK());
    add.m_strTattoo = u"D4";
    // The scripted host answers the keep-this-tattoo question with the reply set beforehand. No
    // keeps the dialog open (OnOK false), and Yes accepts.
    host.Reply(IDS_KEEP_ODD_TATTOO, IDNO);
    EXPECT_FALSE(add.OnOK());
    host.Reply(IDS_KEEP_ODD_TATTOO, IDYES);
    EXPECT_TRUE(add.OnOK());
    EXPECT_EQ(host.Messages().back().type, MB_YESNO | MB_ICONEXCLAMATION | MB_HELP);
}

TEST_F(SheepDialogs, AddMakesTheAnimalWithItsPurchaseAndElectronicId) {
    CAddSheepModel add(&doc);
    add.m_strTattoo = u"D401";
    add.m_bPurchased = true;
    add.m_dtDate = COleDateTime(2026, 3, 4, 0, 0, 0);
    add.m_strPrice = u"120";
    add.m_strSeller = u"J. Price";
    WString key;
    // The sheep is made with the given sex and becomes current. Its electronic ID is filed for
    // lookup, and one event is added whose parameters are seller, price and an empty third field.
    ASSERT_TRUE(AddSheepFromDialog(doc, add, SEX_RAM, 3000, &key));
    EXPECT_EQ(key, u"D401");
    EXPECT_EQ(doc.GetCurrentKey(), u"D401");
    EXPECT_TRUE(doc.IsModified());
    CSheep* sheep = doc.FindSheep(u"D401");
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(sheep->GetSex(), SEX_RAM);
    WString holder;
    EXPECT_TRUE(doc.LookupTattooByEID(3000, &holder));
    EXPECT_EQ(holder, u"D401");
    ASSERT_EQ(sheep->GetEventCount(), 1);
    CRefPtr<CEvent> purchase = sheep->GetEventAt(0);
    EXPECT_EQ(purchase->GetCode(), 1u);
    EXPECT_EQ(purchase->GetParameters(), (std::vector<WString>{u"J. Price", u"120", u""}));
}

TEST_F(SheepDialogs, AddWithoutPurchaseMakesNoEventAndAnExistingKeyCanBeKept) {
    CAddSheepModel add(&doc);
    add.m_strTattoo = u"a101";
    // "a101" matches A101 because keys ignore case. Answering the prompt with No adds nothing and
    // files no ID, and A101 keeps ID 1000.
    host.Reply(1040, IDNO);
    EXPECT_FALSE(AddSheepFromDialog(doc, add, -1, 4000, nullptr));
    EXPECT_EQ(doc.GetSheepCount(), 4);
    WString holder;
    EXPECT_FALSE(doc.LookupTattooByEID(4000, &holder));
    EXPECT_TRUE(doc.LookupTattooByEID(1000, &holder));
    EXPECT_EQ(holder, u"A101");
    add.m_strTattoo = u"E501";
    ASSERT_TRUE(AddSheepFromDialog(doc, add, -1, 0, nullptr));
    // With the purchase box unticked and electronic ID 0, the sheep is added with no events.
    EXPECT_EQ(doc.FindSheep(u"E501")->GetEventCount(), 0);
}

}  // namespace
