/*
 * Publishes the event codes defined by a breed's plug-in library as an automation tree: a
 * collection of codes, each code with a list of parameter properties, each property with a tag and
 * a data type. CEventCodes loads the library once and shares the handle with every CEventCode and
 * CEventCodeProperties, which call the library's exported functions by name whenever they need
 * names, type bits or parameter lists. Each child keeps a plain pointer to its parent, and each
 * parent's destructor calls ForgetParent on its children so objects still held by scripts stop
 * reaching a destroyed parent. Every class answers both through its dispatch map and through a
 * dual interface whose methods reject a null out-pointer and run the work inside Dual.
 */
#include "records/event_codes.h"

#include "abi/breed_abi.h"
#include "records/breeds.h"
#include "records/record_interfaces.h"

IMPLEMENT_DYNCREATE(CEventCodes, CCmdTarget)
IMPLEMENT_DYNAMIC(CEventCode, CCmdTarget)
IMPLEMENT_DYNCREATE(CEventCodeProperties, CCmdTarget)
IMPLEMENT_DYNAMIC(CEventCodeProperty, CCmdTarget)

namespace {

// The plug-in's name of a code; false when it cannot name it.
bool NameOfCode(const CBreedLibrary& library, uint32_t code, WString* name) {
    // An empty library or a missing CVLGetNamesFromIDs gives false; FetchPlugInText supplies the
    // buffer and its capacity to the plug-in and returns an empty optional when no text came back,
    // which also gives false.
    auto getName = library ? library->Get<PFN_CVLGetNamesFromIDs>("CVLGetNamesFromIDs") : nullptr;
    if (getName == nullptr) return false;
    auto text = FetchPlugInText(
        [&](char16_t* buffer, int32_t capacity) { return getName(static_cast<int32_t>(code), buffer, capacity); });
    if (!text) return false;
    *name = std::move(*text);
    return true;
}

// A template so each interface's own out-parameter type can be passed to the one untyped call.
template <class I>
HRESULT ApplicationDual(I** ppApplication) {
    return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication));
}

}  // namespace

// Walks the plug-in's event enumeration and pairs each name with the code CVLGetIDsFromNames gives
// it, keeping the plug-in's order and any repeated names. Without all three required functions the
// list is empty and the enumeration is never started.
std::vector<std::pair<WString, uint32_t>> EnumBreedEvents(const std::function<void*(const char*)>& getProc) {
    std::vector<std::pair<WString, uint32_t>> events;
    auto init = reinterpret_cast<PFN_CVLInitEnumEvents>(getProc("CVLInitEnumEvents"));
    auto next = reinterpret_cast<PFN_CVLEnumEvents>(getProc("CVLEnumEvents"));
    auto codeOf = reinterpret_cast<PFN_CVLGetIDsFromNames>(getProc("CVLGetIDsFromNames"));
    if (init == nullptr || next == nullptr || codeOf == nullptr) return events;  // nothing to list
    uint32_t handle = 0;
    init(&handle);
    // Names come back through a fixed 64-character buffer.
    char16_t buffer[64];
    for (;;) {
        // Cleared before each call so a call that writes nothing yields an empty name rather than
        // the previous one.
        buffer[0] = u'\0';
        // A zero result ends the list.
        if (next(&handle, 8, 1, buffer, 64) == 0) break;
        // Forces a terminator even when the plug-in fills every slot, so a name keeps at most 63
        // characters.
        buffer[63] = u'\0';
        WString name(buffer);
        const auto code = static_cast<uint32_t>(codeOf(name.c_str()));
        events.emplace_back(std::move(name), code);
    }
    // The end function is optional; when present it gets the same handle that init filled.
    if (auto end = reinterpret_cast<PFN_CVLEndEnumEvents>(getProc("CVLEndEnumEvents"))) end(handle);
    return events;
}

// ---- CEventCodes -------------------------------------------------------------------------------

CEventCodes::CEventCodes() = default;

