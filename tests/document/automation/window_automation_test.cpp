/*
 * Checks the window automation object, which presents a window's caption, geometry, visibility,
 * state, page setup and view through a dual IWindow interface and through dispatch names. A
 * CFakeWindow holds the values the object reads and writes, and can act as a tab that takes no
 * state but maximized. The fixture creates the object over that window and takes its dual
 * interface. Get reads LONG properties by slot, priming the out value with -12345 so a call that
 * writes nothing shows up, and keeps the result in last. TearDown detaches the view and then drops
 * the object's external reference.
 */
#include "document/automation/window_automation.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/core/page_setup.h"
#include "platform/automation/driver.h"
#include "platform/automation/slot_call.h"
#include "records/record_interfaces.h"
#include "support/scripted_host_fixture.h"

namespace {

// A window whose geometry a test sets: a tab (maximized, as the program's are) or a free window.
class CFakeWindow : public IAutomationWindow {
public:
    WString GetWindowText() override { return text; }
    void SetWindowText(const WString& t) override { text = t; }
    CWindowGeometry GetGeometry() override { return geometry; }
    bool SetGeometry(const CWindowGeometry& g) override {
        // A tab takes only a maximized geometry; anything else fails and leaves the stored
        // geometry unchanged.
        if (tab && g.state != WINDOW_STATE_MAXIMIZED) return false;
        geometry = g;
        return true;
    }
    bool IsVisible() override { return visible; }
    void Show(bool show) override { visible = show; }
    // Always 1, which Index reads back.
    LONG GetIndex() override { return 1; }
    void ActivateWindow() override { ++activations; }
    CPageSetup* GetPageSetup() override { return setup.Get(); }

    WString text;
    CWindowGeometry geometry;
    bool tab = false;
    bool visible = true;
    int activations = 0;
    // Each window owns its own page setup, which PageSetup hands out.
    CRefPtr<CPageSetup> setup = CRefPtr<CPageSetup>::Adopt(new CPageSetup);
};

class WindowAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // After the state and minimized-position fields come left 10, top 20, right 110 and bottom
        // 220, so width 100 and height 200.
        window.geometry = {WINDOW_STATE_NORMAL, false, 0, 0, 10, 20, 110, 220};
        object = new CWindowAutomation(&window);
        dual = object->GetWindowInterface();
    }
    void TearDown() override {
        object->DetachView();
        object->ExternalRelease();
    }
    LONG Get(size_t slot) {
        LONG value = -12345;
        // The HRESULT is kept so tests can check failures that leave value untouched.
        last = CallSlot(dual, slot, &value);
        return value;
    }

    CScopedScriptedHost host;
    CFakeWindow window;
    CWindowAutomation* object = nullptr;
    IWindow* dual = nullptr;
    HRESULT last = S_OK;
};

}  // namespace

TEST_F(WindowAutomationTest, SlotOrderIsFrozen) {
    EXPECT_TRUE(IsSlotSafeInterface<IWindow>());
    const std::pair<size_t, size_t> slots[] = {
        {SlotIndexOf(&IWindow::get_Application), 7}, {SlotIndexOf(&IWindow::get_Parent), 8},
        {SlotIndexOf(&IWindow::put_Caption), 9},     {SlotIndexOf(&IWindow::get_Caption), 10},
        {SlotIndexOf(&IWindow::put_Height), 11},     {SlotIndexOf(&IWindow::get_Height), 12},
        {SlotIndexOf(&IWindow::get_Index), 13},      {SlotIndexOf(&IWindow::put_Left), 14},
        {SlotIndexOf(&IWindow::get_Left), 15},       {SlotIndexOf(&IWindow::put_Top), 16},
        {SlotIndexOf(&IWindow::get_Top), 17},        {SlotIndexOf(&IWindow::put_Visible), 18},
        {SlotIndexOf(&IWindow::get_Visible), 19},    {SlotIndexOf(&IWindow::put_Width), 20},
        {SlotIndexOf(&IWindow::get_Width), 21},      {SlotIndexOf(&IWindow::put_WindowState), 22},
        {SlotIndexOf(&IWindow::get_WindowState), 23}, {SlotIndexOf(&IWindow::Activate), 24},
        {SlotIndexOf(&IWindow::get_PageSetup), 25},  {SlotIndexOf(&IWindow::Reserved), 26},
        {SlotIndexOf(&IWindow::get_View), 27},
    };
    // Each pair holds the actual slot, then the expected one.
    for (const auto& [actual, expected] : slots) EXPECT_EQ(actual, expected);
}

