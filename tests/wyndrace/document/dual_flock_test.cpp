#include "wyndrace/dual_flock.h"

#include <gtest/gtest.h>

#include "abi/dual_slots.h"
#include "document/core/sheep_doc.h"
#include "platform/automation/slot_call.h"
#include "platform/settings.h"
#include "records/addresses_collection.h"
#include "records/breeds.h"
#include "records/event.h"
#include "records/event_codes.h"
#include "records/history_collections.h"
#include "records/record_interfaces.h"
#include "records/records_collection.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"

namespace {

class DualFlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(doc_.GetBreedPlugIn().LoadFile(CVL_DOWNLOAD_BREED, true), BREED_LOADED);
        // Digits that are also positions in the flock: "3" is no animal, but there is a fourth one.
        for (const char16_t* t : {u"1", u"10", u"2", u"AB", u"CD"}) ASSERT_GE(doc_.AddSheep(new CSheep(t, SEX_EWE, nullptr), false), 0);
        dual_ = CRecordInterface<IDocument>(&doc_, IID_IDocument).Detach();
        flock_ = std::make_unique<CDualDownloadDocument>(dual_);
    }
    void TearDown() override {
        flock_.reset();
        dual_->Release();
        doc_.UnloadBreedPlugIn();
    }
    void UseTexel() {
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel", Utf8ToW(CVL_DOWNLOAD_BREED));
        doc_.SetAttribute(FARM_BREED, u"Texel");
    }
    CScopedScriptedHost host_;
    CSheepDoc doc_;
    IDocument* dual_ = nullptr;
    std::unique_ptr<CDualDownloadDocument> flock_;
};

TEST_F(DualFlockTest, ANumericTattooIsATattooNeverAPosition) {
    ASSERT_GE(doc_.GetSheepCount(), 4);
    EXPECT_EQ(flock_->FindByTattoo(u"3"), std::nullopt);
    EXPECT_FALSE(flock_->SetEid(u"3", 33));
    EXPECT_FALSE(flock_->AddEvent(u"3", 40000, u"Weighing", {u"1"}));
    for (int i = 0; i < doc_.GetSheepCount(); ++i) EXPECT_EQ(doc_.GetSheepAt(i)->GetElectronicID(), 0u);

    EXPECT_TRUE(flock_->SetEid(u"10", 1010));
    EXPECT_EQ(doc_.FindSheep(u"10")->GetElectronicID(), 1010u);
    EXPECT_EQ(flock_->FindByTattoo(u"10"), 1010u);
    EXPECT_EQ(flock_->FindByTattoo(u"ab"), 0u);
    EXPECT_EQ(flock_->FindByEid(1010), WString(u"10"));
    EXPECT_EQ(flock_->FindByEid(999), std::nullopt);
    // One EID, one animal.
    EXPECT_FALSE(flock_->SetEid(u"AB", 1010));
    EXPECT_EQ(flock_->TattoosWithoutEid(), (std::vector<WString>{u"1", u"2", u"AB", u"CD"}));
}

TEST_F(DualFlockTest, NewAnimalsAndEventsReachTheDocument) {
    EXPECT_TRUE(flock_->AddSheep(u"NEW1", 1));
    ASSERT_NE(doc_.FindSheep(u"NEW1"), nullptr);
    EXPECT_EQ(doc_.FindSheep(u"NEW1")->GetSex(), SEX_RAM);
    // Never over an animal the flock has (no replace question is asked either).
    EXPECT_FALSE(flock_->AddSheep(u"AB", 1));
    EXPECT_EQ(doc_.FindSheep(u"AB")->GetSex(), SEX_EWE);

    const double when = COleDateTime(2024, 5, 6, 7, 8, 9).m_dt;
    EXPECT_TRUE(flock_->AddEvent(u"AB", when, u"Weighing", {u"106"}));
    CSheep* ab = doc_.FindSheep(u"AB");
    ASSERT_EQ(ab->GetEventCount(), 1);
    EXPECT_EQ(ab->GetEventAt(0)->GetParameters(), (std::vector<WString>{u"106"}));
    EXPECT_EQ(ab->GetEventAt(0)->GetDate().m_dt, when);

    EXPECT_FALSE(flock_->AddressExists(u"NOWHERE"));
}