// Without a breed, a library path, or a library that loads, the collection stays empty and has no
// library. On success the names are kept in m_names in plug-in order and each one gets a
// CEventCode sharing the library.
CEventCodes::CEventCodes(CComBreed* breed) : m_pBreed(breed) {
    std::string path;
    if (breed == nullptr || !GetBreedLibraryPath(breed->GetName(), &path)) return;
    auto library = std::make_shared<CModule>();
    if (!library->Load(path)) return;
    m_library = std::move(library);
    EnableAutomation();

    // The lookup reads m_library through this, and is used only during the loop below while that
    // library is held.
    const auto lookup = [this](const char* name) { return m_library->GetProc(name); };
    for (auto& [name, code] : EnumBreedEvents(lookup)) {
        m_names.push_back(name);
        // A repeated name replaces the earlier object; Count still counts both names.
        m_codes[name] = CRefPtr<CEventCode>::Adopt(new CEventCode(this, m_library, code));
    }
}

// Code objects can outlive the collection while scripts hold them; ForgetParent stops them from
// reaching it.
CEventCodes::~CEventCodes() {
    for (auto& [name, code] : m_codes) code->ForgetParent();
}

IDispatch* CEventCodes::GetParent() {
    return m_pBreed != nullptr ? m_pBreed->GetIDispatch(true) : nullptr;
}

IDispatch* CEventCodes::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

// Maps a name to its code object; a name not in m_codes throws E_OUTOFMEMORY as an OLE exception.
CEventCode* CEventCodes::Lookup(const WString& name) const {
    auto it = m_codes.find(name);
    if (it == m_codes.end()) AfxThrowOleException(E_OUTOFMEMORY);
    return it->second.Get();
}

// A number is taken as an event code, not a position: Item(5) asks the plug-in for the name of
// code 5 and then finds that name's object. A numeric string such as "5" is also code 5, while
// 40000 fails the VT_I2 conversion with an overflow that is thrown as is.
CEventCode* CEventCodes::ItemObject(const VARIANT& index) {
    const VARIANT& given = VariantDeref(index);
    COleVariant number;
    HRESULT hr = VariantChangeType(&number, &given, 0, VT_I2);
    if (FAILED(hr)) {
        // A name that is not a number: the code of that name.
        if (given.vt == VT_BSTR && hr == DISP_E_TYPEMISMATCH) {
            auto it = m_codes.find(BstrToW(given.bstrVal));
            if (it == m_codes.end())
                AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
            return it->second.Get();
        }
        AfxThrowOleException(hr);
    }
    WString name;
    // The 16-bit value is sign-extended before widening, so -1 becomes code 0xFFFFFFFF; a code the
    // plug-in cannot name gives the collection-bounds error.
    if (!NameOfCode(m_library, static_cast<uint32_t>(static_cast<int32_t>(number.iVal)), &name))
        AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
    return Lookup(name);
}

IDispatch* CEventCodes::Item(const VARIANT& index) {
    return ItemObject(index)->GetIDispatch(true);
}

// Enumeration runs over m_names by position, so names come in plug-in order and a repeated name
// appears once per occurrence, each time as the object stored last for it.
void CEventCodes::EnumItem(LONG index, VARIANT* pItem) {
    CEventCode* code = Lookup(m_names[static_cast<size_t>(index)]);
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = code->GetIDispatch(true);
}

BEGIN_DISPATCH_MAP(CEventCodes)
DispProperty<VT_I4, &CEventCodes::GetCount>(u"Count"),
    DispProperty<VT_DISPATCH, &CEventCodes::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CEventCodes::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CEventCodes::Item, VT_VARIANT>(u"Item"),
    DispProperty<VT_UNKNOWN, &CEventCodes::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM), DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEventCodes, CAutoCollection) INTERFACE_PART(IID_IEventCodesDisp, m_xDispatch)
            INTERFACE_PART(IID_IEventCodes, m_xEventCodes)
                INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                    HRESULT CEventCodes::XEventCodes::get__NewEnum(IUnknown** ppEnum) {
    // Each dual getter that returns an interface clears the out-pointer before the work, so a
    // failure inside Dual leaves null for the caller.
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    return Dual([&] { *ppEnum = This()->GetNewEnum(); });
}

HRESULT CEventCodes::XEventCodes::Item(VARIANT index, IEventCode** ppCode) {
    if (ppCode == nullptr) return E_POINTER;
    *ppCode = nullptr;
    // Uses the same ItemObject as the dispatch Item, so codes, names and errors match on both
    // paths.
    return Dual(
        [&] { *ppCode = CRecordInterface<IEventCode>(This()->ItemObject(index), IID_IEventCode).Detach(); });
}

