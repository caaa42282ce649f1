/*
 * Exercises the records collection of a flock document, both the whole flock and a selection
 * defined by a criteria object, through dispatch names, dual vtable slots and enumerators. SetUp
 * files five animals, makes a CRecords over the whole document and a Rams criteria whose records
 * object lists only the rams. The helpers turn returned interfaces back into tattoos, take the
 * thread's error information after a failing dual call, and walk an enumerator to its end. The
 * scripted host and its scope are declared first, so they outlive the document and the collections
 * built on it.
 */
#include "records/records_collection.h"

#include <gtest/gtest.h>

#include "collection_document.h"
#include "platform/automation/slot_call.h"
#include "platform/testing/scripted_host.h"
#include "records/criteria_automation.h"
#include "support/enum_walk.h"

namespace {

// The description and help context of the thread's error information (cleared).
std::pair<WString, DWORD> TakeErrorInfo() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo returns S_FALSE when nothing was set; that and a null object both give an empty
    // pair, which reads as help context 0.
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    CComBSTR text;
    DWORD help = 0;
    // Taking the info clears it for the thread, so each case reads only what its own call set.
    info->GetDescription(&text);
    info->GetHelpContext(&help);
    info->Release();
    return {text.ToW(), help};
}

// A variant as a slot takes it: the plain structure (the COleVariant keeps the text).
VARIANT Raw(const COleVariant& v) {
    // The copy shares v's text pointer, so v must outlive the returned structure.
    return static_cast<const VARIANT&>(v);
}

// The animal's dual interface is only a pointer here.
void Let(ISheep* sheep) {
    // Release sits in the same vtable slot of every COM interface, so calling it through IUnknown
    // releases the animal's interface.
    reinterpret_cast<IUnknown*>(sheep)->Release();
}

WString TattooOf(IDispatch* p) {
    // Returns (none) when the dispatch maps to no CSheep, so a wrong result reads as a tattoo
    // mismatch.
    auto* sheep = dynamic_cast<CSheep*>(CCmdTarget::FromIDispatch(p));
    return sheep ? sheep->GetTattoo() : WString(u"(none)");
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* t : {u"123", u"ALPHA", u"BRAVO", u"CHARLIE", u"DELTA"})
            doc_.Add(t, t[0] == u'B' || t[0] == u'C' ? SEX_RAM : SEX_EWE);
        doc_.criteria.m_nType = CRITERIA_ALL;
        all_ = CRefPtr<CRecords>::Adopt(new CRecords(&doc_, nullptr));
        criterias_ = CRefPtr<CComCriterias>::Adopt(new CComCriterias(&doc_));
        // Turning ewes off leaves the two rams in ramRecords_.
        rams_ = CRefPtr<CComCriteria>::Adopt(criterias_->AddCriteria(u"Rams"));
        rams_->SetEwes(VARIANT_FALSE);
        ramRecords_ = rams_->GetRecordsObject();
        disp_.AttachDispatch(all_->GetIDispatch(true));
    }
    IRecords* Dual(CRecords* r) { return CRecordInterface<IRecords>(r, IID_IRecords).Detach(); }
    // step must not exceed 3, the size of v.
    std::vector<WString> Walk(IEnumVARIANT* e, ULONG step = 1) {
        std::vector<WString> out;
        for (;;) {
            VARIANT v[3];
            ULONG got = 0;
            HRESULT hr = e->Next(step, v, &got);
            // Elements fetched by the last call are collected too, since S_FALSE can come with a
            // partial batch.
            for (ULONG i = 0; i < got; ++i) {
                out.push_back(TattooOf(v[i].pdispVal));
                VariantClear(&v[i]);
            }
            // Any result but S_OK ends the walk, errors included, so a refusing enumerator cannot
            // loop forever.
            if (hr != S_OK) break;
        }
        return out;
    }

    CScriptedHost host_;
    CCvlHostScope scope_{host_};
    CFakeAutomationDocument doc_;
    CRefPtr<CRecords> all_;
    CRefPtr<CComCriterias> criterias_;
    CRefPtr<CComCriteria> rams_;
    CRecords* ramRecords_ = nullptr;
    COleDispatchDriver disp_;
};

