/*
 * Checks the automation collection's enumeration against IEnumVARIANT's conventions, using a
 * collection of named samples. The collection's own enumerator is answered by the collection
 * object, so every client shares one position until Reset. Each _NewEnum fetched through dispatch
 * walks from the start with a position of its own. Item and its default-value form convert the
 * index to 16 bits and raise dispatch errors. Items builds the fixture, and NameOf reads an
 * element back through its Name property.
 */
#include <gtest/gtest.h>

#include "automation_sample.h"

namespace {

// A collection of n samples named "S0".."Sn-1", as a client holds it.
struct Items {
    CSampleItems* obj;
    // Add takes its own reference, so each sample's creating reference is released at once,
    // leaving the collection's reference to keep the sample alive.
    explicit Items(int n, bool allowClone = false) : obj(new CSampleItems(allowClone)) {
        for (int i = 0; i < n; ++i) {
            auto* s = new CSample(u"S" + IntToW(i));
            obj->Add(s);
            s->Release();
        }
    }
    ~Items() { obj->Release(); }
    // The returned pointer is borrowed: the query's added reference is given back at once. Callers
    // must not Release it, and it stays valid only while the Items object lives.
    IEnumVARIANT* Enum() {
        void* p = nullptr;
        obj->ExternalQueryInterface(IID_IEnumVARIANT, &p);
        obj->ExternalRelease();  // borrowed for the test; the collection holds itself alive
        return static_cast<IEnumVARIANT*>(p);
    }
};

WString NameOf(const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_DISPATCH);
    COleDispatchDriver d(v.pdispVal, false);
    return BstrToW(d.Get(u"Name").bstrVal);
}

}  // namespace