HRESULT CEventCodes::XEventCodes::get_Application(IDispatch** ppApplication) {
    if (ppApplication == nullptr) return E_POINTER;
    *ppApplication = nullptr;
    // The lambda returns the HRESULT of the application call.
    return Dual([&] { return ApplicationDual(ppApplication); });
}

HRESULT CEventCodes::XEventCodes::get_Parent(IBreed** ppBreed) {
    if (ppBreed == nullptr) return E_POINTER;
    *ppBreed = nullptr;
    // m_pBreed is the breed given at construction.
    return Dual([&] { *ppBreed = CRecordInterface<IBreed>(This()->m_pBreed, IID_IBreed).Detach(); });
}

HRESULT CEventCodes::XEventCodes::get_Count(LONG* pCount) {
    if (pCount == nullptr) return E_POINTER;
    return Dual([&] { *pCount = This()->GetCount(); });
}

// ---- CEventCode --------------------------------------------------------------------------------

CEventCode::CEventCode(CEventCodes* parent, CBreedLibrary library, uint32_t code)
    : m_nCode(code), m_pParent(parent), m_library(std::move(library)) {
    EnableAutomation();
}

CEventCode::~CEventCode() {
    if (m_properties) m_properties->ForgetParent();
}

// The name is not stored; the plug-in is asked on each read, and an empty string comes back when
// it cannot name the code.
WString CEventCode::GetValue() {
    WString name;
    NameOfCode(m_library, m_nCode, &name);
    return name;
}

// Built on first request and kept, so the plug-in's parameter list is read once per code object,
// and the dispatch and dual paths return the same object.
CEventCodeProperties* CEventCode::GetPropertiesObject() {
    if (!m_properties)
        m_properties =
            CRefPtr<CEventCodeProperties>::Adopt(new CEventCodeProperties(this, m_library, m_nCode));
    return m_properties.Get();
}

IDispatch* CEventCode::GetEventCodeProperties() {
    return GetPropertiesObject()->GetIDispatch(true);
}

// Reads one bit of the plug-in's type value for this code: if CVLGetType returns 5 (binary 101),
// bits 0 and 2 give TRUE and bit 1 gives FALSE. No library or no CVLGetType gives FALSE for every
// bit.
BOOL CEventCode::TestTypeBit(unsigned bit) const {
    auto getType = m_library ? m_library->Get<PFN_CVLGetType>("CVLGetType") : nullptr;
    if (getType == nullptr) return FALSE;
    return (getType(static_cast<int32_t>(m_nCode)) >> bit) & 1u ? TRUE : FALSE;
}

BEGIN_DISPATCH_MAP(CEventCode)
DispProperty<VT_BSTR, &CEventCode::GetValue>(u"Value"),
    DispProperty<VT_DISPATCH, &CEventCode::GetEventCodeProperties>(u"EventCodeProperties"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEventCode, CCmdTarget) INTERFACE_PART(IID_IEventCodeDisp, m_xDispatch)
            INTERFACE_PART(IID_IEventCode, m_xEventCode)
                INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                    HRESULT CEventCode::XEventCode::get_Value(BSTR* pName) {
    if (pName == nullptr) return E_POINTER;
    *pName = nullptr;
    return Dual([&] { *pName = AllocBstrOrThrow(This()->GetValue()); });
}

HRESULT CEventCode::XEventCode::get_EventCodeProperties(IEventCodeProperties** ppProperties) {
    if (ppProperties == nullptr) return E_POINTER;
    *ppProperties = nullptr;
    return Dual([&] {
        *ppProperties =
            CRecordInterface<IEventCodeProperties>(This()->GetPropertiesObject(), IID_IEventCodeProperties)
                .Detach();
    });
}

HRESULT CEventCode::XEventCode::get_Application(IDispatch** ppApplication) {
    if (ppApplication == nullptr) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] { return ApplicationDual(ppApplication); });
}

HRESULT CEventCode::XEventCode::get_Parent(IEventCodes** ppCodes) {
    if (ppCodes == nullptr) return E_POINTER;
    *ppCodes = nullptr;
    return Dual(
        [&] { *ppCodes = CRecordInterface<IEventCodes>(This()->m_pParent, IID_IEventCodes).Detach(); });
}