// The breed's codes are offered in full at every ask, whoever walked them before or walks them
// meanwhile; an animal's events come back as they were stored.
TEST_F(DualFlockTest, EveryAskForTheCodesWalksThemAllAndEventsReadBack) {
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel", Utf8ToW(CVL_DOWNLOAD_BREED));
    doc_.SetAttribute(FARM_BREED, u"Texel");
    const std::vector<CEventCodeInfo> first = flock_->EventCodes();
    ASSERT_FALSE(first.empty());
    // A client of the breed's codes stopped halfway through its own walk.
    CEventCodes* codes = doc_.GetBreedObject()->GetEventCodesObject();
    IUnknown* walk = codes->GetNewEnum();
    auto* other = QueryInterfaceAs<IEnumVARIANT>(walk, IID_IEnumVARIANT);
    walk->Release();
    ASSERT_NE(other, nullptr);
    VARIANT one;
    ASSERT_EQ(other->Next(1, &one, nullptr), S_OK);
    VariantClear(&one);
    auto names = [](const std::vector<CEventCodeInfo>& infos) {
        std::vector<WString> out;
        for (const CEventCodeInfo& info : infos) out.push_back(info.name);
        return out;
    };
    EXPECT_EQ(names(flock_->EventCodes()), names(first));
    EXPECT_EQ(names(flock_->EventCodes()), names(first));
    other->Release();

    const double when = COleDateTime(2024, 5, 6, 7, 8, 9).m_dt;
    EXPECT_TRUE(flock_->EventsOf(u"AB").empty());
    ASSERT_TRUE(flock_->AddEvent(u"AB", when, u"Weighing", {u"106"}));
    const std::vector<CHeldEvent> held = flock_->EventsOf(u"AB");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].date, when);
    EXPECT_EQ(held[0].code, u"Weighing");
    EXPECT_EQ(held[0].parameters, std::vector<WString>{u"106"});
    EXPECT_TRUE(SameReading(held[0], when, u"Weighing", {u"106"}));
    EXPECT_TRUE(flock_->EventsOf(u"3").empty());
}

// The download's apply over the real document: an animal is made as the farmer chose, whatever the
// breed thinks of its tattoo once the farmer kept it, with its EID and its reading; what the
// document still refuses is told and leaves the apply unfinished (the reader keeps its readings).
TEST_F(DualFlockTest, TheApplyMakesTheAnimalsTheFarmerKeptAndTellsWhatItCouldNot) {
    UseTexel();
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
    // The test breed's standard form is four characters or more.
    struct Case {
        const char16_t* tattoo[2];  // made as a new animal, made from Map Electronic ID
        bool breedStandard;
        bool decided;  // false: the farmer declined the tattoo, so no decision names it
        bool made;
    } const cases[] = {
        {{u"GB-DL-1", u"GB-DL-2"}, true, true, true}, {{u"UK1", u"UK2"}, false, true, true},
        {{u"-l", u"-m"}, false, true, true},          {{u"X1", u"X2"}, false, false, false},
        {{u" ", u"  "}, false, true, false},  // blank: the document refuses it on every road
    };
    for (int road : {0, 1}) {
        SCOPED_TRACE(road ? "Map Electronic ID" : "new animal");
        CDownloadDecisions decisions;
        std::vector<WString> records;
        uint64_t eid = 100 * (road + 1);
        for (const Case& c : cases) {
            EXPECT_EQ(flock_->IsStandardTattoo(c.tattoo[road]), c.breedStandard) << WToUtf8(c.tattoo[road]);
            if (c.decided) decisions.sheepToCreate[c.tattoo[road]] = CNewSheep{++eid, 1, false};
            // A reading of the EID, which the page gave the decided tattoo.
            records.push_back(FormatW("[A|%llu|20240105|083000||42.5]", static_cast<unsigned long long>(eid)));
        }
        std::vector<CControlEvent> events = road ? BuildControlEvents(records) : std::vector<CControlEvent>{};
        for (size_t i = 0; i < events.size(); ++i)
            if (cases[i].decided) events[i].tattoo = cases[i].tattoo[road];
        MapParameters(events, {0});
        // Read in kg, shown in lb when applied: stored as read.
        const CApplyControl weighing{u"Weighing", 0, WeightUnit::Kg, WeightUnit::Lb};
        const int before = doc_.GetSheepCount();
        const CApplyOutcome outcome = ApplyDownload(*flock_, decisions, events, weighing);
        EXPECT_FALSE(outcome.Whole());
        EXPECT_EQ(outcome.notMade, std::vector<WString>{cases[4].tattoo[road]});
        EXPECT_EQ(outcome.readingsNotStored, road ? 2u : 0u);  // the declined one and the refused one
        EXPECT_NE(ApplyOutcomeMessage(outcome).find(u"Nothing was erased from the reader"), WString::npos);
        EXPECT_EQ(doc_.GetSheepCount(), before + 3);
        eid = 100 * (road + 1);
        for (const Case& c : cases) {
            CSheep* sheep = doc_.FindSheep(c.tattoo[road]);
            ASSERT_EQ(sheep != nullptr, c.made) << WToUtf8(c.tattoo[road]);
            if (c.decided) ++eid;
            if (!sheep) continue;
            EXPECT_EQ(sheep->GetElectronicID(), eid);
            EXPECT_EQ(sheep->GetSex(), SEX_RAM);
            ASSERT_EQ(sheep->GetEventCount(), road);
            if (road) {
                EXPECT_EQ(sheep->GetEventAt(0)->GetParameters(), std::vector<WString>{u"42.5"});
            }
        }
        // Another try once the refused tattoo is given up: what was made stays made, once.
        decisions.sheepToCreate.erase(cases[4].tattoo[road]);
        const CApplyOutcome again = ApplyDownload(*flock_, decisions, events, weighing);
        EXPECT_TRUE(again.notMade.empty());
        EXPECT_TRUE(again.eidsNotSet.empty());
        EXPECT_EQ(again.readingsNotStored, road ? 2u : 0u);
        EXPECT_EQ(again.Whole(), road == 0);
        EXPECT_EQ(doc_.GetSheepCount(), before + 3);
        for (const Case& c : cases) {
            if (CSheep* sheep = doc_.FindSheep(c.tattoo[road])) {
                EXPECT_EQ(sheep->GetEventCount(), road);
            }
        }
    }
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
}