TEST(AutomationCollection, NextAnswersAsTheConventionsSay) {
    Items items(3);
    IEnumVARIANT* e = items.Enum();
    VARIANT v[3];
    ULONG fetched = 99;

    EXPECT_EQ(e->Next(2, v, nullptr), E_INVALIDARG);  // more than one without a fetched count
    // A refused call leaves the shared position where it was.
    EXPECT_EQ(items.obj->GetPosition(), 0);

    // A count of 0 succeeds and fetches nothing.
    EXPECT_EQ(e->Next(0, v, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Next(1, v, nullptr), S_OK);  // one may go without
    EXPECT_EQ(NameOf(v[0]), u"S0");
    VariantClear(&v[0]);

    // Three asked, two left: both delivered, S_FALSE, the unused slot initialised.
    v[2].vt = VT_I4;
    // v[2] was set to VT_I4 beforehand, so the check below proves Next clears the slot it could
    // not fill.
    EXPECT_EQ(e->Next(3, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(NameOf(v[0]), u"S1");
    EXPECT_EQ(NameOf(v[1]), u"S2");
    EXPECT_EQ(v[2].vt, VT_EMPTY);
    VariantClear(&v[0]);
    VariantClear(&v[1]);

    // At the end: S_FALSE at once for any count above 0, S_OK for 0.
    EXPECT_EQ(e->Next(1, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Next(0, v, &fetched), S_OK);
}

TEST(AutomationCollection, OnePositionSharedByEveryClientUntilReset) {
    Items items(2);
    IEnumVARIANT* first = items.Enum();
    IEnumVARIANT* second = items.Enum();  // _NewEnum twice: the same object, the same position
    EXPECT_EQ(first, second);
    VARIANT v;
    ULONG fetched;
    EXPECT_EQ(first->Next(1, &v, &fetched), S_OK);
    VariantClear(&v);
    EXPECT_EQ(second->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(NameOf(v), u"S1");
    VariantClear(&v);
    EXPECT_EQ(second->Next(1, &v, &fetched), S_FALSE);  // the second pass yields nothing...
    EXPECT_EQ(first->Reset(), S_OK);                    // ...until Reset
    EXPECT_EQ(second->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(NameOf(v), u"S0");
    VariantClear(&v);
}

TEST(AutomationCollection, SkipStopsAtTheEnd) {
    Items items(3);
    IEnumVARIANT* e = items.Enum();
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(items.obj->GetPosition(), 2);
    // Skipping 5 from position 2 over 3 elements stops at 3, the count, and reports S_FALSE.
    // Skip(0) succeeds even at the end.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(items.obj->GetPosition(), 3);
    EXPECT_EQ(e->Skip(0), S_OK);
}

TEST(AutomationCollection, CloneContinuesFromTheSamePositionOnlyWhereAllowed) {
    Items refusing(2);
    // clone starts as a non-null value that is no enumerator, so the check below proves a refused
    // Clone writes nullptr.
    IEnumVARIANT* clone = reinterpret_cast<IEnumVARIANT*>(&refusing);
    EXPECT_EQ(refusing.Enum()->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);

    Items items(3, true);
    IEnumVARIANT* e = items.Enum();
    VARIANT v;
    ULONG fetched;
    for (int i = 0; i < 2; ++i) {
        e->Next(1, &v, &fetched);
        VariantClear(&v);
    }
    // After the two Next calls, the clone starts at position 2.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_NE(clone, e);
    EXPECT_EQ(clone->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(NameOf(v), u"S2");
    VariantClear(&v);
    EXPECT_EQ(items.obj->GetPosition(), 2);  // positions go their own ways from here
    // The clone is the caller's alone, so its one Release frees it.
    EXPECT_EQ(clone->Release(), 0u);
}

TEST(AutomationCollection, ItemTakesA16BitIndexAndRaisesTheBoundsError) {
    Items items(3);
    COleDispatchDriver d(items.obj->GetIDispatch(false), false);
    EXPECT_EQ(NameOf(d.Call(u"Item", {COleVariant(u"2")})), u"S2");  // the text "2": the third element
    // A DISPID_VALUE property get reaches Item, the default value, and the double 1.0 is taken as
    // index 1.
    EXPECT_EQ(NameOf(d.InvokeHelper(DISPID_VALUE, DISPATCH_PROPERTYGET, {COleVariant(1.0)})), u"S1");
    EXPECT_EQ(d.Get(u"Count").lVal, 3);

    struct Case {
        COleVariant index;
        WORD wCode;
        SCODE scode;
    };
    // Indexes 3 and -1 fit in 16 bits but lie outside 0..2, so they raise the collection bounds
    // error: code 5 with its text and help context. 70000 exceeds 32767 and fails conversion with
    // DISP_E_OVERFLOW. Text that is no number fails with DISP_E_TYPEMISMATCH. Both conversion
    // failures come in scode with wCode 0.
    const Case cases[] = {
        {COleVariant(LONG(3)), 5, S_OK},   // = Count
        {COleVariant(LONG(-1)), 5, S_OK},  // below 0
        {COleVariant(LONG(70000)), 0, DISP_E_OVERFLOW},
        {COleVariant(u"two"), 0, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        COleVariant result;
        EXCEPINFO info{};
        // Every failure arrives as DISP_E_EXCEPTION, with the details written into info.
        EXPECT_EQ(d.TryInvoke(2, DISPATCH_METHOD, {c.index}, &result, &info), DISP_E_EXCEPTION);
        EXPECT_EQ(info.wCode, c.wCode);
        EXPECT_EQ(info.scode, c.scode);
        if (c.wCode == 5) {
            EXPECT_EQ(BstrToW(info.bstrDescription), u"The bounds of a collection have been exceeded");
            EXPECT_EQ(info.dwHelpContext, 0x3006Eu);
        }
        // Frees the strings Invoke put into info before the next case reuses it.
        ClearExcepInfo(&info);
    }
}

TEST(AutomationCollection, EachNewEnumWalksFromTheStartWithAPositionOfItsOwn) {
    Items items(3);
    COleDispatchDriver d(items.obj->GetIDispatch(false), false);
    WString name = u"_newenum";
    LPOLESTR names[1] = {name.data()};
    DISPID id = 0;
    // The name is looked up in lower case against the table's "_NewEnum", so this also checks that
    // GetIDsOfNames ignores case.
    EXPECT_EQ(d.m_lpDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DISPID_NEWENUM);
    auto newEnum = [&] {
        COleVariant e = d.GetProperty(DISPID_NEWENUM);
        EXPECT_EQ(e.vt, VT_UNKNOWN);
        // Each call yields a new enumerator reference held by the test and released at the end,
        // unlike the borrowed Enum().
        return QueryInterfaceAs<IEnumVARIANT>(e.punkVal, IID_IEnumVARIANT);
    };
    auto next = [](IEnumVARIANT* e) {
        VARIANT v;
        // Any result other than S_OK is reported as "end".
        if (e->Next(1, &v, nullptr) != S_OK) return WString(u"end");
        WString out = NameOf(v);
        VariantClear(&v);
        return out;
    };
    // The collection's own enumerator run to its end moves no walk that starts later.
    IEnumVARIANT* own = items.Enum();
    // Running the shared enumerator to its end first shows that new walks do not start from the
    // collection's position.
    EXPECT_EQ(own->Skip(3), S_OK);
    IEnumVARIANT* a = newEnum();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(next(a), u"S0");
    // A second walk while the first is under way: each keeps its place.
    IEnumVARIANT* b = newEnum();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(static_cast<void*>(a), static_cast<void*>(b));
    EXPECT_EQ(next(b), u"S0");
    EXPECT_EQ(next(a), u"S1");
    EXPECT_EQ(next(b), u"S1");
    IEnumVARIANT* clone = nullptr;
    // The clone of a starts where a stands, at S2, and from then on runs on its own.
    ASSERT_EQ(a->Clone(&clone), S_OK);
    EXPECT_EQ(next(a), u"S2");
    EXPECT_EQ(next(a), u"end");
    EXPECT_EQ(next(clone), u"S2");
    EXPECT_EQ(b->Reset(), S_OK);
    EXPECT_EQ(next(b), u"S0");
    // None of the dispatch walks moved the collection's own position, which is still 3 from the
    // Skip.
    EXPECT_EQ(items.obj->GetPosition(), 3);
    a->Release();
    clone->Release();
    b->Release();
}

TEST(AutomationCollection, DetachedCollectionRefusesEnumeration) {
    Items items(2);
    IEnumVARIANT* e = items.Enum();
    items.obj->MarkDetached();
    VARIANT v;
    ULONG fetched = 7;
    // After MarkDetached, calls on the enumerator fail as disconnected and leave error information
    // for the thread to fetch.
    EXPECT_EQ(e->Next(1, &v, &fetched), RPC_E_DISCONNECTED);
    EXPECT_EQ(e->Reset(), RPC_E_DISCONNECTED);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK);
    // GetErrorInfo hands over a reference, released here.
    info->Release();
}