// Shared by the five fixed getters below, which pass bits 0 to 4.
HRESULT CEventCode::XEventCode::TypeBit(unsigned bit, VARIANT_BOOL* pSet) {
    if (pSet == nullptr) return E_POINTER;
    return Dual([&] { *pSet = ToVariantBool(This()->TestTypeBit(bit)); });
}
HRESULT CEventCode::XEventCode::get_TypeBit0(VARIANT_BOOL* pSet) {
    return TypeBit(0, pSet);
}
HRESULT CEventCode::XEventCode::get_TypeBit1(VARIANT_BOOL* pSet) {
    return TypeBit(1, pSet);
}
HRESULT CEventCode::XEventCode::get_TypeBit2(VARIANT_BOOL* pSet) {
    return TypeBit(2, pSet);
}
HRESULT CEventCode::XEventCode::get_TypeBit3(VARIANT_BOOL* pSet) {
    return TypeBit(3, pSet);
}
HRESULT CEventCode::XEventCode::get_TypeBit4(VARIANT_BOOL* pSet) {
    return TypeBit(4, pSet);
}

// ---- CEventCodeProperties ----------------------------------------------------------------------

CEventCodeProperties::CEventCodeProperties() = default;

// Each parameter becomes one CEventCodeProperty with the tag and data type the plug-in reports;
// the list is fixed after construction.
CEventCodeProperties::CEventCodeProperties(CEventCode* parent, CBreedLibrary library, uint32_t code)
    : m_nCode(code), m_library(std::move(library)), m_pParent(parent) {
    EnableAutomation();
    // The all-ones code, an empty library or a missing CVLGetParameterCount leave the list empty.
    if (code == 0xFFFFFFFFu || !m_library) return;
    auto count = m_library->Get<PFN_CVLGetParameterCount>("CVLGetParameterCount");
    if (count == nullptr) return;
    const uint32_t n = count(static_cast<int32_t>(code));
    auto getTag = m_library->Get<PFN_CVLGetParameterTag>("CVLGetParameterTag");
    auto getType = m_library->Get<PFN_CVLGetParameterType>("CVLGetParameterType");
    // A plug-in that counts "any number" here has no list to give.
    if (n == 0xFFFFFFFFu) return;
    for (uint32_t i = 0; i < n; ++i) {
        WString tag;
        // A missing tag function or a tag the plug-in does not return gives an empty tag; a
        // missing type function gives type 0.
        if (getTag != nullptr)
            tag = FetchPlugInText([&](char16_t* buffer, int32_t capacity) {
                      return getTag(static_cast<int32_t>(code), static_cast<int32_t>(i), buffer, capacity);
                  }).value_or(WString());
        const int32_t type =
            getType != nullptr ? getType(static_cast<int32_t>(code), static_cast<int32_t>(i)) : 0;
        // Items are kept in parameter order, so position i in m_items is parameter i of the event.
        m_items.push_back(CRefPtr<CEventCodeProperty>::Adopt(new CEventCodeProperty(this, tag, type)));
    }
}

// Property objects may outlive this list while scripts hold them; ForgetParent stops them from
// reaching it.
CEventCodeProperties::~CEventCodeProperties() {
    for (auto& item : m_items) item->ForgetParent();
}

IDispatch* CEventCodeProperties::GetParent() {
    return m_pParent != nullptr ? m_pParent->GetIDispatch(true) : nullptr;
}

IDispatch* CEventCodeProperties::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

// GetItemIndex turns the VARIANT into a position in m_items; the dual Item below indexes the same
// way.
IDispatch* CEventCodeProperties::Item(const VARIANT& index) {
    return m_items[static_cast<size_t>(GetItemIndex(index))]->GetIDispatch(true);
}

// index is a position in m_items, in parameter order.
void CEventCodeProperties::EnumItem(LONG index, VARIANT* pItem) {
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = m_items[static_cast<size_t>(index)]->GetIDispatch(true);
}