TEST_F(RecordsTest, DispatchIdsArePositions) {
    const std::pair<const char16_t*, DISPID> members[] = {
        {u"Application", 1}, {u"Parent", 2}, {u"Count", 3},  {u"Item", 4},
        {u"GetByEID", 5},    {u"Add", 6},    {u"Delete", 7}, {u"_NewEnum", DISPID_NEWENUM}};
    for (const auto& [name, id] : members) EXPECT_EQ(disp_.GetIDOfName(name), id) << WToUtf8(name);
    // Index 1 is zero-based, so the default member gives ALPHA, the one after 123.
    COleVariant first = disp_.InvokeHelper(DISPID_VALUE, DISPATCH_METHOD, {COleVariant(SHORT(1))});
    EXPECT_EQ(TattooOf(first.pdispVal), u"ALPHA");
}

TEST_F(RecordsTest, ItemByIndexOrTattoo) {
    const struct {
        COleVariant index;
        const char16_t* tattoo;
    } cases[] = {
        {COleVariant(SHORT(0)), u"123"}, {COleVariant(LONG(4)), u"DELTA"}, {COleVariant(u"bravo"), u"BRAVO"},
        {COleVariant(u"2"), u"BRAVO"},  // digits that name no animal are an index
        {COleVariant(u"123"), u"123"},  // digits that name an animal are that animal
        {COleVariant(2.4), u"BRAVO"},
    };
    // Text is matched to a tattoo without regard to case, and only digit text naming no animal
    // becomes an index; 2.4 is a number and reaches BRAVO at index 2.
    for (const auto& c : cases) {
        COleVariant got = disp_.Call(u"Item", {c.index});
        EXPECT_EQ(TattooOf(got.pdispVal), c.tattoo);
    }
}

TEST_F(RecordsTest, ItemFailures) {
    IRecords* dual = Dual(all_.Get());
    const struct {
        COleVariant index;
        HRESULT hr;
        WString text;
        DWORD help;
    } cases[] = {
        {COleVariant(SHORT(-1)), HRESULT(0x80040205), u"The bounds of a collection have been exceeded",
         0x3006E},
        {COleVariant(SHORT(5)), HRESULT(0x80040205), u"The bounds of a collection have been exceeded",
         0x3006E},
        {COleVariant(LONG(40000)), DISP_E_OVERFLOW, u"", 0},
        {COleVariant(u"NOPE"), HRESULT(0x80040204), u"The Tattoo NOPE does not exist in Home Flock", 0x3006D},
    };
    for (const auto& c : cases) {
        // A non-null starting value shows that a failing Item writes null.
        ISheep* sheep = reinterpret_cast<ISheep*>(1);
        EXPECT_EQ(dual->Item(c.index, &sheep), c.hr);
        EXPECT_EQ(sheep, nullptr);
        auto [text, help] = TakeErrorInfo();
        // An empty expected text skips the description check; the help context is still compared,
        // 0 for the overflow case.
        if (!c.text.empty()) {
            EXPECT_EQ(WToUtf8(text), WToUtf8(c.text));
        }
        EXPECT_EQ(help, c.help);
    }
    // The same through the dispatch interface.
    try {
        // Through dispatch the same failure arrives as an exception with code 4 and the same
        // description.
        disp_.Call(u"Item", {COleVariant(u"NOPE")});
        ADD_FAILURE();
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 4);
        EXPECT_EQ(e.m_strDescription, u"The Tattoo NOPE does not exist in Home Flock");
    }
    dual->Release();
}

TEST_F(RecordsTest, ASelectionCountsMatchesAndRefusesNumbers) {
    EXPECT_EQ(all_->GetCount(), 5);
    EXPECT_EQ(ramRecords_->GetCount(), 2);
    IRecords* dual = Dual(ramRecords_);
    ISheep* sheep = nullptr;
    // A selection refuses numeric indexes outright, as a number and as digit text.
    EXPECT_EQ(dual->Item(COleVariant(SHORT(0)), &sheep), E_INVALIDARG);
    EXPECT_EQ(dual->Item(COleVariant(u"1"), &sheep), E_INVALIDARG);
    // A tattoo finds its animal, in the selection or not.
    ASSERT_EQ(dual->Item(COleVariant(u"alpha"), &sheep), S_OK);
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"ALPHA");
    Let(sheep);
    // A tattoo of digits is a tattoo here too, not a refused number.
    ASSERT_EQ(dual->Item(COleVariant(u"123"), &sheep), S_OK);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"123");
    Let(sheep);
    // The criteria are read at every use.
    rams_->SetEwes(VARIANT_TRUE);
    rams_->SetRams(VARIANT_FALSE);
    // Ewes only now: 123, ALPHA and DELTA.
    EXPECT_EQ(ramRecords_->GetCount(), 3);
    dual->Release();
}