TEST_F(WindowAutomationTest, EverySlotThroughTheRawTable) {
    CComBSTR caption(u"Ewes 2026");
    EXPECT_EQ(CallSlot(dual, 9, static_cast<BSTR>(caption)), S_OK);
    BSTR read = nullptr;
    ASSERT_EQ(CallSlot(dual, 10, &read), S_OK);
    EXPECT_EQ(BstrToW(read), u"Ewes 2026");
    SysFreeString(read);

    EXPECT_EQ(CallSlot(dual, 11, LONG(50)), S_OK);
    EXPECT_EQ(Get(12), 50);
    EXPECT_EQ(Get(13), 1);
    EXPECT_EQ(CallSlot(dual, 14, LONG(5)), S_OK);
    EXPECT_EQ(Get(15), 5);
    EXPECT_EQ(window.geometry.right, 110);  // the right edge stays
    EXPECT_EQ(CallSlot(dual, 16, LONG(7)), S_OK);
    EXPECT_EQ(Get(17), 7);
    EXPECT_EQ(CallSlot(dual, 20, LONG(300)), S_OK);
    EXPECT_EQ(Get(21), 300);

    // False hides the window; Visible then reads 0, and after VARIANT_TRUE it reads 1, not
    // VARIANT_TRUE's -1.
    EXPECT_EQ(CallSlot(dual, 18, VARIANT_BOOL(0)), S_OK);
    // Starts at 5 so the test sees the read overwrite it.
    VARIANT_BOOL visible = 5;
    EXPECT_EQ(CallSlot(dual, 19, &visible), S_OK);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(CallSlot(dual, 18, VARIANT_TRUE), S_OK);
    EXPECT_EQ(CallSlot(dual, 19, &visible), S_OK);
    EXPECT_EQ(visible, 1);

    // State 2 is maximized, as Get(23) reads it back.
    EXPECT_EQ(CallSlot(dual, 22, LONG(2)), S_OK);
    EXPECT_EQ(Get(23), 2);
    EXPECT_EQ(CallSlot(dual, 24), S_OK);
    EXPECT_EQ(window.activations, 1);

    IDispatch* setup = nullptr;
    // Slot 25 gives the same interface pointer that the window's page setup answers for
    // IPageSetup.
    ASSERT_EQ(CallSlot(dual, 25, &setup), S_OK);
    EXPECT_EQ(static_cast<void*>(setup), static_cast<void*>(QueryInterfaceAs<IPageSetup>(
                                             window.setup->GetControllingUnknown(), IID_IPageSetup)));
    setup->Release();
    setup->Release();  // the comparison's own reference

    VARIANT a{}, b{}, c{};
    // Slot 26 is Reserved and answers E_NOTIMPL whatever its three variants hold.
    EXPECT_EQ(CallSlot(dual, 26, static_cast<const VARIANT&>(a), static_cast<const VARIANT&>(b),
                       static_cast<const VARIANT&>(c)),
              E_NOTIMPL);

    // No application registered: Application and Parent say so rather than hand out nothing.
    IDispatch* app = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(CallSlot(dual, 7, &app), E_NOINTERFACE);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(CallSlot(dual, 8, &app), E_NOINTERFACE);
}

TEST_F(WindowAutomationTest, ViewGoesThroughTheCallersReference) {
    IDispatch* target = nullptr;
    VARIANT byRef{};
    byRef.vt = VARTYPE(VT_DISPATCH | VT_BYREF);
    byRef.ppdispVal = &target;
    // View writes the object's dispatch through the caller's by-reference variant and keeps the
    // variant's type.
    ASSERT_EQ(CallSlot(dual, 27, &byRef), S_OK);
    EXPECT_EQ(byRef.vt, VARTYPE(VT_DISPATCH | VT_BYREF));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(target), object);
    target->Release();

    // A variant that holds no reference is refused, with error information for the interface.
    VARIANT plain{};
    plain.vt = VT_I4;
    // A plain VT_I4 is refused and left as it was.
    EXPECT_EQ(CallSlot(dual, 27, &plain), E_INVALIDARG);
    EXPECT_EQ(plain.vt, VT_I4);
    ISupportErrorInfo* support = QueryInterfaceAs<ISupportErrorInfo>(dual, IID_ISupportErrorInfo);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IWindow), S_OK);
    // Error information covers IWindow and ISheepView, but not IPageSetup.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISheepView), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPageSetup), S_FALSE);
    support->Release();
    IErrorInfo* info = nullptr;
    // The refusal left error information on the thread.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    info->Release();
}

// A tab answers as a maximized window: the normal-state members fail, and none writes nothing.
TEST_F(WindowAutomationTest, ATabAnswersAsAMaximizedWindow) {
    window.tab = true;
    window.geometry.state = WINDOW_STATE_MAXIMIZED;
    EXPECT_EQ(Get(23), 2);
    // Left, Top and Width reads fail with E_FAIL and write nothing.
    for (size_t slot : {15u, 17u, 21u}) {
        EXPECT_EQ(Get(slot), -12345) << slot;
        EXPECT_EQ(last, E_FAIL) << slot;
    }
    EXPECT_EQ(CallSlot(dual, 16, LONG(3)), E_FAIL);
    EXPECT_EQ(CallSlot(dual, 20, LONG(3)), E_FAIL);
    // Left on a maximized window leaves the placement as it was.
    EXPECT_EQ(CallSlot(dual, 14, LONG(3)), S_OK);
    EXPECT_EQ(window.geometry.left, 10);
    // Height, unlike the others, still reads the stored 200.
    EXPECT_EQ(Get(12), 200);
    // A tab cannot be restored or minimized; maximizing it again is nothing new.
    EXPECT_EQ(CallSlot(dual, 22, LONG(1)), E_FAIL);
    EXPECT_EQ(CallSlot(dual, 22, LONG(3)), E_FAIL);
    EXPECT_EQ(CallSlot(dual, 22, LONG(2)), S_OK);
    // 9 is accepted as well, and the state still reads 2.
    EXPECT_EQ(CallSlot(dual, 22, LONG(9)), S_OK);
    EXPECT_EQ(Get(23), 2);
}

