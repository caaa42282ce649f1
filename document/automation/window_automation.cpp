/*
 * Exposes a document window to automation as a Window object, by name through the dispatch table
 * and by slot through the nested IWindow dual. Every member reaches the window through Window(),
 * which refuses calls once DetachView has cleared the pointer. Geometry properties read the
 * window's CWindowGeometry, change one field and write the whole record back through
 * ApplyGeometry. Top and Width need the normal state, Left also takes a minimized window's set
 * position, and Height works in any state.
 */
#include "document/automation/window_automation.h"

#include "document/core/page_setup.h"

namespace {

// Messages thrown with E_FAIL or E_INVALIDARG by the geometry and View members.
const char16_t kNotNormal[] = u"The window is not in its normal state.";
const char16_t kStateRefused[] = u"The window cannot take that state.";
const char16_t kNotReference[] = u"View needs a variant that refers to an object.";

template <class T>
void CheckOut(T* p) {
    // Used by the dual getters on their out pointer before writing to it.
    if (p == nullptr) AfxThrowOleException(E_POINTER);
}

}  // namespace

CWindowAutomation::CWindowAutomation(IAutomationWindow* window) : m_pWindow(window) {
    EnableAutomation();
}

CWindowAutomation::~CWindowAutomation() = default;

void CWindowAutomation::DetachView() {
    m_pWindow = nullptr;
    // Clearing the pointer first makes Window() call ThrowIfDetached for every later request.
    MarkDetached();
}

IUnknown* CWindowAutomation::GetInterface(REFIID iid) {
    // IWindow is the slot-based dual interface.
    if (iid == IID_IWindow) return &m_xWindow;
    // The view's dispatch interface is the object's IDispatch.
    if (iid == IID_ISheepView) return &m_xDispatch;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CCmdTarget::GetInterface(iid);
}

IAutomationWindow& CWindowAutomation::Window() const {
    // Every member passes through here, so after DetachView each call is refused at this point.
    if (!m_pWindow) ThrowIfDetached();
    return *m_pWindow;
}

CWindowGeometry CWindowAutomation::NormalGeometry() const {
    CWindowGeometry geometry = Window().GetGeometry();
    // Minimized and maximized windows throw here, so Top and Width can be read and set only in the
    // normal state.
    if (geometry.state != WINDOW_STATE_NORMAL) AfxThrowOleDispatchExceptionSc(E_FAIL, kNotNormal);
    return geometry;
}

void CWindowAutomation::ApplyGeometry(const CWindowGeometry& geometry) {
    // SetGeometry reports whether the window accepted the record; a refusal becomes an E_FAIL
    // dispatch error.
    if (!Window().SetGeometry(geometry)) AfxThrowOleDispatchExceptionSc(E_FAIL, kStateRefused);
}

// ---- members ------------------------------------------------------------------------------------

IDispatch* CWindowAutomation::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

WString CWindowAutomation::GetCaption() {
    return Window().GetWindowText();
}

void CWindowAutomation::SetCaption(const WString& caption) {
    Window().SetWindowText(caption);
}

LONG CWindowAutomation::GetHeight() {
    const CWindowGeometry geometry = Window().GetGeometry();
    // Works in any state: with top 10 and bottom 310, the height is 300.
    return geometry.bottom - geometry.top;
}

void CWindowAutomation::SetHeight(LONG height) {
    CWindowGeometry geometry = Window().GetGeometry();
    // The top stays put and the bottom moves: height 200 with top 10 gives bottom 210.
    geometry.bottom = geometry.top + height;
    ApplyGeometry(geometry);
}

LONG CWindowAutomation::GetIndex() {
    return Window().GetIndex();
}

LONG CWindowAutomation::GetLeft() {
    const CWindowGeometry geometry = Window().GetGeometry();
    // A minimized window reports its minimized x position only when one has been set; any other
    // state throws.
    if (geometry.state == WINDOW_STATE_NORMAL) return geometry.left;
    if (geometry.state == WINDOW_STATE_MINIMIZED && geometry.minPositionSet) return geometry.minX;
    AfxThrowOleDispatchExceptionSc(E_FAIL, kNotNormal);
}

void CWindowAutomation::SetLeft(LONG left) {
    CWindowGeometry geometry = Window().GetGeometry();
    // In a state that matches neither branch, the value is dropped and the unchanged geometry is
    // still applied.
    if (geometry.state == WINDOW_STATE_NORMAL)
        geometry.left = left;
    else if (geometry.state == WINDOW_STATE_MINIMIZED && geometry.minPositionSet)
        geometry.minX = left;
    ApplyGeometry(geometry);
}

LONG CWindowAutomation::GetTop() {
    return NormalGeometry().top;
}

void CWindowAutomation::SetTop(LONG top) {
    CWindowGeometry geometry = NormalGeometry();
    geometry.top = top;
    ApplyGeometry(geometry);
}