BEGIN_DISPATCH_MAP(CEventCodeProperties)
DispProperty<VT_I4, &CEventCodeProperties::GetCount>(u"Count"),
    DispProperty<VT_DISPATCH, &CEventCodeProperties::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CEventCodeProperties::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CEventCodeProperties::Item, VT_VARIANT>(u"Item"),
    DispProperty<VT_UNKNOWN, &CEventCodeProperties::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEventCodeProperties, CAutoCollection)
            INTERFACE_PART(IID_IEventCodePropertiesDisp, m_xDispatch)
                INTERFACE_PART(IID_IEventCodeProperties, m_xEventCodeProperties)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                        HRESULT CEventCodeProperties::XEventCodeProperties::get__NewEnum(IUnknown** ppEnum) {
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    return Dual([&] { *ppEnum = This()->GetNewEnum(); });
}

HRESULT CEventCodeProperties::XEventCodeProperties::Item(VARIANT index, IEventCodeProperty** ppProperty) {
    if (ppProperty == nullptr) return E_POINTER;
    *ppProperty = nullptr;
    return Dual([&] {
        CEventCodeProperties* self = This();
        CEventCodeProperty* item = self->m_items[static_cast<size_t>(self->GetItemIndex(index))].Get();
        *ppProperty = CRecordInterface<IEventCodeProperty>(item, IID_IEventCodeProperty).Detach();
    });
}

HRESULT CEventCodeProperties::XEventCodeProperties::get_Application(IDispatch** ppApplication) {
    if (ppApplication == nullptr) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] { return ApplicationDual(ppApplication); });
}

HRESULT CEventCodeProperties::XEventCodeProperties::get_Parent(IEventCode** ppCode) {
    if (ppCode == nullptr) return E_POINTER;
    *ppCode = nullptr;
    return Dual([&] { *ppCode = CRecordInterface<IEventCode>(This()->m_pParent, IID_IEventCode).Detach(); });
}

HRESULT CEventCodeProperties::XEventCodeProperties::get_Count(LONG* pCount) {
    if (pCount == nullptr) return E_POINTER;
    return Dual([&] { *pCount = This()->GetCount(); });
}

// ---- CEventCodeProperty ------------------------------------------------------------------------

CEventCodeProperty::CEventCodeProperty(CEventCodeProperties* parent, WString tag, int32_t dataType)
    : m_pParent(parent), m_strTag(std::move(tag)), m_nDataType(dataType) {
    EnableAutomation();
}

CEventCodeProperty::~CEventCodeProperty() = default;

IDispatch* CEventCodeProperty::GetParent() {
    return m_pParent != nullptr ? m_pParent->GetIDispatch(true) : nullptr;
}

IDispatch* CEventCodeProperty::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

BEGIN_DISPATCH_MAP(CEventCodeProperty)
DispProperty<VT_BSTR, &CEventCodeProperty::GetValue>(u"Value"),
    DispProperty<VT_DISPATCH, &CEventCodeProperty::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CEventCodeProperty::GetApplication>(u"Application"),
    DispProperty<VT_I2, &CEventCodeProperty::GetDataTypeShort>(u"DataType"), DispDefValue(u"Value"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEventCodeProperty, CCmdTarget)
            INTERFACE_PART(IID_IEventCodePropertyDisp, m_xDispatch)
                INTERFACE_PART(IID_IEventCodeProperty, m_xEventCodeProperty)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                        HRESULT CEventCodeProperty::XEventCodeProperty::get_Value(BSTR* pTag) {
    if (pTag == nullptr) return E_POINTER;
    *pTag = nullptr;
    return Dual([&] { *pTag = AllocBstrOrThrow(This()->GetValue()); });
}

HRESULT CEventCodeProperty::XEventCodeProperty::get_Application(IDispatch** ppApplication) {
    if (ppApplication == nullptr) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] { return ApplicationDual(ppApplication); });
}

HRESULT CEventCodeProperty::XEventCodeProperty::get_Parent(IEventCodeProperties** ppProperties) {
    if (ppProperties == nullptr) return E_POINTER;
    *ppProperties = nullptr;
    return Dual([&] {
        *ppProperties =
            CRecordInterface<IEventCodeProperties>(This()->m_pParent, IID_IEventCodeProperties).Detach();
    });
}

// The dual getter returns GetDataType as a LONG, while the dispatch map publishes GetDataTypeShort
// as VT_I2.
HRESULT CEventCodeProperty::XEventCodeProperty::get_DataType(LONG* pType) {
    if (pType == nullptr) return E_POINTER;
    return Dual([&] { *pType = This()->GetDataType(); });
}