TEST_F(RecordsTest, EnumeratingASelection) {
    IUnknown* walk = ramRecords_->GetNewEnum();
    IEnumVARIANT* e = QueryInterfaceAs<IEnumVARIANT>(walk, IID_IEnumVARIANT);
    walk->Release();  // GetNewEnum's reference
    ASSERT_NE(e, nullptr);
    // A second walk started meanwhile has a position of its own, and starts at the first.
    IUnknown* second = ramRecords_->GetNewEnum();
    IEnumVARIANT* other = QueryInterfaceAs<IEnumVARIANT>(second, IID_IEnumVARIANT);
    second->Release();
    VARIANT first;
    // other takes BRAVO before e moves, so e still starts at BRAVO.
    ASSERT_EQ(other->Next(1, &first, nullptr), S_OK);
    VariantClear(&first);
    EXPECT_EQ(Walk(e), (std::vector<WString>{u"BRAVO", u"CHARLIE"}));
    // other resumes after the BRAVO it already took.
    EXPECT_EQ(Walk(other), (std::vector<WString>{u"CHARLIE"}));
    other->Release();
    // Walked to its end, the collection still hands out a walk from the start.
    walk = ramRecords_->GetNewEnum();
    other = QueryInterfaceAs<IEnumVARIANT>(walk, IID_IEnumVARIANT);
    walk->Release();
    EXPECT_EQ(Walk(other), (std::vector<WString>{u"BRAVO", u"CHARLIE"}));
    other->Release();
    e->Reset();
    // A step of 3 with two matches: one call returns both with S_FALSE.
    EXPECT_EQ(Walk(e, 3), (std::vector<WString>{u"BRAVO", u"CHARLIE"}));
    VARIANT v[2];
    // At the end, a count above one with a null fetched pointer is still refused rather than
    // answered with S_FALSE.
    EXPECT_EQ(e->Next(2, v, nullptr), E_INVALIDARG);
    e->Reset();
    ASSERT_EQ(e->Next(1, v, nullptr), S_OK);
    VariantClear(&v[0]);

    // Nothing matches: S_FALSE at once, and again after Reset.
    rams_->SetType(CRITERIA_ON_FARM);
    e->Reset();
    // got starts at 7 so the test sees Next write 0.
    ULONG got = 7;
    EXPECT_EQ(e->Next(1, v, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
    // v[0] was cleared after the earlier Next, so VT_EMPTY shows this call wrote nothing into it.
    EXPECT_EQ(v[0].vt, VT_EMPTY);
    e->Release();
}

TEST_F(RecordsTest, SkipAndClone) {
    rams_->SetRams(VARIANT_TRUE);
    rams_->SetEwes(VARIANT_TRUE);
    rams_->SetLambs(VARIANT_FALSE);  // no dates of birth: only age 0, in no class
    // The document's criteria are replaced with fresh ones of type all.
    doc_.criteria = CCriteria();
    doc_.criteria.m_nType = CRITERIA_ALL;
    CRefPtr<CComCriteria> some = CRefPtr<CComCriteria>::Adopt(criterias_->AddCriteria(u"Some"));
    some->SetType(CRITERIA_ALL);
    // some admits rams only: BRAVO and CHARLIE, then ECHO below.
    some->SetEwes(VARIANT_FALSE);
    // ECHO is filed after the criteria exist and still counts, so some lists BRAVO, CHARLIE, ECHO.
    doc_.Add(u"ECHO", SEX_RAM);
    IEnumVARIANT* e =
        QueryInterfaceAs<IEnumVARIANT>(some->GetRecordsObject()->GetControllingUnknown(), IID_IEnumVARIANT);
    // Skipping two leaves ECHO next; the clone copies that position.
    EXPECT_EQ(e->Skip(2), S_OK);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(Walk(e), (std::vector<WString>{u"ECHO"}));
    EXPECT_EQ(Walk(clone), (std::vector<WString>{u"ECHO"}));
    // e was walked to the end, so any skip falls short.
    EXPECT_EQ(e->Skip(1), S_FALSE);
    clone->Reset();
    // From a reset three fit exactly and give S_OK; one more is past the end.
    EXPECT_EQ(clone->Skip(3), S_OK);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    clone->Release();
    e->Release();
}

TEST_F(RecordsTest, GetByEID) {
    // EID 0x10 maps to CHARLIE, 0x20 to a tattoo with no animal, and 0x30 is not mapped at all.
    doc_.eids[0x10] = u"CHARLIE";
    doc_.eids[0x20] = u"GONE";
    IRecords* dual = Dual(all_.Get());
    ISheep* sheep = nullptr;
    ASSERT_EQ(dual->GetByEID(0x10, &sheep), S_OK);
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"CHARLIE");
    Let(sheep);
    for (ULONGLONG eid : {0x20ull, 0x30ull}) {
        sheep = reinterpret_cast<ISheep*>(1);
        // Neither case is an error: the call succeeds and writes null.
        EXPECT_EQ(dual->GetByEID(eid, &sheep), S_OK);
        EXPECT_EQ(sheep, nullptr);
    }
    // By name the null still comes back typed VT_DISPATCH.
    EXPECT_EQ(disp_.Call(u"GetByEID", {COleVariant(ULONGLONG(0x30))}).vt, VT_DISPATCH);
    dual->Release();
}

TEST_F(RecordsTest, AddFilesTheAnimalAndARefusedOneIsNotHandedOut) {
    COleVariant added = disp_.Call(u"Add", {COleVariant(u"ZULU"), COleVariant(SHORT(SEX_RAM))});
    ASSERT_EQ(added.vt, VT_DISPATCH);
    EXPECT_EQ(TattooOf(added.pdispVal), u"ZULU");
    ASSERT_EQ(doc_.GetSheepCount(), 6);
    EXPECT_EQ(doc_.GetSheepAt(5)->GetSex(), SEX_RAM);

    // The document will answer no when asked to overwrite; zulu matches ZULU regardless of case,
    // so the question is asked once and the ram stays.
    doc_.declineOverwrite = true;
    COleVariant refused = disp_.Call(u"Add", {COleVariant(u"zulu"), COleVariant(SHORT(SEX_EWE))});
    EXPECT_EQ(refused.vt, VT_DISPATCH);
    EXPECT_EQ(refused.pdispVal, nullptr);
    EXPECT_EQ(doc_.overwriteQuestions, 1);
    EXPECT_EQ(doc_.GetSheepCount(), 6);
    EXPECT_EQ(doc_.GetSheepAt(5)->GetSex(), SEX_RAM);

    IRecords* dual = Dual(all_.Get());
    ISheep* sheep = reinterpret_cast<ISheep*>(1);
    CComBSTR name(u"ZULU");
    // The dual Add meets the same refusal and writes null over the starting value.
    EXPECT_EQ(dual->Add(name, SEX_EWE, &sheep), S_OK);
    EXPECT_EQ(sheep, nullptr);
    dual->Release();
}

TEST_F(RecordsTest, DeleteByTattooOrIndex) {
    // Deleting BRAVO first shifts the indexes; index 0 still removes 123.
    disp_.Call(u"Delete", {COleVariant(u"bravo")});
    disp_.Call(u"Delete", {COleVariant(SHORT(0))});
    EXPECT_EQ(doc_.GetSheepCount(), 3);
    EXPECT_EQ(doc_.FindSheep(u"BRAVO"), nullptr);
    EXPECT_EQ(doc_.FindSheep(u"123"), nullptr);
    // Three remain, at indexes 0 to 2, so 3 raises an exception.
    EXPECT_THROW(disp_.Call(u"Delete", {COleVariant(SHORT(3))}), COleDispatchException);
}

TEST_F(RecordsTest, ParentIsTheSelectionOrTheDocument) {
    // The whole collection's parent is the document; a selection's parent is its criteria object.
    COleVariant parent = disp_.Get(u"Parent");
    EXPECT_EQ(CCmdTarget::FromIDispatch(parent.pdispVal), static_cast<CCmdTarget*>(&doc_));
    COleDispatchDriver rams(ramRecords_->GetIDispatch(true));
    parent = rams.Get(u"Parent");
    EXPECT_EQ(CCmdTarget::FromIDispatch(parent.pdispVal), rams_.Get());
}

TEST_F(RecordsTest, DualSlots) {
    EXPECT_TRUE(IsSlotSafeInterface<IRecords>());
    // Here _NewEnum comes first, at slot 7, unlike the documents collection.
    EXPECT_EQ(SlotIndexOf(&IRecords::get__NewEnum), 7u);
    EXPECT_EQ(SlotIndexOf(&IRecords::Item), 8u);
    EXPECT_EQ(SlotIndexOf(&IRecords::get_Application), 9u);
    EXPECT_EQ(SlotIndexOf(&IRecords::get_Parent), 10u);
    EXPECT_EQ(SlotIndexOf(&IRecords::get_Count), 11u);
    EXPECT_EQ(SlotIndexOf(&IRecords::GetByEID), 12u);
    EXPECT_EQ(SlotIndexOf(&IRecords::Add), 13u);
    EXPECT_EQ(SlotIndexOf(&IRecords::Delete), 14u);

    IRecords* dual = Dual(all_.Get());
    IUnknown* unk = nullptr;
    ASSERT_EQ(CallSlot(dual, 7, &unk), S_OK);
    ExpectWalkOfItsOwn(unk, all_->GetControllingUnknown());
    unk->Release();
    ISheep* sheep = nullptr;
    const COleVariant delta(u"DELTA"), added(u"NEW");
    // Raw hands over the structure; the text stays owned by delta.
    ASSERT_EQ(CallSlot(dual, 8, Raw(delta), &sheep), S_OK);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"DELTA");
    Let(sheep);
    IDispatch* parent = nullptr;
    ASSERT_EQ(CallSlot(dual, 10, &parent), S_OK);
    EXPECT_EQ(CCmdTarget::FromIDispatch(parent), static_cast<CCmdTarget*>(&doc_));
    parent->Release();
    LONG count = 0;
    EXPECT_EQ(CallSlot(dual, 11, &count), S_OK);
    EXPECT_EQ(count, 5);
    doc_.eids[7] = u"ALPHA";
    ASSERT_EQ(CallSlot(dual, 12, ULONGLONG(7), &sheep), S_OK);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"ALPHA");
    Let(sheep);
    CComBSTR name(u"NEW");
    sheep = nullptr;
    EXPECT_EQ(CallSlot(dual, 13, static_cast<BSTR>(name), SHORT(SEX_EWE), &sheep), S_OK);
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(TattooOf(reinterpret_cast<IDispatch*>(sheep)), u"NEW");
    Let(sheep);
    // count still holds 5 from slot 11, so one more shows NEW was filed.
    EXPECT_EQ(count + 1, doc_.GetSheepCount());
    // Slot 14 deletes by the tattoo NEW.
    EXPECT_EQ(CallSlot(dual, 14, Raw(added)), S_OK);
    EXPECT_EQ(doc_.FindSheep(u"NEW"), nullptr);

    ISupportErrorInfo* support = QueryInterfaceAs<ISupportErrorInfo>(dual, IID_ISupportErrorInfo);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IRecords), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICriteria), S_FALSE);
    support->Release();
    dual->Release();
}

TEST(RecordsLifetime, ADocumentThatGoesDetachesItsCollections) {
    CScriptedHost host;
    CCvlHostScope scope(host);
    IRecords* dual = nullptr;
    {
        CFakeAutomationDocument doc;
        doc.Add(u"A1");
        CRefPtr<CRecords> records = CRefPtr<CRecords>::Adopt(new CRecords(&doc, nullptr));
        dual = CRecordInterface<IRecords>(records.Get(), IID_IRecords).Detach();
    }
    LONG count = 0;
    // Once the document is gone, get_Count reports RPC_E_DISCONNECTED.
    EXPECT_EQ(dual->get_Count(&count), RPC_E_DISCONNECTED);
    dual->Release();
}

}  // namespace
