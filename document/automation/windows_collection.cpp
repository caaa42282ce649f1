/*
 * Exposes the window layer's list as an automation collection in two forms: the dispatch members
 * named in the table and the dual IWindows interface. Both forms reach a window through GetWindow.
 * Indexes arrive as variants, are coerced to a 32-bit integer, and are turned from 1-based into
 * the list's 0-based positions. The enumerator walks the same list by 0-based position through
 * EnumCount and EnumItem. EnumClone builds a fresh collection over the same list and interface ID.
 */
#include "document/automation/windows_collection.h"

CWindows::CWindows(IOpenWindows* list, const IID& windowDualIid)
    : m_pList(list), m_windowDualIid(windowDualIid) {
    EnableAutomation();
}

CWindows::~CWindows() = default;

CCmdTarget* CWindows::GetWindow(const VARIANT& index) {
    COleVariant number;
    // VariantDeref lets a by-reference variant be read. A string such as "2" coerces to 2, and a
    // value that cannot coerce raises the coercion's OLE error.
    const HRESULT hr = VariantChangeType(&number, &VariantDeref(index), 0, VT_I4);
    if (FAILED(hr)) AfxThrowOleException(hr);
    if (number.lVal <= 0) AfxThrowInvalidArgException();
    // Index 3 checks position 2 against the collection's bounds before the list is asked. Zero and
    // negative indexes were refused just above, so the subtraction never goes below zero.
    CheckItemIndex(number.lVal - 1);
    CCmdTarget* window = m_pList->GetWindowAt(number.lVal - 1);
    // A position inside the count may still have no window, and that case is reported as
    // E_UNEXPECTED rather than as an empty result.
    if (!window) AfxThrowOleException(E_UNEXPECTED);
    return window;
}

LONG CWindows::GetCount() {
    return m_pList->GetWindowCount();
}

IDispatch* CWindows::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

IDispatch* CWindows::Item(const VARIANT& index) {
    // The dispatch form returns the window's IDispatch. The dual form below asks the window for
    // m_windowDualIid instead.
    return GetWindow(index)->GetIDispatch(true);
}

LONG CWindows::EnumCount() {
    return m_pList->GetWindowCount();
}

void CWindows::EnumItem(LONG index, VARIANT* pItem) {
    CCmdTarget* window = m_pList->GetWindowAt(index);
    // The enumerator's index is already 0-based, so no conversion or bounds check is applied here.
    if (!window) AfxThrowOleException(E_UNEXPECTED);
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = window->GetIDispatch(true);
}

CAutoCollection* CWindows::EnumClone() {
    // The clone keeps the same list pointer and reads it at each call, so it follows later changes
    // to the open windows rather than holding a snapshot.
    return new CWindows(m_pList, m_windowDualIid);
}

const CDispatchTable* CWindows::GetDispatchMap() const {
    static const CDispatchTable table{
        DispProperty<VT_I4, &CWindows::GetCount>(u"Count"),
        DispProperty<VT_DISPATCH, &CWindows::GetApplication>(u"Parent"),
        DispProperty<VT_DISPATCH, &CWindows::GetApplication>(u"Application"),
        DispMethod<VT_DISPATCH, &CWindows::Item, VT_VARIANT>(u"Item"),
        DispDefValue(u"Item"),
        DispProperty<VT_UNKNOWN, &CWindows::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    };
    return &table;
}

IUnknown* CWindows::GetInterface(REFIID iid) {
    if (iid == IID_IWindowsDisp) return &m_xDispatch;
    if (iid == IID_IWindows) return &m_xWindows;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CAutoCollection::GetInterface(iid);
}

HRESULT CWindows::XWindows::get_Application(IDispatch** ppApplication) {
    if (!ppApplication) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] { return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication)); });
}

HRESULT CWindows::XWindows::get_Parent(IUnknown** ppParent) {
    if (!ppParent) return E_POINTER;
    *ppParent = nullptr;
    return Dual([&] {
        // Parent returns the collection's own controlling unknown, AddRef'd for the caller, rather
        // than the application.
        IUnknown* self = This()->GetControllingUnknown();
        self->AddRef();
        *ppParent = self;
    });
}

HRESULT CWindows::XWindows::get_Count(LONG* pCount) {
    if (!pCount) return E_POINTER;
    return Dual([&] { *pCount = This()->GetCount(); });
}

HRESULT CWindows::XWindows::Item(VARIANT index, IDispatch** ppWindow) {
    if (!ppWindow) return E_POINTER;
    *ppWindow = nullptr;
    return Dual([&]() -> HRESULT {
        // The window is queried for the interface ID given at construction, so the caller receives
        // that dual interface with its own reference.
        return This()->GetWindow(index)->ExternalQueryInterface(This()->m_windowDualIid,
                                                               reinterpret_cast<void**>(ppWindow));
    });
}
