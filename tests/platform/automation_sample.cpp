/*
 * Implements the sample automation object and its collection for the automation tests. CSample
 * exposes its members two ways: through a dispatch table built once for the class, and through the
 * dual ISample interface, whose methods call the same members inside Dual. Fail raises a chosen
 * kind of failure or shows message boxes, so error reporting can be exercised. CSampleItems holds
 * one reference to each sample and gives Item and enumeration their elements as dispatch pointers.
 * It copies itself for Clone only when allowed.
 */
#include "automation_sample.h"

#include <stdexcept>

#include "platform/host.h"

CSample::CSample(WString name) : m_name(std::move(name)) {
    EnableAutomation();
}

// Builds the name, " x" and n, then appends the suffix converted to text unless it was left out.
// For example, name Ewe, n 2 and suffix 5 give "Ewe x2 5".
WString CSample::Describe(SHORT n, const VARIANT& suffix) {
    WString text = m_name + u" x" + IntToW(n);
    if (!IsMissingArgument(suffix)) {
        COleVariant s;
        s.ChangeType(VT_BSTR, &suffix);
        text += u" " + BstrToW(s.bstrVal);
    }
    return text;
}

void CSample::Fail(LONG how) {
    // The throwing cases have no break and leave the switch through their throw. An unknown kind
    // does nothing.
    switch (how) {
        case kFailBounds:
            AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
        case kFailOwnStatus:
            AfxThrowOleDispatchExceptionSc(E_INVALIDARG, u"Bad parameters");
        case kFailOleNotImpl:
            AfxThrowOleException(E_NOTIMPL);
        case kFailMemory:
            AfxThrowMemoryException();
        case kFailOther:
            throw std::runtime_error("broken");
        case kFailCode160:
            AfxThrowOleDispatchException(160, WStringView(u"Invalid Argument"), 160);
        case kFailShowsBox:
            CvlMessageBoxText(kSampleBoxText, MB_OK | MB_ICONERROR);
            break;
        case kFailBoxAndE_FAIL:
            CvlMessageBoxText(kSampleBoxText, MB_OK | MB_ICONERROR);
            AfxThrowOleException(E_FAIL);
        case kFailWarningAndE_FAIL:
            CvlMessageBoxText(kSampleBoxText, MB_OK | MB_ICONEXCLAMATION);
            AfxThrowOleException(E_FAIL);
        case kFailNone:
            // The answer to the question is kept in m_count, so Count then reports which button
            // was chosen.
            m_count = CvlMessageBoxText(u"Carry on?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            CvlMessageBoxText(u"Done.", MB_OK | MB_ICONINFORMATION);
            break;
        default:
            break;
    }
}

WString CSample::GetTag(SHORT index) const {
    // Only indexes 0 and 1 are valid, the two entries of m_tags. Any other index raises the
    // collection bounds error.
    if (index < 0 || index > 1)
        AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
    return m_tags[index];
}

void CSample::SetTag(SHORT index, const WString& text) {
    // Called only for its bounds check, so an out-of-range index raises before anything is
    // written.
    GetTag(index);
    m_tags[index] = text;
}

const CDispatchTable* CSample::GetDispatchMap() const {
    // Static, so one table serves every instance. It pairs each automation name with its member
    // functions and value types, and DispDefValue makes Name the default value.
    static const CDispatchTable table{
        DispProperty<VT_BSTR, &CSample::GetName, &CSample::SetName>(u"Name"),
        DispProperty<VT_I4, &CSample::GetCount>(u"Count"),
        DispProperty<VT_BOOL, &CSample::GetFlag, &CSample::SetFlag>(u"Flag"),
        DispMethod<VT_BSTR, &CSample::Describe, VT_I2, VT_VARIANT>(u"Describe"),
        DispMethod<VT_EMPTY, &CSample::Fail, VT_I4>(u"Fail"),
        DispPropertyParam<VT_BSTR, &CSample::GetTag, &CSample::SetTag, VT_I2>(u"Tag"),
        DispDefValue(u"Name"),
    };
    return &table;
}

IUnknown* CSample::GetInterface(REFIID iid) {
    // Returns the embedded interface objects for the sample's dispatch, dual and error-support
    // interfaces. Any other IID goes to CCmdTarget.
    if (iid == IID_ISampleDisp) return &m_xDispatch;
    if (iid == IID_ISample) return &m_xSample;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CCmdTarget::GetInterface(iid);
}

HRESULT CSample::XSample::get_Name(BSTR* pName) {
    // Each dual method runs its body inside Dual, which yields the HRESULT. The work is done by
    // the same members the dispatch table names, so both routes read and write the same state.
    return Dual([&] { *pName = AllocBstrOrThrow(This()->GetName()); });
}
HRESULT CSample::XSample::put_Name(BSTR name) {
    return Dual([&] { This()->SetName(BstrToW(name)); });
}
HRESULT CSample::XSample::get_Count(LONG* pCount) {
    return Dual([&] { *pCount = This()->GetCount(); });
}
HRESULT CSample::XSample::get_Flag(VARIANT_BOOL* pFlag) {
    return Dual([&] { *pFlag = ToVariantBool(This()->GetFlag()); });
}
HRESULT CSample::XSample::put_Flag(VARIANT_BOOL flag) {
    return Dual([&] { This()->SetFlag(flag); });
}
HRESULT CSample::XSample::Describe(SHORT n, VARIANT suffix, BSTR* pText) {
    return Dual([&] { *pText = AllocBstrOrThrow(This()->Describe(n, suffix)); });
}
HRESULT CSample::XSample::Fail(LONG how) {
    return Dual([&] { This()->Fail(how); });
}

CSampleItems::CSampleItems(bool allowClone) : m_allowClone(allowClone) {
    EnableAutomation();
}

CSampleItems::CSampleItems(const CSampleItems& other)
    : CAutoCollection(other), m_items(other.m_items), m_allowClone(other.m_allowClone) {
    // The copy takes its own reference to each shared sample, which its own destructor releases.
    for (CSample* s : m_items) s->AddRef();
}

CSampleItems::~CSampleItems() {
    // Releases the reference taken in Add or in the copy constructor.
    for (CSample* s : m_items) s->Release();
}

void CSampleItems::Add(CSample* item) {
    item->AddRef();
    m_items.push_back(item);
}

IDispatch* CSampleItems::Item(const VARIANT& index) {
    // GetItemIndex turns the VARIANT into a checked position before the vector is indexed. Its
    // errors are the ones the collection test expects.
    return m_items[GetItemIndex(index)]->GetIDispatch(true);
}

void CSampleItems::EnumItem(LONG index, VARIANT* pItem) {
    pItem->vt = VT_DISPATCH;
    // Enumeration gives each element as a dispatch pointer, the form NameOf in the tests reads.
    pItem->pdispVal = m_items[index]->GetIDispatch(true);
}

CAutoCollection* CSampleItems::EnumClone() {
    // Without permission the base answer is kept, which the tests see as E_NOTIMPL from Clone.
    // Otherwise the copy constructor copies the base as well, so the clone continues from the
    // original's position.
    if (!m_allowClone) return CAutoCollection::EnumClone();
    return new CSampleItems(*this);
}

const CDispatchTable* CSampleItems::GetDispatchMap() const {
    // _NewEnum is given DISPID_NEWENUM explicitly, the id the tests fetch enumerators by, and Item
    // is the default value.
    static const CDispatchTable table{
        DispProperty<VT_I4, &CSampleItems::GetCount>(u"Count"),
        DispMethod<VT_DISPATCH, &CSampleItems::Item, VT_VARIANT>(u"Item"),
        DispProperty<VT_UNKNOWN, &CSampleItems::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
        DispDefValue(u"Item"),
    };
    return &table;
}
