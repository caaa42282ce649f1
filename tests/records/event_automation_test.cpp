/*
 * Exercises one flock event through automation: its dispatch ids, properties by name, dual IEvent
 * slots 7 to 15, checks on Parameters and on a script's weights, error information, and the
 * disconnected answers once the event or its animal is gone. The fixture puts a weighed event with
 * parameter "10" on a ewe in a fake document and sets the unit setting to kg, which Text shows as
 * "10.00 kg". The event is held through a dispatch driver that TearDown releases before the
 * animal. A scripted host scope is in place for the whole of each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_document.h"
#include "platform/automation/automation.h"
#include "platform/automation/slot_call.h"
#include "platform/settings.h"
#include "platform/testing/scripted_host.h"
#include "records/event.h"
#include "records/sheep.h"

namespace {

// Fixed date; the long form of Text begins with it formatted with "%x".
const COleDateTime kDay(2003, 7, 15, 0, 0, 0);

// One-dimensional BSTR safe array, the only form that a Parameters put accepts.
COleVariant Strings(std::vector<WString> items) {
    return COleVariant::FromSafeArray(SafeArrayFromStrings(items), VT_BSTR);
}

// A failed read counts as a test failure, but whatever was read is still returned.
std::vector<WString> ReadStrings(const VARIANT& v) {
    std::vector<WString> out;
    EXPECT_EQ(ReadStringArray(v, out), StringArrayCheck::Ok);
    return out;
}

class EventAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The breed plug-in is loaded dynamically, so the loader's message is shown when it is
        // missing.
        ASSERT_NE(RecordsTestBreed(), nullptr) << dlerror();
        // Text formats a weight with this unit, as in "10.00 kg".
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
        sheep_ = new CSheep(u"A1", SEX_EWE, &doc_);
        event_ = new CEvent(kDay, EVENT_WEIGHED, u"10");
        sheep_->AddEvent(event_, false);
        // The driver takes the added reference and gives it back in TearDown.
        disp_.AttachDispatch(event_->GetIDispatch(true));
    }
    void TearDown() override {
        // The driver lets go first, then the animal.
        disp_.ReleaseDispatch();
        sheep_->Release();
    }

    CFakeDocument doc_;
    CScriptedHost host_;
    // Declared after host_ so that it is built after it and destroyed before it.
    CCvlHostScope scope_{host_};
    CSheep* sheep_ = nullptr;
    CEvent* event_ = nullptr;
    COleDispatchDriver disp_;
};

TEST_F(EventAutomationTest, DispatchIdsArePositions) {
    const std::pair<const char16_t*, DISPID> members[] = {{u"Date", 1},  {u"Application", 2}, {u"Parent", 3},
                                                          {u"Value", 4}, {u"Parameters", 5},  {u"Text", 6}};
    for (const auto& [name, id] : members) EXPECT_EQ(disp_.GetIDOfName(name), id) << WToUtf8(name);
    // The default member is Value, the event's name.
    EXPECT_EQ(BstrToW(disp_.GetProperty(DISPID_VALUE).bstrVal), u"Weighed");
}

TEST_F(EventAutomationTest, PropertiesByName) {
    EXPECT_EQ(BstrToW(disp_.Get(u"Value").bstrVal), u"Weighed");
    EXPECT_EQ(disp_.Get(u"Date").dblVal, kDay.m_dt);
    // With no argument, Text puts the date and a tab before the description; a false VT_BOOL or
    // LONG 0 leaves them out.
    EXPECT_EQ(BstrToW(disp_.Call(u"Text", {}).bstrVal), kDay.Format("%x") + u"\tWeighed 10.00 kg today");
    EXPECT_EQ(BstrToW(disp_.Call(u"Text", {COleVariant(SHORT(0), VT_BOOL)}).bstrVal),
              u"Weighed 10.00 kg today");
    EXPECT_EQ(BstrToW(disp_.Call(u"Text", {COleVariant(LONG(0))}).bstrVal), u"Weighed 10.00 kg today");

    COleVariant parent = disp_.Get(u"Parent");
    ASSERT_EQ(parent.vt, VT_DISPATCH);
    EXPECT_EQ(CCmdTarget::FromIDispatch(parent.pdispVal), sheep_);
    // Parent is read-only, so a put throws.
    EXPECT_THROW(disp_.Put(u"Parent", parent), COleDispatchException);
}

TEST_F(EventAutomationTest, PutsStampEditedInLocalTime) {
    const COleDateTime later(2004, 1, 2, 0, 0, 0);
    const COleDateTime before = COleDateTime::GetCurrentTime();
    disp_.Put(u"Date", COleVariant(later.m_dt, VT_DATE));
    EXPECT_EQ(event_->GetDate(), later);
    // Edited is stamped with the current local time, between the two readings taken around the
    // put.
    EXPECT_TRUE(before <= event_->GetEdited() && event_->GetEdited() <= COleDateTime::GetCurrentTime());

    // Cleared so that the Value put's own stamp shows up as a valid date.
    event_->SetEdited(COleDateTime::Null());
    disp_.Put(u"Value", COleVariant(u"Born"));
    EXPECT_EQ(event_->GetCode(), EVENT_BORN);
    EXPECT_EQ(event_->GetEdited().GetStatus(), COleDateTime::valid);

    disp_.Put(u"Parameters", Strings({u"a", u"b", u"c"}));
    EXPECT_EQ(event_->GetParameters(), (std::vector<WString>{u"a", u"b", u"c"}));
    COleVariant back = disp_.Get(u"Parameters");
    EXPECT_EQ(back.vt, VT_ARRAY | VT_BSTR);
    // Starts at -1 so that the check shows a zero lower bound was really written.
    LONG lower = -1;
    SafeArrayGetLBound(back.parray, 1, &lower);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(ReadStrings(back), (std::vector<WString>{u"a", u"b", u"c"}));
}

TEST_F(EventAutomationTest, ParametersPutRefusesAnythingButOneRowOfStrings) {
    event_->SetEdited(COleDateTime::Null());
    // A 2-by-2 array, refused for having two dimensions even though its elements are BSTRs.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    COleVariant twoDims = COleVariant::FromSafeArray(SafeArrayCreate(VT_BSTR, 2, bounds), VT_BSTR);
    COleVariant numbers = COleVariant::FromSafeArray(SafeArrayCreateVector(VT_I4, 0, 2), VT_I4);
    for (const COleVariant& bad : {twoDims, numbers, COleVariant(u"x"), COleVariant()}) {
        try {
            disp_.Put(u"Parameters", bad);
            ADD_FAILURE() << "accepted a variant of type " << bad.vt;
        } catch (const COleDispatchException& e) {
            EXPECT_EQ(e.m_scError, E_INVALIDARG);
        }
        // A refused put leaves the parameters at "10" and writes no Edited stamp.
        EXPECT_EQ(event_->GetParameters(), std::vector<WString>{u"10"});
        EXPECT_EQ(event_->GetEdited().GetStatus(), COleDateTime::null);
    }
}

// A script's weighing carries a weight as the flock stores it, on Add and on a Parameters put:
// anything else is refused and nothing is stored. Other events take any text.
TEST_F(EventAutomationTest, AScriptsWeighingTakesOnlyAWeight) {
    // Comma decimals, exponents, surrounding spaces and zero are taken; negative, nan, inf, hex,
    // units, empty, overflowing and doubly dotted texts are refused.
    const struct {
        const char16_t* weight;
        bool taken;
    } cases[] = {{u"4.5", true},   {u"21,2", true}, {u"1.235e+05", true}, {u" 7 ", true}, {u"0", true},
                 {u"nan", false},  {u"inf", false}, {u"0x10", false},    {u"1e400", false}, {u"5kg", false},
                 {u"", false},     {u"-4.5", false}, {u"1e39", false},   {u"4.5.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WToUtf8(c.weight));
        const COleVariant parameters = Strings({c.weight, u"pen 3"});
        bool added = true;
        try {
            // The new event is adopted and released at the end of the statement; only the throw
            // matters here.
            CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(kDay.m_dt, EVENT_WEIGHED, parameters));
        } catch (const COleDispatchException& e) {
            added = false;
            EXPECT_EQ(e.m_scError, E_INVALIDARG);
            EXPECT_NE(e.m_strDescription.find(u"is not a number of 0 or more"), WString::npos);
        }
        EXPECT_EQ(added, c.taken);
        // Not a weighing: any text.
        CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(kDay.m_dt, 14, parameters));

        // event_'s parameters carry over from the previous case, so the snapshot is what a refusal
        // must leave in place.
        const std::vector<WString> before = event_->GetParameters();
        bool put = true;
        try {
            event_->SetParametersAuto(parameters);
        } catch (const COleDispatchException&) {
            put = false;
        }
        EXPECT_EQ(put, c.taken);
        EXPECT_EQ(event_->GetParameters(), (c.taken ? std::vector<WString>{c.weight, u"pen 3"} : before));
    }
}

TEST_F(EventAutomationTest, AutomationConstructor) {
    // An empty variant means no parameters.
    CRefPtr<CEvent> plain = CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(kDay.m_dt, 4, COleVariant()));
    EXPECT_TRUE(plain->GetParameters().empty());
    // Edited is the valid zero date, not the null date.
    EXPECT_EQ(plain->GetEdited(), COleDateTime(0.0));  // the valid zero date
    EXPECT_EQ(plain->GetDate(), kDay);

    CRefPtr<CEvent> texts =
        CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(kDay.m_dt, 4, Strings({u"1", u"2"})));
    EXPECT_EQ(texts->GetParameters(), (std::vector<WString>{u"1", u"2"}));

    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    COleVariant twoDims = COleVariant::FromSafeArray(SafeArrayCreate(VT_BSTR, 2, bounds), VT_BSTR);
    try {
        // Throws before returning, so there is nothing to adopt.
        CEvent::CreateForAutomation(kDay.m_dt, 4, twoDims);
        ADD_FAILURE();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, E_INVALIDARG);
    }
    try {
        CEvent::CreateForAutomation(kDay.m_dt, 4, COleVariant(LONG(3)));
        ADD_FAILURE();
    } catch (const COleException& e) {
        // A scalar that is not an array is refused with the type-mismatch code, not E_INVALIDARG.
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
}

TEST_F(EventAutomationTest, DualSlotsInTheirFixedOrder) {
    // IUnknown's three slots and IDispatch's four fill 0 to 6, so the event's own members start at
    // slot 7.
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Value), 7u);
    EXPECT_EQ(SlotIndexOf(&IEvent::put_Value), 8u);
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Date), 9u);
    EXPECT_EQ(SlotIndexOf(&IEvent::put_Date), 10u);
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Application), 11u);
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Parent), 12u);
    EXPECT_EQ(SlotIndexOf(&IEvent::get_Parameters), 13u);
    EXPECT_EQ(SlotIndexOf(&IEvent::put_Parameters), 14u);
    EXPECT_EQ(SlotIndexOf(&IEvent::Text), 15u);

    void* dual = nullptr;
    ASSERT_EQ(disp_.m_lpDispatch->QueryInterface(IID_IEvent, &dual), S_OK);

    BSTR name = nullptr;
    // get_Value hands the caller a BSTR to free.
    EXPECT_EQ(CallSlot(dual, 7, &name), S_OK);
    EXPECT_EQ(BstrToW(name), u"Weighed");
    SysFreeString(name);

    CComBSTR born(u"Born");
    EXPECT_EQ(CallSlot(dual, 8, static_cast<BSTR>(born)), S_OK);
    EXPECT_EQ(event_->GetCode(), EVENT_BORN);
    // Puts the code back so that Text later reads as a weighing.
    event_->SetCode(EVENT_WEIGHED);

    DATE date = 0;
    EXPECT_EQ(CallSlot(dual, 9, &date), S_OK);
    EXPECT_EQ(date, kDay.m_dt);
    const DATE later = COleDateTime(2004, 1, 1, 0, 0, 0).m_dt;
    EXPECT_EQ(CallSlot(dual, 10, later), S_OK);
    EXPECT_EQ(event_->GetDate().m_dt, later);

    IDispatch* app = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(CallSlot(dual, 11, &app), E_NOINTERFACE);  // no Application object in the tests
    // The failing call clears the out pointer that was preset to 1.
    EXPECT_EQ(app, nullptr);

    // The animal's own dual interface.
    ISheep* parent = nullptr;
    EXPECT_EQ(CallSlot(dual, 12, &parent), S_OK);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(reinterpret_cast<IDispatch*>(parent)), sheep_);
    CallSlot<ULONG>(parent, 2);  // Release

    VARIANT params;
    VariantInit(&params);
    EXPECT_EQ(CallSlot(dual, 13, &params), S_OK);
    EXPECT_EQ(ReadStrings(params), std::vector<WString>{u"10"});
    VariantClear(&params);

    COleVariant three = Strings({u"12", u"y", u"z"});
    EXPECT_EQ(CallSlot(dual, 14, static_cast<VARIANT>(three)), S_OK);
    EXPECT_EQ(event_->GetParameters(), (std::vector<WString>{u"12", u"y", u"z"}));
    // A failure comes back as the error's status code with error information for IEvent.
    EXPECT_EQ(CallSlot(dual, 14, static_cast<VARIANT>(COleVariant(u"x"))), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    // Collects the error object that the failing slot call set.
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    info->Release();

    // Slot 14 stored "12", so the parameters are put back to "10" to match the expected text.
    event_->SetParameters({u"10"});
    BSTR text = nullptr;
    EXPECT_EQ(CallSlot(dual, 15, static_cast<VARIANT>(COleVariant(SHORT(0), VT_BOOL)), &text), S_OK);
    EXPECT_EQ(BstrToW(text), u"Weighed 10.00 kg today");
    SysFreeString(text);

    static_cast<IUnknown*>(dual)->Release();
}

TEST_F(EventAutomationTest, ErrorInformationOnlyForTheEventInterface) {
    void* support = nullptr;
    ASSERT_EQ(disp_.m_lpDispatch->QueryInterface(IID_ISupportErrorInfo, &support), S_OK);
    auto* s = static_cast<ISupportErrorInfo*>(support);
    EXPECT_EQ(s->InterfaceSupportsErrorInfo(IID_IEvent), S_OK);
    // IEventDisp can be queried but does not claim error information, and neither does plain
    // IDispatch.
    EXPECT_EQ(s->InterfaceSupportsErrorInfo(IID_IEventDisp), S_FALSE);
    EXPECT_EQ(s->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    s->Release();
    void* disp = nullptr;
    EXPECT_EQ(disp_.m_lpDispatch->QueryInterface(IID_IEventDisp, &disp), S_OK);
    static_cast<IUnknown*>(disp)->Release();
}

// The error-information interface is made when asked for: it answers for the event's identity, holds
// the event while a client holds it (the animal may let go first), and gives back what it took.
TEST_F(EventAutomationTest, ErrorInformationHoldsItsEvent) {
    // Each ISupportErrorInfo pointer handed out holds one reference to the event, so two of them
    // add two.
    const uint32_t before = event_->GetRefCount();
    ISupportErrorInfo* first = nullptr;
    ISupportErrorInfo* second = nullptr;
    ASSERT_EQ(disp_.m_lpDispatch->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(first->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(event_->GetRefCount(), before + 2);
    void* identity = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity, event_->GetControllingUnknown());
    static_cast<IUnknown*>(identity)->Release();
    // AddRef and Release on the support interface return the event's own count.
    EXPECT_EQ(first->AddRef(), before + 3);
    EXPECT_EQ(first->Release(), before + 2);
    second->Release();
    // Only first is still held, so one reference above the start remains.
    EXPECT_EQ(event_->GetRefCount(), before + 1);

    disp_.ReleaseDispatch();
    sheep_->RemoveEventAt(0, true);  // the support interface now holds the event's last reference
    EXPECT_EQ(event_->GetRefCount(), 1u);
    EXPECT_EQ(first->InterfaceSupportsErrorInfo(IID_IEvent), S_OK);
    // Dropping the last reference brings the count to zero and frees the event.
    EXPECT_EQ(first->Release(), 0u);
}

TEST_F(EventAutomationTest, RemovedEventRefusesFurtherCalls) {
    void* dual = nullptr;
    ASSERT_EQ(disp_.m_lpDispatch->QueryInterface(IID_IEvent, &dual), S_OK);
    // The driver and the dual pointer still hold the removed event.
    sheep_->RemoveEventAt(0, true);
    BSTR name = nullptr;
    EXPECT_EQ(CallSlot(dual, 7, &name), RPC_E_DISCONNECTED);
    // The out BSTR stays null on a disconnected call.
    EXPECT_EQ(name, nullptr);
    EXPECT_THROW(disp_.Get(u"Value"), COleDispatchException);
    static_cast<IUnknown*>(dual)->Release();
}

// An animal the flock let go (deleted, its flock closed) while something still holds it: every
// member of its event objects answers disconnected, by name and by slot, whether the object still
// stands for one of its events or was taken out of them.
TEST_F(EventAutomationTest, EventsOfARemovedAnimalAnswerDisconnected) {
    // True only when the call throws with RPC_E_DISCONNECTED; a call that succeeds counts as a
    // failure.
    const auto disconnected = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const COleDispatchException& e) {
            return e.m_scError == RPC_E_DISCONNECTED;
        }
        return false;
    };
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "taken out of the events" : "among the events");
        auto sheep = MakeRef<CSheep>(u"B1", SEX_EWE, &doc_);
        sheep->AddEvent(new CEvent(kDay, EVENT_WEIGHED, u"10"), false);
        // The reference keeps the event alive after RemoveEventAt and after the animal lets go of
        // it.
        CRefPtr<CEvent> event = sheep->GetEventAt(0);
        if (apart) sheep->RemoveEventAt(0, false);
        // The animal is marked detached and loses its document, which is the state of an animal
        // the flock has let go.
        sheep->MarkDetached();
        sheep->SetDocument(nullptr);

        COleDispatchDriver disp;
        disp.AttachDispatch(event->GetIDispatch(true));
        for (const char16_t* member : {u"Value", u"Date", u"Application", u"Parent", u"Parameters"})
            EXPECT_TRUE(disconnected([&] { disp.Get(member); })) << WToUtf8(member);
        EXPECT_TRUE(disconnected([&] { disp.Call(u"Text", {}); }));
        EXPECT_TRUE(disconnected([&] { disp.Put(u"Value", COleVariant(u"Born")); }));
        EXPECT_TRUE(disconnected([&] { disp.Put(u"Date", COleVariant(kDay.m_dt, VT_DATE)); }));
        EXPECT_TRUE(disconnected([&] { disp.Put(u"Parameters", Strings({u"5"})); }));

        void* dual = nullptr;
        ASSERT_EQ(disp.m_lpDispatch->QueryInterface(IID_IEvent, &dual), S_OK);
        BSTR text = nullptr;
        DATE date = 0;
        IDispatch* app = nullptr;
        ISheep* parent = nullptr;
        VARIANT params;
        VariantInit(&params);
        CComBSTR born(u"Born");
        EXPECT_EQ(CallSlot(dual, 7, &text), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 8, static_cast<BSTR>(born)), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 9, &date), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 10, kDay.m_dt), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 11, &app), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 12, &parent), RPC_E_DISCONNECTED);
        // Out pointers stay null when the event answers disconnected.
        EXPECT_EQ(parent, nullptr);
        EXPECT_EQ(CallSlot(dual, 13, &params), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 14, static_cast<VARIANT>(Strings({u"5"}))), RPC_E_DISCONNECTED);
        EXPECT_EQ(CallSlot(dual, 15, static_cast<VARIANT>(COleVariant(SHORT(0), VT_BOOL)), &text),
                  RPC_E_DISCONNECTED);
        EXPECT_EQ(text, nullptr);
        static_cast<IUnknown*>(dual)->Release();
        // Nothing was written through it.
        EXPECT_EQ(event->GetCode(), EVENT_WEIGHED);
        EXPECT_EQ(event->GetParameters(), std::vector<WString>{u"10"});
    }
}

}  // namespace
