// The animal's events, lambing and tupping histories and a lambing record's lambs as automation
// collections: members by name, every dual slot, the enumerator and the lifetime rules.
#include "records/history_collections.h"

#include <gtest/gtest.h>

#include "automation_support.h"
#include "platform/strings.h"
#include "records/fake_document.h"  // the record tests' document double and breed plug-in
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"
#include "support/enum_walk.h"

namespace {

COleVariant Strings(std::vector<WString> items) {
    return COleVariant::FromSafeArray(SafeArrayFromStrings(items), VT_BSTR);
}

// One ewe in the fake document's flock, holding three events, two lambing records and two tupping
// records; the tests rely on the counts of 3, 2 and 2, and on one lamb in each lambing record.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Events.Add resolves an event name through the breed plug-in, so the tests cannot run
        // without it.
        ASSERT_NE(RecordsTestBreed(), nullptr);
        sheep_ = new CSheep(u"UK0001", SEX_EWE, &doc_);
        // The flock holds the same pointer, so TearDown clears the flock before it releases the
        // animal.
        doc_.flock.push_back(sheep_);
        // The years are added out of order so the tests can see date ordering: Item(2) is the 2006
        // event, not the 2005 one added last.
        for (int year : {2004, 2006, 2005})
            sheep_->AddEvent(new CEvent(COleDateTime(year, 5, 1, 0, 0, 0), 31, u"Wormer", u"x"), false);
        for (int i = 0; i < 2; ++i) {
            auto lambing = MakeRef<CEweLambingData>();
            // Each lambing record gets its own tup so that an Item result can be identified; index
            // 1 must read "RAM2".
            lambing->StoreTup(i == 0 ? u"RAM1" : u"RAM2");
            lambing->AddLamb(MakeRef<CLambData>(u"L1"));
            sheep_->AddLambingRecord(lambing);
            auto tupping = MakeRef<CRamLambingData>();
            tupping->AddEwe(i == 0 ? u"E1" : u"E2");
            sheep_->AddTuppingRecord(tupping);
        }
    }
    // sheep_ may already be null when a test has released the animal itself, as the enumerator
    // test does.
    void TearDown() override {
        doc_.flock.clear();
        if (sheep_) sheep_->Release();
    }
    // Borrowed pointer: it is obtained without an added reference, so callers never release it.
    IDispatch* Events() { return sheep_->GetEventsObject()->GetIDispatch(false); }

    CFakeDocument doc_;
    CSheep* sheep_ = nullptr;
};

// The element dispatch at index i of a collection, by name.
IDispatch* ItemOf(IDispatch* collection, COleVariant index, InvokeResult* keep) {
    *keep = InvokeByName(collection, u"Item", {index});
    // The returned pointer lives in the caller's InvokeResult, so it stays valid only while that
    // result is kept; any non-dispatch answer, a failure included, gives null.
    return keep->value.vt == VT_DISPATCH ? keep->value.pdispVal : nullptr;
}

}  // namespace