BOOL CWindowAutomation::GetVisible() {
    return Window().IsVisible();
}

void CWindowAutomation::SetVisible(VARIANT_BOOL visible) {
    Window().Show(visible != 0);
}

LONG CWindowAutomation::GetWidth() {
    const CWindowGeometry geometry = NormalGeometry();
    return geometry.right - geometry.left;
}

void CWindowAutomation::SetWidth(LONG width) {
    CWindowGeometry geometry = NormalGeometry();
    // Keeps the left edge and moves the right: width 400 with left 50 gives right 450.
    geometry.right = geometry.left + width;
    ApplyGeometry(geometry);
}

LONG CWindowAutomation::GetWindowState() {
    const LONG state = Window().GetGeometry().state;
    // Any state other than maximized or minimized is reported as normal.
    return state == WINDOW_STATE_MAXIMIZED || state == WINDOW_STATE_MINIMIZED ? state : WINDOW_STATE_NORMAL;
}

void CWindowAutomation::SetWindowState(LONG state) {
    CWindowGeometry geometry = Window().GetGeometry();
    // A value outside the range from WINDOW_STATE_NORMAL to WINDOW_STATE_MINIMIZED is ignored, and
    // the current geometry is applied again.
    if (state >= WINDOW_STATE_NORMAL && state <= WINDOW_STATE_MINIMIZED) geometry.state = state;
    ApplyGeometry(geometry);
}

void CWindowAutomation::Activate() {
    Window().ActivateWindow();
}

CPageSetup& CWindowAutomation::PageSetup() {
    // A window without a page setup throws instead of handing out null.
    CPageSetup* setup = Window().GetPageSetup();
    if (!setup) AfxThrowOleDispatchExceptionSc(E_FAIL, u"The window has no page setup.");
    return *setup;
}

IDispatch* CWindowAutomation::GetPageSetup() {
    IDispatch* setup = nullptr;
    // The query supplies the caller's reference.
    const HRESULT hr = PageSetup().ExternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&setup));
    if (FAILED(hr)) AfxThrowOleException(hr);
    return setup;
}

IDispatch* CWindowAutomation::GetView() {
    // Called only for its detached check; the view is this object itself, returned with a
    // reference.
    Window();
    return GetIDispatch(true);
}

const CDispatchTable* CWindowAutomation::GetDispatchMap() const {
    using W = CWindowAutomation;
    // Application and Parent share one getter; Index, PageSetup and View have only getters.
    static const CDispatchTable table{
        DispProperty<VT_DISPATCH, &W::GetApplication>(u"Application"),
        DispProperty<VT_DISPATCH, &W::GetApplication>(u"Parent"),
        DispProperty<VT_BSTR, &W::GetCaption, &W::SetCaption>(u"Caption"),
        DispProperty<VT_I4, &W::GetHeight, &W::SetHeight>(u"Height"),
        DispProperty<VT_I4, &W::GetIndex>(u"Index"),
        DispProperty<VT_I4, &W::GetLeft, &W::SetLeft>(u"Left"),
        DispProperty<VT_I4, &W::GetTop, &W::SetTop>(u"Top"),
        DispProperty<VT_BOOL, &W::GetVisible, &W::SetVisible>(u"Visible"),
        DispProperty<VT_I4, &W::GetWidth, &W::SetWidth>(u"Width"),
        DispProperty<VT_I4, &W::GetWindowState, &W::SetWindowState>(u"WindowState"),
        DispMethod<VT_EMPTY, &W::Activate>(u"Activate"),
        DispProperty<VT_DISPATCH, &W::GetPageSetup>(u"PageSetup"),
        DispProperty<VT_DISPATCH, &W::GetView>(u"View"),
    };
    return &table;
}

// ---- IWindow ------------------------------------------------------------------------------------

HRESULT CWindowAutomation::XWindow::get_Application(IDispatch** ppApplication) {
    return Dual([&]() -> HRESULT {
        CheckOut(ppApplication);
        // Gives the application's dual interface; get_Parent forwards here.
        return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication));
    });
}

HRESULT CWindowAutomation::XWindow::get_Parent(IDispatch** ppParent) {
    return get_Application(ppParent);
}

HRESULT CWindowAutomation::XWindow::put_Caption(BSTR caption) {
    return Dual([&] { This()->SetCaption(BstrToW(caption)); });
}

HRESULT CWindowAutomation::XWindow::get_Caption(BSTR* pCaption) {
    return Dual([&] {
        CheckOut(pCaption);
        *pCaption = AllocBstrOrThrow(This()->GetCaption());
    });
}

HRESULT CWindowAutomation::XWindow::put_Height(LONG height) {
    return Dual([&] { This()->SetHeight(height); });
}

HRESULT CWindowAutomation::XWindow::get_Height(LONG* pHeight) {
    return Dual([&] {
        CheckOut(pHeight);
        *pHeight = This()->GetHeight();
    });
}

