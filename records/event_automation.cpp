// The event as an automation object: dispatch members by name and the dual interface by slot.
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/sheep.h"
#include "records/value_rules.h"

namespace {
constexpr unsigned IDS_INVALID_ARGUMENT = 106;
}

// Maps the automation names to the getters, setters and Text; DispDefValue makes Value the default
// member, so reading the event object itself reads Value. Text takes a VARIANT so its argument can
// be left out.
BEGIN_DISPATCH_MAP(CEvent)
DispProperty<VT_DATE, &CEvent::GetDateAuto, &CEvent::SetDateAuto>(u"Date"),
    DispProperty<VT_DISPATCH, &CEvent::GetApplication>(u"Application"),
    DispProperty<VT_DISPATCH, &CEvent::GetParent>(u"Parent"),
    DispProperty<VT_BSTR, &CEvent::GetValue, &CEvent::SetValue>(u"Value"),
    DispProperty<VT_VARIANT, &CEvent::GetParametersAuto, &CEvent::SetParametersAuto>(u"Parameters"),
    DispMethod<VT_BSTR, &CEvent::TextAuto, VT_VARIANT>(u"Text"), DispDefValue(u"Value"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEvent, CXMLObject) INTERFACE_PART(IID_IEventDisp, m_xDispatch)
            INTERFACE_PART(IID_IEvent, m_xEvent) INTERFACE_SUPPORT_ERROR_INFO_TEAR_OFF(IID_IEvent)
                END_INTERFACE_MAP()

namespace {

// A script's weighing carries a weight as the flock stores it, or is refused with nothing stored.
void ThrowUnlessWeight(uint32_t code, const std::vector<WString>& parameters) {
    // Only weighing events with at least one parameter are checked, and only the first parameter
    // is the weight; any other code or an empty list passes.
    if (code != EVENT_WEIGHED || parameters.empty()) return;
    const WString& weight = parameters[0];
    if (!IsStorableWeight(weight)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, RefusalMessage(WeightRefusal(weight)));
}

}  // namespace

// Every check runs before the event is allocated, so a refused call leaves nothing to free; the
// caller takes the returned object, as AddEvent does by adopting it. A VT_EMPTY argument, after
// unwrapping a by-reference VARIANT, means no parameters.
CEvent* CEvent::CreateForAutomation(DATE date, uint32_t code, const VARIANT& parameters) {
    std::vector<WString> texts;
    const VARIANT& v = VariantDeref(parameters);
    if (v.vt != VT_EMPTY) {
        switch (ReadStringArray(v, texts)) {
            case StringArrayCheck::Ok:
                break;
            case StringArrayCheck::NotOneDimension:
                // AfxThrowOleException does not return, so these cases need no break; a
                // not-one-dimension result gives E_INVALIDARG and every other failed read gives
                // DISP_E_TYPEMISMATCH.
                AfxThrowOleException(E_INVALIDARG);
            default:
                AfxThrowOleException(DISP_E_TYPEMISMATCH);
        }
    }
    // The count is checked after the whole array has been read, so kMaxEventParameters + 1 strings
    // are refused with a message built from that count.
    if (texts.size() > kMaxEventParameters)
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, RefusalMessage(ParameterCountRefusal(texts.size())));
    ThrowUnlessWeight(code, texts);
    CEvent* event = new CEvent(COleDateTime(date), code);
    event->m_value.SetParameters(texts);
    event->m_value.SetEdited(COleDateTime());  // the valid zero date
    return event;
}

// Like each setter here, it refuses a detached event first and then stamps the edit time with the
// current time, unlike the zero date CreateForAutomation stores.
void CEvent::SetDateAuto(DATE date) {
    ThrowIfOwnerGone();
    Value().SetDate(COleDateTime(date));
    Value().SetEdited(COleDateTime::GetCurrentTime());
}

IDispatch* CEvent::GetApplication() {
    ThrowIfOwnerGone();
    return AfxOleGetApplicationDispatch();
}

IDispatch* CEvent::GetParent() {
    ThrowIfOwnerGone();
    return m_pOwner ? m_pOwner->GetIDispatch(true) : nullptr;
}

void CEvent::SetValue(const WString& name) {
    ThrowIfOwnerGone();
    // The plug-in is asked before the event is reached: it may change the animal's events.
    const uint32_t code = GetEventCodeFromPlugIn(GetDocument(), name);
    Value().SetCode(code);
    Value().SetEdited(COleDateTime::GetCurrentTime());
}