// Events has Add at 5 and Delete at 6, the lambs have Delete at 5 and Add at 6, and the two
// histories have no Add at all.
TEST_F(HistoryTest, DispatchTablesOfTheFourCollections) {
    const std::vector<std::pair<const char16_t*, DISPID>> events = {
        {u"Count", 1}, {u"Parent", 2}, {u"Application", 3}, {u"Item", 4},
        {u"Add", 5},   {u"Delete", 6}, {u"_NewEnum", -4}};
    const std::vector<std::pair<const char16_t*, DISPID>> histories = {
        {u"Count", 1}, {u"Parent", 2}, {u"Application", 3}, {u"Item", 4}, {u"Delete", 5}, {u"_NewEnum", -4}};
    const std::vector<std::pair<const char16_t*, DISPID>> lambs = {
        {u"Count", 1},  {u"Parent", 2}, {u"Application", 3}, {u"Item", 4},
        {u"Delete", 5}, {u"Add", 6},    {u"_NewEnum", -4}};
    // The first lambing record's lambs; their parent is that record, not the animal.
    CLambs* lambsObject = sheep_->GetLambingAt(0)->GetLambsObject();
    ExpectDispIds(Events(), events);
    ExpectDispIds(sheep_->GetLambingHistoryObject()->GetIDispatch(false), histories);
    ExpectDispIds(sheep_->GetTuppingHistoryObject()->GetIDispatch(false), histories);
    ExpectDispIds(lambsObject->GetIDispatch(false), lambs);
    EXPECT_EQ(IdOf(sheep_->GetLambingHistoryObject()->GetIDispatch(false), u"Add"), DISPID_UNKNOWN);

    // Per collection: the expected Count and the identity that Parent must return.
    struct Case {
        IDispatch* collection;
        LONG count;
        IUnknown* parent;
    } cases[] = {
        {Events(), 3, sheep_->GetControllingUnknown()},
        {sheep_->GetLambingHistoryObject()->GetIDispatch(false), 2, sheep_->GetControllingUnknown()},
        {sheep_->GetTuppingHistoryObject()->GetIDispatch(false), 2, sheep_->GetControllingUnknown()},
        {lambsObject->GetIDispatch(false), 1, sheep_->GetLambingAt(0)->GetControllingUnknown()},
    };
    for (const Case& c : cases) {
        // DISPIDs 1, 2 and 3 are Count, Parent and Application in all four tables above.
        EXPECT_EQ(InvokeGet(c.collection, 1).value.lVal, c.count);
        EXPECT_EQ(IdentityOf(InvokeGet(c.collection, 2).value), c.parent);
        EXPECT_EQ(IdentityOf(InvokeGet(c.collection, 3).value), TestApplication().GetControllingUnknown());
        // _NewEnum: a walk of its own over every element, from the first.
        InvokeResult walk = InvokeGet(c.collection, DISPID_NEWENUM);
        // The enumerator is a separate object, so walking it cannot move any position held by the
        // collection.
        EXPECT_NE(IdentityOf(walk.value), IdentityOf(c.collection));
        if (auto* e = QueryInterfaceAs<IEnumVARIANT>(walk.value.punkVal, IID_IEnumVARIANT)) {
            // Skipping exactly Count elements succeeds and one more reports S_FALSE, which shows
            // that the walk covers every element once, from index 0.
            EXPECT_EQ(e->Skip(ULONG(c.count)), S_OK);
            EXPECT_EQ(e->Skip(1), S_FALSE);
            e->Release();
        } else {
            ADD_FAILURE() << "no enumerator";
        }
        // Count is read-only; a put comes back with error code 383.
        EXPECT_EQ(InvokePut(c.collection, 1, COleVariant(LONG(0))).wCode, 383);
        // Out of range either side: error 5 with message 110; Delete the same.
        for (COleVariant bad : {COleVariant(SHORT(-1)), COleVariant(SHORT(c.count))}) {
            InvokeResult item = InvokeGet(c.collection, DISPID_VALUE, {bad});
            EXPECT_EQ(item.hr, DISP_E_EXCEPTION);
            EXPECT_EQ(item.wCode, 5);
            EXPECT_EQ(item.description, LoadCvlString(110));
            EXPECT_EQ(InvokeByName(c.collection, u"Delete", {bad}).wCode, 5);
        }
        // A text that is not a number is the conversion's error.
        InvokeResult text = InvokeByName(c.collection, u"Item", {COleVariant(u"first")});
        EXPECT_EQ(text.hr, DISP_E_EXCEPTION);
        // The HRESULT is the generic exception, and the conversion's mismatch is carried in scode.
        EXPECT_EQ(text.scode, DISP_E_TYPEMISMATCH);
    }
}

TEST_F(HistoryTest, ItemsByIndexInTheOwnersOrder) {
    InvokeResult keep;
    // The text "2" is an index: the third event in date order.
    IDispatch* third = ItemOf(Events(), COleVariant(u"2"), &keep);
    ASSERT_NE(third, nullptr);
    // The collection hands out the event object itself, and in date order (2004, 2005, 2006) index
    // 2 is the 2006 event, even though it was the second one added.
    EXPECT_EQ(CCmdTarget::FromIDispatch(third), sheep_->GetEventAt(2).Get());
    EXPECT_EQ(COleDateTime(InvokeByName(third, u"Date").value.date).GetYear(), 2006);
    IDispatch* lambing =
        ItemOf(sheep_->GetLambingHistoryObject()->GetIDispatch(false), COleVariant(SHORT(1)), &keep);
    EXPECT_EQ(BstrToW(InvokeByName(lambing, u"Tup").value.bstrVal), u"RAM2");
    IDispatch* tupping =
        ItemOf(sheep_->GetTuppingHistoryObject()->GetIDispatch(false), COleVariant(SHORT(0)), &keep);
    EXPECT_EQ(CCmdTarget::FromIDispatch(tupping), sheep_->GetTuppingAt(0));
    IDispatch* lamb =
        ItemOf(sheep_->GetLambingAt(0)->GetLambsObject()->GetIDispatch(false), COleVariant(SHORT(0)), &keep);
    // The lamb's default member gives back the text it was created with.
    EXPECT_EQ(BstrToW(InvokeGet(lamb, DISPID_VALUE).value.bstrVal), u"L1");
}