HRESULT CWindowAutomation::XWindow::get_Index(LONG* pIndex) {
    return Dual([&] {
        CheckOut(pIndex);
        *pIndex = This()->GetIndex();
    });
}

HRESULT CWindowAutomation::XWindow::put_Left(LONG left) {
    return Dual([&] { This()->SetLeft(left); });
}

HRESULT CWindowAutomation::XWindow::get_Left(LONG* pLeft) {
    return Dual([&] {
        CheckOut(pLeft);
        *pLeft = This()->GetLeft();
    });
}

HRESULT CWindowAutomation::XWindow::put_Top(LONG top) {
    return Dual([&] { This()->SetTop(top); });
}

HRESULT CWindowAutomation::XWindow::get_Top(LONG* pTop) {
    return Dual([&] {
        CheckOut(pTop);
        *pTop = This()->GetTop();
    });
}

HRESULT CWindowAutomation::XWindow::put_Visible(VARIANT_BOOL visible) {
    // Any nonzero value shows the window.
    return Dual([&] { This()->SetVisible(visible); });
}

HRESULT CWindowAutomation::XWindow::get_Visible(VARIANT_BOOL* pVisible) {
    return Dual([&] {
        CheckOut(pVisible);
        *pVisible = This()->GetVisible() ? 1 : 0;
    });
}

HRESULT CWindowAutomation::XWindow::put_Width(LONG width) {
    return Dual([&] { This()->SetWidth(width); });
}

HRESULT CWindowAutomation::XWindow::get_Width(LONG* pWidth) {
    return Dual([&] {
        CheckOut(pWidth);
        *pWidth = This()->GetWidth();
    });
}

HRESULT CWindowAutomation::XWindow::put_WindowState(LONG state) {
    return Dual([&] { This()->SetWindowState(state); });
}

HRESULT CWindowAutomation::XWindow::get_WindowState(LONG* pState) {
    return Dual([&] {
        CheckOut(pState);
        *pState = This()->GetWindowState();
    });
}

HRESULT CWindowAutomation::XWindow::Activate() {
    return Dual([&] { This()->Activate(); });
}

HRESULT CWindowAutomation::XWindow::get_PageSetup(IDispatch** ppPageSetup) {
    return Dual([&]() -> HRESULT {
        CheckOut(ppPageSetup);
        *ppPageSetup = nullptr;
        // The out pointer is cleared first and then filled by a query for IID_IPageSetup, not for
        // plain IDispatch as the dispatch PageSetup does.
        return This()->PageSetup().ExternalQueryInterface(IID_IPageSetup, reinterpret_cast<void**>(ppPageSetup));
    });
}

HRESULT CWindowAutomation::XWindow::Reserved(VARIANT, VARIANT, VARIANT) {
    // Returns E_NOTIMPL whatever its arguments.
    return Dual([]() -> HRESULT { return E_NOTIMPL; });
}

HRESULT CWindowAutomation::XWindow::get_View(VARIANT* pView) {
    return Dual([&] {
        CheckOut(pView);
        // The caller's variant names where the interface goes.
        if (!(pView->vt & VT_BYREF) || pView->ppdispVal == nullptr)
            AfxThrowOleDispatchExceptionSc(E_INVALIDARG, kNotReference);
        // The variant must be by-reference with a slot to write into; the view's dispatch
        // interface, with a reference for the caller, goes into that slot.
        IDispatch* view = nullptr;
        const HRESULT hr = This()->ExternalQueryInterface(IID_ISheepView, reinterpret_cast<void**>(&view));
        if (FAILED(hr)) AfxThrowOleException(hr);
        // The slot's previous object is released only after the new one is stored, and the variant
        // is retyped as a by-reference dispatch.
        IDispatch* previous = *pView->ppdispVal;
        pView->vt = VARTYPE(VT_DISPATCH | VT_BYREF);
        *pView->ppdispVal = view;
        if (previous) previous->Release();
    });
}

// ---- ISupportErrorInfo --------------------------------------------------------------------------

HRESULT CWindowAutomation::XSupportErrorInfo::QueryInterface(REFIID riid, void** ppv) {
    // All three IUnknown calls go to the owner, so this interface shares the object's identity and
    // reference count.
    return m_pOwner->ExternalQueryInterface(riid, ppv);
}

ULONG CWindowAutomation::XSupportErrorInfo::AddRef() {
    return m_pOwner->ExternalAddRef();
}

ULONG CWindowAutomation::XSupportErrorInfo::Release() {
    return m_pOwner->ExternalRelease();
}

HRESULT CWindowAutomation::XSupportErrorInfo::InterfaceSupportsErrorInfo(REFIID riid) {
    // Error info is claimed for the dual IWindow and the view's dispatch IID; any other IID gets
    // S_FALSE.
    return riid == IID_IWindow || riid == IID_ISheepView ? S_OK : S_FALSE;
}