COleVariant CEvent::GetParametersAuto() const {
    ThrowIfOwnerGone();
    // A null array from the conversion is reported as E_OUTOFMEMORY; otherwise the strings go back
    // as a VT_BSTR safe array.
    SAFEARRAY* array = SafeArrayFromStrings(GetParameters());
    if (!array) AfxThrowOleException(E_OUTOFMEMORY);
    return COleVariant::FromSafeArray(array, VT_BSTR);
}

void CEvent::SetParametersAuto(const VARIANT& parameters) {
    ThrowIfOwnerGone();
    std::vector<WString> texts;
    // Here the VARIANT goes to ReadStringArray as given, and any result but Ok gives E_INVALIDARG
    // with the text of resource IDS_INVALID_ARGUMENT.
    if (ReadStringArray(parameters, texts) != StringArrayCheck::Ok)
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, LoadCvlString(IDS_INVALID_ARGUMENT));
    if (texts.size() > kMaxEventParameters)
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, RefusalMessage(ParameterCountRefusal(texts.size())));
    // The weight rule uses the code the event has now, so new parameters on a weighing event are
    // checked before any of them is stored.
    ThrowUnlessWeight(Value().GetCode(), texts);
    Value().SetParameters(texts);
    Value().SetEdited(COleDateTime::GetCurrentTime());
}

WString CEvent::TextAuto(const VARIANT& includeDate) const {
    ThrowIfOwnerGone();
    // An omitted argument means the date is included; otherwise VariantChangeType decides, so 0
    // gives false, any other number true, and a value that cannot convert throws its own HRESULT.
    bool withDate = true;
    if (!IsMissingArgument(includeDate)) {
        COleVariant b;
        const HRESULT hr = VariantChangeType(&b, &includeDate, 0, VT_BOOL);
        if (FAILED(hr)) AfxThrowOleException(hr);
        withDate = b.boolVal != VARIANT_FALSE;
    }
    return FormatText(withDate);
}

// ---- the dual interface ----------------------------------------------------------------------

HRESULT CEvent::XEvent::get_Value(BSTR* pValue) {
    // Null out-pointers return E_POINTER before any work; the getters and setters below call the
    // same automation methods, so both interfaces share their checks.
    if (!pValue) return E_POINTER;
    return Dual([&] { *pValue = AllocBstrOrThrow(This()->GetValue()); });
}

HRESULT CEvent::XEvent::put_Value(BSTR value) {
    return Dual([&] { This()->SetValue(BstrToW(value)); });
}

HRESULT CEvent::XEvent::get_Date(DATE* pDate) {
    if (!pDate) return E_POINTER;
    return Dual([&] { *pDate = This()->GetDateAuto(); });
}

HRESULT CEvent::XEvent::put_Date(DATE date) {
    return Dual([&] { This()->SetDateAuto(date); });
}

HRESULT CEvent::XEvent::get_Application(IDispatch** ppApplication) {
    if (!ppApplication) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] {
        This()->ThrowIfOwnerGone();
        // This lambda returns the HRESULT of AfxOleGetApplicationDual instead of throwing, and the
        // owner check runs first.
        return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication));
    });
}

HRESULT CEvent::XEvent::get_Parent(ISheep** ppSheep) {
    if (!ppSheep) return E_POINTER;
    *ppSheep = nullptr;
    return Dual([&] {
        This()->ThrowIfOwnerGone();
        *ppSheep = CRecordInterface<ISheep>(This()->GetOwner(), IID_ISheep).Detach();
    });
}

HRESULT CEvent::XEvent::get_Parameters(VARIANT* pParameters) {
    if (!pParameters) return E_POINTER;
    return Dual([&] {
        // Detach moves the VARIANT and its array to the caller and leaves result empty, so the
        // destructor does not free what the caller now holds.
        COleVariant result = This()->GetParametersAuto();
        *pParameters = result.Detach();
    });
}

HRESULT CEvent::XEvent::put_Parameters(VARIANT parameters) {
    return Dual([&] { This()->SetParametersAuto(parameters); });
}

HRESULT CEvent::XEvent::Text(VARIANT includeDate, BSTR* pText) {
    if (!pText) return E_POINTER;
    return Dual([&] { *pText = AllocBstrOrThrow(This()->TextAuto(includeDate)); });
}