// A script has no farmer to ask: its Add still refuses what the breed refuses.
TEST_F(DualFlockTest, AScriptsAddStillRefusesATattooTheBreedRefuses) {
    UseTexel();
    IRecords* records = nullptr;
    ASSERT_EQ(CallSlot(dual_, dual_slots::document::kGetRecords, &records), S_OK);
    CComBSTR odd(u"UK9");
    ISheep* sheep = nullptr;
    EXPECT_EQ(records->Add(BSTR(odd), 0, &sheep), E_INVALIDARG);
    EXPECT_EQ(sheep, nullptr);
    EXPECT_EQ(doc_.FindSheep(u"UK9"), nullptr);
    EXPECT_EQ(records->AddKept(BSTR(odd), 0, &sheep), S_OK);
    ASSERT_NE(sheep, nullptr);
    sheep->Release();
    EXPECT_NE(doc_.FindSheep(u"UK9"), nullptr);
    records->Release();
}

TEST(DualFlockSlots, TheSlotNumbersHold) {
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Application), size_t(dual_slots::document::kGetApplication));
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Breed), size_t(dual_slots::document::kGetBreed));
    EXPECT_EQ(SlotIndexOf(&IRecords::GetByEID), size_t(dual_slots::records::kGetByEID));
    EXPECT_EQ(SlotIndexOf(&IRecords::Add), size_t(dual_slots::records::kAdd));
    EXPECT_EQ(SlotIndexOf(&IRecords::AddKept), size_t(dual_slots::records::kAddKept));
    EXPECT_EQ(SlotIndexOf(&ISheep::get_Events), size_t(dual_slots::sheep::kGetEvents));
    EXPECT_EQ(SlotIndexOf(&ISheep::get__ElectronicID), size_t(dual_slots::sheep::kGetEidNumber));
    EXPECT_EQ(SlotIndexOf(&ISheep::put__ElectronicID), size_t(dual_slots::sheep::kPutEidNumber));
    EXPECT_EQ(SlotIndexOf(&IEvents::Add), size_t(dual_slots::events::kAdd));
    EXPECT_EQ(SlotIndexOf(&IEvents::Item), size_t(dual_slots::events::kItem));
    EXPECT_EQ(SlotIndexOf(&IEvents::get_Count), size_t(dual_slots::events::kCount));
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Value), size_t(dual_slots::event::kGetValue));
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Date), size_t(dual_slots::event::kGetDate));
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Parameters), size_t(dual_slots::event::kGetParameters));
    EXPECT_EQ(SlotIndexOf(&IBreed::get_Name), size_t(dual_slots::breed::kGetName));
    EXPECT_EQ(SlotIndexOf(&IBreed::get_EventCodes), size_t(dual_slots::breed::kGetEventCodes));
    EXPECT_EQ(SlotIndexOf(&IBreed::ValidateTattoo), size_t(dual_slots::breed::kValidateTattoo));
    EXPECT_EQ(SlotIndexOf(&IEventCodes::Item), size_t(dual_slots::event_codes::kItem));
    EXPECT_EQ(SlotIndexOf(&IEventCodes::get_Count), size_t(dual_slots::event_codes::kCount));
    EXPECT_EQ(SlotIndexOf(&IEventCodeProperties::Item), size_t(dual_slots::event_codes::kItem));
    EXPECT_EQ(SlotIndexOf(&IEventCodeProperties::get_Count), size_t(dual_slots::event_codes::kCount));
    EXPECT_EQ(SlotIndexOf(&IEventCode::get_Value), size_t(dual_slots::event_code::kGetValue));
    EXPECT_EQ(SlotIndexOf(&IEventCode::get_EventCodeProperties), size_t(dual_slots::event_code::kGetProperties));
    EXPECT_EQ(SlotIndexOf(&IEventCode::get_TypeBit0), size_t(dual_slots::event_code::kGetTypeBit0));
    EXPECT_EQ(SlotIndexOf(&IEventCodeProperty::get_Value), size_t(dual_slots::event_code_property::kGetValue));
    EXPECT_EQ(SlotIndexOf(&IEventCodeProperty::get_DataType), size_t(dual_slots::event_code_property::kGetDataType));
    EXPECT_EQ(SlotIndexOf(&IAddresses::Exists), size_t(dual_slots::addresses::kExists));
    EXPECT_EQ(SlotIndexOf(&IAddresses::AddDialog), size_t(dual_slots::addresses::kAddDialog));
}

}  // namespace