TEST_F(WindowAutomationTest, LeftOfAMinimizedWindowIsItsMinimizedPosition) {
    window.geometry.state = WINDOW_STATE_MINIMIZED;
    // With no minimized position set, Left fails.
    EXPECT_EQ(Get(15), -12345);
    EXPECT_EQ(last, E_FAIL);
    window.geometry.minPositionSet = true;
    window.geometry.minX = 40;
    // Once set, Left reads minX; writing moves minX only and leaves the restored left at 10.
    EXPECT_EQ(Get(15), 40);
    EXPECT_EQ(CallSlot(dual, 14, LONG(60)), S_OK);
    EXPECT_EQ(window.geometry.minX, 60);
    EXPECT_EQ(window.geometry.left, 10);
    // 3 reads back as minimized.
    EXPECT_EQ(Get(23), 3);
}

TEST_F(WindowAutomationTest, AGoneWindowRefusesEveryCall) {
    // The added reference keeps the object alive after DetachView, so calls reach a detached
    // object.
    object->ExternalAddRef();  // a client's reference
    object->DetachView();
    EXPECT_EQ(Get(12), -12345);
    // Reads and Activate fail, and the window is never activated.
    EXPECT_NE(last, S_OK);
    EXPECT_NE(CallSlot(dual, 24), S_OK);
    EXPECT_EQ(window.activations, 0);
    object->ExternalRelease();
}

// A script knows the members by name only: each one by name does what its slot does.
TEST_F(WindowAutomationTest, EveryMemberAnswersByName) {
    COleDispatchDriver script;
    script.AttachDispatch(object->GetIDispatch(true));
    // Runs a scripted call and gives the SCODE of the dispatch exception it throws, or S_OK.
    const auto refusal = [&](const std::function<void()>& call) -> SCODE {
        try {
            call();
        } catch (const COleDispatchException& e) {
            return e.m_scError;
        }
        return S_OK;
    };

    script.Put(u"Caption", COleVariant(u"Flock"));
    EXPECT_EQ(window.text, u"Flock");
    EXPECT_EQ(BstrToW(script.Get(u"Caption").bstrVal), u"Flock");
    script.Put(u"Width", COleVariant(LONG(300)));
    EXPECT_EQ(script.Get(u"Width").lVal, 300);
    script.Put(u"Top", COleVariant(LONG(5)));
    script.Put(u"Left", COleVariant(LONG(7)));
    script.Put(u"Height", COleVariant(LONG(50)));
    EXPECT_EQ(window.geometry.top, 5);
    EXPECT_EQ(window.geometry.left, 7);
    EXPECT_EQ(script.Get(u"Height").lVal, 50);
    EXPECT_EQ(script.Get(u"Index").lVal, 1);
    // Visible takes a VT_BOOL variant; 0 hides.
    script.Put(u"Visible", COleVariant(SHORT(0), VT_BOOL));
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(script.Get(u"Visible").boolVal, VARIANT_FALSE);
    script.Call(u"Activate");
    EXPECT_EQ(window.activations, 1);
    COleVariant setup = script.Get(u"PageSetup");
    ASSERT_EQ(setup.vt, VT_DISPATCH);
    EXPECT_EQ(CCmdTarget::FromIDispatch(setup.pdispVal), window.setup.Get());
    COleVariant view = script.Get(u"View");
    ASSERT_EQ(view.vt, VT_DISPATCH);
    EXPECT_EQ(CCmdTarget::FromIDispatch(view.pdispVal), object);

    // A maximized window: state 2 reads back 2, and its geometry is refused.
    const LONG width = window.geometry.right - window.geometry.left;
    script.Put(u"WindowState", COleVariant(LONG(WINDOW_STATE_MAXIMIZED)));
    EXPECT_EQ(script.Get(u"WindowState").lVal, WINDOW_STATE_MAXIMIZED);
    EXPECT_EQ(refusal([&] { script.Get(u"Top"); }), E_FAIL);
    EXPECT_EQ(refusal([&] { script.Put(u"Width", COleVariant(LONG(9))); }), E_FAIL);
    EXPECT_EQ(window.geometry.right - window.geometry.left, width);

    object->DetachView();
    // After DetachView even Caption fails, with RPC_E_DISCONNECTED.
    EXPECT_EQ(refusal([&] { script.Get(u"Caption"); }), RPC_E_DISCONNECTED);
}