TEST_F(HistoryTest, EnumeratorSharesOnePositionAndClonesIt) {
    // This comes from QueryInterface on the collection itself, not from _NewEnum, so it uses the
    // position the collection keeps.
    auto* enumerator =
        QueryInterfaceAs<IEnumVARIANT>(sheep_->GetEventsObject()->GetControllingUnknown(), IID_IEnumVARIANT);
    ASSERT_NE(enumerator, nullptr);
    VARIANT items[3];
    ULONG fetched = 9;
    // Following COM's rule, a null fetched count is allowed only when one element is asked for.
    EXPECT_EQ(enumerator->Next(2, items, nullptr), E_INVALIDARG);
    EXPECT_EQ(enumerator->Next(1, items, nullptr), S_OK);
    VariantClear(&items[0]);
    // Two single fetches leave the position on index 2.
    EXPECT_EQ(enumerator->Next(1, items, &fetched), S_OK);
    VariantClear(&items[0]);
    // A clone continues from the same element.
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(IdentityOf(clone), IdentityOf(enumerator));
    // The clone starts at index 2, so asking for three gets one element and S_FALSE.
    EXPECT_EQ(clone->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(CCmdTarget::FromIDispatch(items[0].pdispVal), sheep_->GetEventAt(2).Get());
    VariantClear(&items[0]);
    // The first pass ends; a second yields nothing until Reset.
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    VariantClear(&items[0]);
    EXPECT_EQ(enumerator->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // _NewEnum does not reset the position.
    InvokeResult again = InvokeGet(Events(), DISPID_NEWENUM);
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    // After Reset all three elements can be skipped again.
    EXPECT_EQ(enumerator->Skip(3), S_OK);
    // A clone made through the lambing history stays safe when the animal goes.
    auto* lambings = QueryInterfaceAs<IEnumVARIANT>(
        sheep_->GetLambingHistoryObject()->GetControllingUnknown(), IID_IEnumVARIANT);
    IEnumVARIANT* lambingClone = nullptr;
    ASSERT_EQ(lambings->Clone(&lambingClone), S_OK);
    lambings->Release();
    clone->Release();
    enumerator->Release();
    // The flock is cleared first and sheep_ is nulled, so TearDown neither touches nor releases
    // the freed animal.
    doc_.flock.clear();
    sheep_->Release();
    sheep_ = nullptr;
    // The clone outlived its records and answers disconnected instead of reading them.
    EXPECT_EQ(lambingClone->Next(1, items, nullptr), RPC_E_DISCONNECTED);
    lambingClone->Release();
}

TEST_F(HistoryTest, EventsAddThroughTheDocumentsPlugIn) {
    // An old stamp, so that the stamp Add writes can be seen.
    sheep_->SetEdited(COleDateTime(2000, 1, 1, 0, 0, 0));
    InvokeResult added = InvokeByName(Events(), u"Add",
                                      {COleVariant(COleDateTime(2005, 1, 1, 0, 0, 0).m_dt, VT_DATE),
                                       COleVariant(u"Weighed"), Strings({u"12"})});
    ASSERT_EQ(added.hr, S_OK) << WToUtf8(added.description);
    CEvent* event = static_cast<CEvent*>(CCmdTarget::FromIDispatch(added.value.pdispVal));
    // The name "Weighed" is turned into code 4 through the document's plug-in.
    EXPECT_EQ(event->GetCode(), 4u);
    EXPECT_EQ(event->GetParameters(), std::vector<WString>{u"12"});
    EXPECT_EQ(sheep_->GetEventCount(), 4);
    // 1 January 2005 falls between the 2004 event and the May 2005 event, so the new event is at
    // index 1.
    EXPECT_EQ(sheep_->GetEventAt(1).Get(), event);  // in date order
    EXPECT_EQ(event->GetOwner(), sheep_);
    EXPECT_GT(sheep_->GetEdited().GetYear(), 2000);
    // The parameters may be left out.
    InvokeResult bare =
        InvokeByName(Events(), u"Add",
                     {COleVariant(COleDateTime(2007, 1, 1, 0, 0, 0).m_dt, VT_DATE), COleVariant(u"Died")});
    ASSERT_EQ(bare.hr, S_OK);
    EXPECT_EQ(sheep_->GetEventCount(), 5);
    // Without the plug-in's export: a dispatch error and nothing added.
    doc_.withPlugIn = false;
    InvokeResult refused = InvokeByName(Events(), u"Add",
                                        {COleVariant(COleDateTime(2005, 1, 1, 0, 0, 0).m_dt, VT_DATE),
                                         COleVariant(u"Weighed"), Strings({u"12"})});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.scode, E_NOTIMPL);
    EXPECT_EQ(sheep_->GetEventCount(), 5);
    // Through the dual slot, with the error left for IEvents.
    void* itf = nullptr;
    ASSERT_EQ(sheep_->GetEventsObject()->ExternalQueryInterface(IID_IEvents, &itf), S_OK);
    // A non-null sentinel shows that the failing slot clears its out pointer.
    IEvent* out = reinterpret_cast<IEvent*>(1);
    CComBSTR name(u"Weighed");
    // Slot 12 of IEvents is Add, taking a date, a name, parameters and an out event.
    EXPECT_EQ(CallSlot(itf, 12, DATE(38000), BSTR(name), VARIANT(Strings({u"1"})), &out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TakeErrorInfo().guid, IID_IEvents);
    doc_.withPlugIn = true;
    EXPECT_EQ(CallSlot(itf, 12, DATE(38000), BSTR(name), VARIANT(Strings({u"1"})), &out), S_OK);
    ASSERT_NE(out, nullptr);
    // A DATE of 38000 sorts before every other event, so the new event lands at index 0.
    EXPECT_EQ(IdentityOf(out), sheep_->GetEventAt(0)->GetControllingUnknown());
    out->Release();
    static_cast<IUnknown*>(itf)->Release();
}

TEST_F(HistoryTest, DeleteRemovesAndDetachesTheElement) {
    // An event held by a client is refused after Delete.
    InvokeResult keep;
    // keep holds a reference to the first event, so the object outlives its removal and its later
    // calls can be observed.
    IDispatch* first = ItemOf(Events(), COleVariant(SHORT(0)), &keep);
    ASSERT_EQ(InvokeByName(Events(), u"Delete", {COleVariant(SHORT(0))}).hr, S_OK);
    EXPECT_EQ(sheep_->GetEventCount(), 2);
    EXPECT_EQ(InvokeByName(first, u"Date").scode, RPC_E_DISCONNECTED);
    // A lambing record goes with its lambs; a client holding the record or its lambs is refused.
    IDispatch* lambings = sheep_->GetLambingHistoryObject()->GetIDispatch(false);
    InvokeResult keepLambing;
    IDispatch* record = ItemOf(lambings, COleVariant(SHORT(0)), &keepLambing);
    // Holds the record's lambs collection across the Delete.
    InvokeResult keepLambs = InvokeByName(record, u"Lambs");
    ASSERT_EQ(InvokeByName(lambings, u"Delete", {COleVariant(SHORT(0))}).hr, S_OK);
    EXPECT_EQ(sheep_->GetLambingCount(), 1);
    // Index 0 now holds what was the second record.
    EXPECT_EQ(sheep_->GetLambingAt(0)->GetTup(), u"RAM2");
    EXPECT_EQ(InvokeByName(record, u"Tup").scode, RPC_E_DISCONNECTED);
    // The lambs collection of a deleted record is cut off along with the record.
    EXPECT_EQ(InvokeByName(keepLambs.value.pdispVal, u"Count").scode, RPC_E_DISCONNECTED);
    // Tupping records by the dual Delete.
    void* tuppings = nullptr;
    ASSERT_EQ(sheep_->GetTuppingHistoryObject()->ExternalQueryInterface(IID_ITuppingHistory, &tuppings),
              S_OK);
    // Slot 12 of ITuppingHistory is Delete; index 5 is outside the two records, so the result is
    // the dual form of error 5, with message 110 in the error information.
    EXPECT_EQ(CallSlot(tuppings, 12, VARIANT(COleVariant(SHORT(5)))), DualErrorOf(5));
    EXPECT_EQ(TakeErrorInfo().description, LoadCvlString(110));
    EXPECT_EQ(CallSlot(tuppings, 12, VARIANT(COleVariant(SHORT(1)))), S_OK);
    EXPECT_EQ(sheep_->GetTuppingCount(), 1);
    // Deleting index 1 removes the E2 record and leaves the E1 record.
    EXPECT_EQ(sheep_->GetTuppingAt(0)->GetEwes(), std::vector<WString>{u"E1"});
    static_cast<IUnknown*>(tuppings)->Release();
}

TEST_F(HistoryTest, LambsAddAndDeleteStampTheRecord) {
    CEweLambingData* record = sheep_->GetLambingAt(0);
    IDispatch* lambs = record->GetLambsObject()->GetIDispatch(false);
    // The record returns the same lambs object on every call.
    EXPECT_EQ(record->GetLambsObject(), record->GetLambsObject());
    record->SetEdited(COleDateTime(2000, 1, 1, 0, 0, 0));
    InvokeResult added = InvokeByName(lambs, u"Add");
    ASSERT_EQ(added.hr, S_OK);
    EXPECT_EQ(record->GetLambCount(), 2);
    EXPECT_EQ(InvokeByName(lambs, u"Count").value.lVal, 2);
    // A lamb added through automation starts with no sex set.
    EXPECT_EQ(record->GetLambAt(1)->GetSex(), LAMB_SEX_NOT_SET);
    EXPECT_EQ(CCmdTarget::FromIDispatch(added.value.pdispVal), record->GetLambAt(1));
    EXPECT_GT(record->GetEdited().GetYear(), 2000);
    // The stamp is reset so that Delete's own stamp can be seen.
    record->SetEdited(COleDateTime(2000, 1, 1, 0, 0, 0));
    ASSERT_EQ(InvokeByName(lambs, u"Delete", {COleVariant(SHORT(0))}).hr, S_OK);
    EXPECT_EQ(record->GetLambCount(), 1);
    EXPECT_GT(record->GetEdited().GetYear(), 2000);
    // Delete took index 0 (L1), so the added lamb at index 1 stays connected.
    EXPECT_EQ(InvokeByName(added.value.pdispVal, u"Tattoo").hr, S_OK);  // the new lamb is still there
}

// Slots 7 to 13 of each collection's dual interface.
TEST_F(HistoryTest, EverySlotOfTheFourDualInterfaces) {
    // deleteSlot is 13 for the events because their slot 12 is Add; the others have Delete at 12,
    // and second is null where there is no index 1 to fetch.
    struct Case {
        CCmdTarget* collection;
        const IID* iid;
        IUnknown* parent;
        LONG count;
        CCmdTarget* second;
        size_t deleteSlot;
    };
    // Held, so that the collection hands out the same object.
    CRefPtr<CEvent> secondEvent = sheep_->GetEventAt(1);
    // All cases are built before the loop; the lambing-history case deletes index 0, so the lambs
    // case uses record 1, which survives that Delete.
    const Case cases[] = {
        {sheep_->GetEventsObject(), &IID_IEvents, sheep_->GetControllingUnknown(), 3, secondEvent.Get(), 13},
        {sheep_->GetLambingHistoryObject(), &IID_ILambingHistory, sheep_->GetControllingUnknown(), 2,
         sheep_->GetLambingAt(1), 12},
        {sheep_->GetTuppingHistoryObject(), &IID_ITuppingHistory, sheep_->GetControllingUnknown(), 2,
         sheep_->GetTuppingAt(1), 12},
        {sheep_->GetLambingAt(1)->GetLambsObject(), &IID_ILambs,
         sheep_->GetLambingAt(1)->GetControllingUnknown(), 1, nullptr, 12},
    };
    for (const Case& c : cases) {
        void* itf = nullptr;
        ASSERT_EQ(c.collection->ExternalQueryInterface(*c.iid, &itf), S_OK);
        IUnknown* p = nullptr;
        // Slot 7 is _NewEnum and must give a walk that is not the collection.
        EXPECT_EQ(CallSlot(itf, 7, &p), S_OK);
        ExpectWalkOfItsOwn(p, c.collection->GetControllingUnknown());
        p->Release();
        if (c.second != nullptr) {
            p = nullptr;
            // Slot 8 is Item, here with a LONG index.
            EXPECT_EQ(CallSlot(itf, 8, VARIANT(COleVariant(LONG(1))), &p), S_OK);
            EXPECT_EQ(IdentityOf(p), c.second->GetControllingUnknown());
            if (p) p->Release();
        }
        // Out of range: the invalid-argument failure with error information; a bad index: the
        // conversion's own result.
        for (LONG outside : {LONG(c.count), LONG(-1)}) {
            p = reinterpret_cast<IUnknown*>(1);
            // Out-of-range indices give E_UNEXPECTED, null the out pointer and set error
            // information for the collection's own interface.
            EXPECT_EQ(CallSlot(itf, 8, VARIANT(COleVariant(outside)), &p), E_UNEXPECTED);
            EXPECT_EQ(p, nullptr);
            ErrorInfoSeen info = TakeErrorInfo();
            EXPECT_EQ(info.guid, *c.iid);
            EXPECT_FALSE(info.description.empty());
        }
        // p is already null from the refused call above, and the text's conversion failure is
        // returned as it stands.
        EXPECT_EQ(CallSlot(itf, 8, VARIANT(COleVariant(u"one")), &p), DISP_E_TYPEMISMATCH);
        p = nullptr;
        // Slots 9, 10 and 11 are Application, Parent and Count.
        EXPECT_EQ(CallSlot(itf, 9, &p), S_OK);
        EXPECT_EQ(IdentityOf(p), TestApplication().GetControllingUnknown());
        p->Release();
        p = nullptr;
        EXPECT_EQ(CallSlot(itf, 10, &p), S_OK);
        EXPECT_EQ(IdentityOf(p), c.parent);
        p->Release();
        LONG count = 0;
        EXPECT_EQ(CallSlot(itf, 11, &count), S_OK);
        EXPECT_EQ(count, c.count);
        // Deleting index 0 must lower the count from slot 11 by exactly one.
        EXPECT_EQ(CallSlot(itf, c.deleteSlot, VARIANT(COleVariant(SHORT(0)))), S_OK);
        EXPECT_EQ(CallSlot(itf, 11, &count), S_OK);
        EXPECT_EQ(count, c.count - 1);
        ExpectSupportsErrorInfo(static_cast<IUnknown*>(itf), *c.iid);
        static_cast<IUnknown*>(itf)->Release();
    }
    // The lambs' Add at slot 13.
    void* lambs = nullptr;
    // Record 0 is now the former second record, whose only lamb was deleted in the loop, so the
    // added lamb is the last and only one.
    ASSERT_EQ(sheep_->GetLambingAt(0)->GetLambsObject()->ExternalQueryInterface(IID_ILambs, &lambs), S_OK);
    ILambData* lamb = nullptr;
    EXPECT_EQ(CallSlot(lambs, 13, &lamb), S_OK);
    ASSERT_NE(lamb, nullptr);
    CEweLambingData* record = sheep_->GetLambingAt(0);
    EXPECT_EQ(IdentityOf(lamb), record->GetLambAt(record->GetLambCount() - 1)->GetControllingUnknown());
    lamb->Release();
    static_cast<IUnknown*>(lambs)->Release();
}

TEST_F(HistoryTest, TuppingHistoryTakesTheWhole32BitIndex) {
    void* lambings = nullptr;
    void* tuppings = nullptr;
    ASSERT_EQ(sheep_->GetLambingHistoryObject()->ExternalQueryInterface(IID_ILambingHistory, &lambings),
              S_OK);
    ASSERT_EQ(sheep_->GetTuppingHistoryObject()->ExternalQueryInterface(IID_ITuppingHistory, &tuppings),
              S_OK);
    // 0x10001 cut to 16 bits is 1; whole it is out of range.
    IUnknown* p = nullptr;
    // The lambing history answers with record 1, so only the low 16 bits of the index were used.
    EXPECT_EQ(CallSlot(lambings, 8, VARIANT(COleVariant(LONG(0x10001))), &p), S_OK);
    EXPECT_EQ(IdentityOf(p), sheep_->GetLambingAt(1)->GetControllingUnknown());
    p->Release();
    // The tupping history checks all 32 bits, and 65537 is beyond its two records.
    EXPECT_EQ(CallSlot(tuppings, 8, VARIANT(COleVariant(LONG(0x10001))), &p), E_UNEXPECTED);
    static_cast<IUnknown*>(lambings)->Release();
    static_cast<IUnknown*>(tuppings)->Release();
}
