// The animal's dispatch members and dual interface.
#include "records/sheep_automation.h"

#include <cstdio>

#include "platform/automation/errors.h"
#include "platform/strings.h"
#include "records/electronic_id.h"
#include "records/flock_document.h"
#include "records/history_collections.h"
#include "records/sheep.h"
#include "records/value_rules.h"

namespace {

// Dispatch error code raised by ThrowInvalidArgument; both EID setters use it when the text will
// not parse or the number belongs to another animal.
constexpr WORD kInvalidArgumentCode = 160;
// String resource id passed with kInvalidArgumentCode, so the script receives that resource's text
// as the error description.
constexpr UINT IDS_INVALID_ARGUMENT = 106;

// A null or invalid date comes back as an empty VARIANT, so a script sees Empty rather than a
// meaningless date. A valid date goes out as VT_DATE carrying the raw m_dt double unchanged.
COleVariant DateVariant(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid) return COleVariant();
    return COleVariant(date.m_dt, VT_DATE);
}

// Marked noreturn because AfxThrowOleDispatchException always throws. Callers place it in an if
// with nothing after it and rely on the store that follows never running on a refusal.
[[noreturn]] void ThrowInvalidArgument() {
    AfxThrowOleDispatchException(kInvalidArgumentCode, IDS_INVALID_ARGUMENT);
}

// The figure behind each dual slot pair, in slot order (36/37 to 60/61).
constexpr SignetFigure kFigureSlots[] = {
    FIG_AWT,
    FIG_EIGHT_WEEK_WEIGHT_EBV,
    FIG_LITTER_EBV,
    FIG_MATURE_EBV,
    FIG_MATERNAL_EBV,
    FIG_MUSCLE_DEPTH_EBV,
    FIG_SCAN_WEIGHT_EBV,
    FIG_FAT_DEPTH_EBV,
    FIG_LEAN_INDEX,
    FIG_MATERNAL_ACTUAL,
    FIG_MUSCLE_DEPTH_ACTUAL,
    FIG_SCAN_WEIGHT_ACTUAL,
    FIG_FAT_DEPTH_ACTUAL,
};

}  // namespace

// The views are detached before the collections are released. Each collection that was created
// holds the one reference the animal took when it made it, and that reference is given back here.
// A slot that was never asked for stays null and is skipped. When no script ever asked for a
// collection, m_pCollections is null and nothing is released.
CSheepAutomation::~CSheepAutomation() {
    m_views.DetachAll();
    if (m_pCollections)
        for (CAutoCollection* c : {static_cast<CAutoCollection*>(m_pCollections->events),
                                   static_cast<CAutoCollection*>(m_pCollections->lambings),
                                   static_cast<CAutoCollection*>(m_pCollections->tuppings)})
            if (c != nullptr) c->Release();
}

// Allocates the holder on first use only, so animals that no script touches carry a single null
// pointer instead of three.
CSheepAutomation::CCollections& CSheepAutomation::Collections() {
    if (!m_pCollections) m_pCollections = std::make_unique<CCollections>();
    return *m_pCollections;
}

// Only valid because every CSheepAutomation is the base part of a CSheep. A CSheepAutomation
// created on its own would make this static_cast undefined.
CSheep* CSheepAutomation::Sheep() {
    return static_cast<CSheep*>(this);
}

// Sets the animal's edited time to the current local time. Only the two EID setters call it here;
// the other setters leave stamping to whatever CSheep's own setters do.
void CSheepAutomation::StampEditedLocal() {
    Sheep()->SetEdited(COleDateTime::GetCurrentTime());
}

// Binding a reference to the cached pointer lets the assignment fill the cache itself. The first
// call creates the collection with new, and that reference is released in the destructor. Every
// later call returns the same object, so scripts share one instance per animal.
CEvents* CSheepAutomation::GetEventsObject() {
    CEvents*& events = Collections().events;
    if (events == nullptr) events = new CEvents(Sheep());
    return events;
}

// Same lazy creation and caching as GetEventsObject, for the lambing history.
CLambingHistory* CSheepAutomation::GetLambingHistoryObject() {
    CLambingHistory*& lambings = Collections().lambings;
    if (lambings == nullptr) lambings = new CLambingHistory(Sheep());
    return lambings;
}

// Same lazy creation and caching as GetEventsObject, for the tupping history.
CTuppingHistory* CSheepAutomation::GetTuppingHistoryObject() {
    CTuppingHistory*& tuppings = Collections().tuppings;
    if (tuppings == nullptr) tuppings = new CTuppingHistory(Sheep());
    return tuppings;
}

// ---- dispatch members ----------------------------------------------------------------------------

WString CSheepAutomation::GetTattooAuto() {
    // Tattoo is read-only through automation: the dispatch map lists no setter, and ISheep has no
    // put_Tattoo.
    return Sheep()->GetTattoo();
}
// Parent returns this same application object; see GetParent and get_Parent.
IDispatch* CSheepAutomation::GetApplication() {
    return AfxOleGetApplicationDispatch();
}
COleVariant CSheepAutomation::GetDateofBirthAuto() {
    return DateVariant(Sheep()->GetDateofBirth());
}
COleVariant CSheepAutomation::GetDateofDepartAuto() {
    return DateVariant(Sheep()->GetDateofDepart());
}
COleVariant CSheepAutomation::GetDateofPurchaseAuto() {
    return DateVariant(Sheep()->GetDateofPurchase());
}
WString CSheepAutomation::GetNameAuto() {
    return Sheep()->GetName();
}
void CSheepAutomation::SetNameAuto(const WString& v) {
    Sheep()->SetName(v);
}
// The stored sex value is narrowed to SHORT for the VT_I2 property.
SHORT CSheepAutomation::GetSexAuto() {
    return static_cast<SHORT>(Sheep()->GetSex());
}
// Passed on without a range check. OneOf below is the only short setter here that validates its
// input.
void CSheepAutomation::SetSexAuto(SHORT v) {
    Sheep()->SetSex(v);
}
SHORT CSheepAutomation::GetOneOfAuto() {
    return static_cast<SHORT>(Sheep()->GetOneOf());
}
void CSheepAutomation::SetOneOfAuto(SHORT v) {
    // A value outside kLitterSizeRange raises E_INVALIDARG before anything is stored. The message
    // is built from the range and the refused number, so the animal keeps its old litter size.
    if (!InRange(kLitterSizeRange, v))
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, Utf8ToW(WholeRangeRefusal(kLitterSizeRange, IntToW(v))));
    Sheep()->SetOneOf(v);
}
WString CSheepAutomation::GetEartagColourAuto() {
    return Sheep()->GetEartagColour();
}
void CSheepAutomation::SetEartagColourAuto(const WString& v) {
    Sheep()->SetEartagColour(v);
}
WString CSheepAutomation::GetEartagNumberAuto() {
    return Sheep()->GetEartagNumber();
}
void CSheepAutomation::SetEartagNumberAuto(const WString& v) {
    Sheep()->SetEartagNumber(v);
}
// Read-only: there is no SetDepartReasonAuto, and ISheep offers only get_DepartReason.
SHORT CSheepAutomation::GetDepartReasonAuto() {
    return static_cast<SHORT>(Sheep()->GetDepartReason());
}
WString CSheepAutomation::GetSireAuto() {
    return Sheep()->GetSire();
}
void CSheepAutomation::SetSireAuto(const WString& v) {
    Sheep()->SetSire(v);
}
WString CSheepAutomation::GetDamAuto() {
    return Sheep()->GetDam();
}
void CSheepAutomation::SetDamAuto(const WString& v) {
    Sheep()->SetDam(v);
}
// GetIDispatch(true) adds a reference for the caller. The animal's own cached reference is
// separate, so the script's Release never frees the collection out from under the animal.
IDispatch* CSheepAutomation::GetEvents() {
    return GetEventsObject()->GetIDispatch(true);
}
WString CSheepAutomation::GetCommentsAuto() {
    return Sheep()->GetComments();
}
void CSheepAutomation::SetCommentsAuto(const WString& v) {
    Sheep()->SetComments(v);
}
// The whole record as XML text from CSheep; the matching setter always refuses.
WString CSheepAutomation::GetXmlAuto() {
    return Sheep()->GetXml();
}
// Always throws E_NOTIMPL, so Xml is readable but any write, by dispatch or dual, fails without
// changing the animal.
void CSheepAutomation::SetXmlAuto(const WString&) {
    AfxThrowOleException(E_NOTIMPL);
}

// FindImages' strings become a one-dimensional BSTR SAFEARRAY. A null array is reported as
// E_OUTOFMEMORY rather than handed back as a bad VARIANT.
COleVariant CSheepAutomation::GetImagesAuto() {
    SAFEARRAY* array = SafeArrayFromStrings(Sheep()->FindImages());
    if (array == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    return COleVariant::FromSafeArray(array, VT_BSTR);
}

// One instantiation per SignetFigure, made by the dispatch map below, so each figure property
// needs no hand-written getter.
template <SignetFigure F>
double CSheepAutomation::GetFigureAuto() {
    return Sheep()->GetFigure(F);
}
// A value IsStorableFigure rejects raises E_INVALIDARG with a message quoting the value, and the
// figure keeps its old value. XSheep::PutFigure repeats this check for the dual path.
template <SignetFigure F>
void CSheepAutomation::SetFigureAuto(double v) {
    if (!IsStorableFigure(v))
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, Utf8ToW(FigureRefusal("Signet figure", DoubleToW(v))));
    Sheep()->SetFigure(F, v);
}

// Narrowed to SHORT for the VT_I2 property.
SHORT CSheepAutomation::GetGeneticScrapieAuto() {
    return static_cast<SHORT>(Sheep()->GetGeneticScrapie());
}
// Passed straight to CSheep with no range check here.
void CSheepAutomation::SetGeneticScrapieAuto(SHORT v) {
    Sheep()->SetGeneticScrapie(v);
}

// The stored 64-bit number is rendered as text by FormatElectronicID; _ElectronicID exposes the
// same number unformatted.
WString CSheepAutomation::GetElectronicIDAuto() {
    return FormatElectronicID(Sheep()->GetElectronicID());
}

void CSheepAutomation::SetElectronicIDAuto(const WString& text) {
    // Stamping comes before both the parse and StoreElectronicID. So the edited time also moves
    // when another animal already holds the number, even though the EID itself stays unchanged.
    StampEditedLocal();  // also when the text turns out to hold no number
    uint64_t eid = 0;
    // On a parse failure the number is never stored, and the script gets dispatch error
    // kInvalidArgumentCode.
    if (!ParseElectronicID(text, eid)) ThrowInvalidArgument();
    StoreElectronicID(eid);
}

// The raw number behind ElectronicID, with no formatting; 0 is returned as 0.
ULONGLONG CSheepAutomation::GetElectronicIDNumberAuto() {
    return Sheep()->GetElectronicID();
}

// The numeric path skips parsing but shares the stamp and the duplicate check with the text
// setter.
void CSheepAutomation::SetElectronicIDNumberAuto(ULONGLONG eid) {
    StampEditedLocal();
    StoreElectronicID(eid);
}

// The duplicate check runs only when the animal belongs to a document and the EID is not zero.
// Zero never conflicts, so clearing an EID is always accepted. The holder is compared with this
// animal's tattoo ignoring case, so putting the animal's own EID again passes. Example: if tattoo
// "AB12" puts an EID held by "ab12", it is stored; if the holder is "CD34", ThrowInvalidArgument
// fires and nothing changes.
void CSheepAutomation::StoreElectronicID(ULONGLONG eid) {
    CSheep* sheep = Sheep();
    if (IFlockDocument* doc = sheep->GetDocument(); doc != nullptr && eid != 0) {
        WString holder;
        if (doc->LookupTattooByEID(eid, &holder) && !EqualsNoCase(holder, sheep->GetTattoo()))
            ThrowInvalidArgument();
    }
    sheep->SetElectronicID(eid);  // files the EID in the document's map
}

// Exposes only the low eight bits as an 8-element VT_BOOL vector whose element i is bit i.
// Example: flags 0x05 give elements 0 and 2 true and the rest false. Bits 8 and above are never
// shown.
COleVariant CSheepAutomation::GetFlagsAuto() {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BOOL, 0, 8);
    if (array == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    const uint32_t flags = Sheep()->GetFlags();
    for (LONG i = 0; i < 8; ++i) {
        VARIANT_BOOL b = ToVariantBool((flags >> i) & 1u);
        // SafeArrayPutElement copies the VARIANT_BOOL into the array; its result is not checked.
        SafeArrayPutElement(array, &i, &b);
    }
    return COleVariant::FromSafeArray(array, VT_BOOL);
}

// Accepts an array passed directly or by reference, after VariantDeref. Only dimension 1 is read,
// and at most 32 elements, one per bit. Work starts from the current flags and goes into a local
// copy stored once at the end, so bits past the array's length keep their values. A throw partway
// through leaves the flags unchanged.
void CSheepAutomation::SetFlagsAuto(const VARIANT& flags) {
    const VARIANT& v = VariantDeref(flags);
    SAFEARRAY* array = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    // Anything but an array has no elements to read.
    if (!(v.vt & VT_ARRAY) || array == nullptr || SafeArrayGetDim(array) == 0)
        AfxThrowOleException(DISP_E_TYPEMISMATCH);
    // Stays VT_EMPTY if SafeArrayGetVartype fails, which sends the loop down the element-size
    // branch.
    VARTYPE element = VT_EMPTY;
    SafeArrayGetVartype(array, &element);
    // The defaults make the loop run zero times if the bound queries fail, so the flags are stored
    // back unchanged.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    uint32_t bits = Sheep()->GetFlags();
    // k counts bit positions from 0 whatever the array's lower bound is. An array with lower bound
    // 1 still maps its first element to bit 0.
    for (LONG i = lower, k = 0; i <= upper && k < 32; ++i, ++k) {
        SHORT value = 0;
        // VARIANT elements are coerced to VT_I2. An element that cannot be converted leaves value
        // at 0 and so clears its bit instead of failing the whole call.
        if (element == VT_VARIANT) {
            COleVariant item;
            SafeArrayGetElement(array, &i, &item);
            COleVariant asShort;
            if (SUCCEEDED(VariantChangeType(&asShort, &item, 0, VT_I2))) value = asShort.iVal;
        } else if (SafeArrayGetElemsize(array) == sizeof(SHORT)) {
            SafeArrayGetElement(array, &i, &value);
        } else {
            AfxThrowOleException(DISP_E_TYPEMISMATCH);
        }
        // Only 0xFFFF (VARIANT_TRUE, or -1) sets a bit; any other value, 1 included, clears it.
        // Example: flags 0xF0 with the array {-1, 1, 0} give bit 0 set, bits 1 and 2 cleared and
        // bits 3 to 31 kept, so 0xF1.
        if (static_cast<USHORT>(value) == 0xFFFF)
            bits |= 1u << k;
        else
            bits &= ~(1u << k);
    }
    Sheep()->SetFlags(bits);
}

// Names, VARIANT types and accessors that late-bound scripts see. An entry with one accessor is
// read-only. DispDefValue makes Tattoo the value of the bare object. LambingHistory and
// TuppingHistory appear only on the dual interface, not in this map.
BEGIN_DISPATCH_MAP(CSheepAutomation)
DispProperty<VT_BSTR, &CSheepAutomation::GetTattooAuto>(u"Tattoo"),
    DispProperty<VT_DISPATCH, &CSheepAutomation::GetApplication>(u"Application"),
    DispProperty<VT_DISPATCH, &CSheepAutomation::GetParent>(u"Parent"),
    DispProperty<VT_VARIANT, &CSheepAutomation::GetDateofBirthAuto>(u"DateofBirth"),
    DispProperty<VT_VARIANT, &CSheepAutomation::GetDateofDepartAuto>(u"DateofDepart"),
    DispProperty<VT_VARIANT, &CSheepAutomation::GetDateofPurchaseAuto>(u"DateofPurchase"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetNameAuto, &CSheepAutomation::SetNameAuto>(u"Name"),
    DispProperty<VT_I2, &CSheepAutomation::GetSexAuto, &CSheepAutomation::SetSexAuto>(u"Sex"),
    DispProperty<VT_I2, &CSheepAutomation::GetOneOfAuto, &CSheepAutomation::SetOneOfAuto>(u"OneOf"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetEartagColourAuto, &CSheepAutomation::SetEartagColourAuto>(
        u"EartagColour"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetEartagNumberAuto, &CSheepAutomation::SetEartagNumberAuto>(
        u"EartagNumber"),
    DispProperty<VT_I2, &CSheepAutomation::GetDepartReasonAuto>(u"DepartReason"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetSireAuto, &CSheepAutomation::SetSireAuto>(u"Sire"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetDamAuto, &CSheepAutomation::SetDamAuto>(u"Dam"),
    DispProperty<VT_DISPATCH, &CSheepAutomation::GetEvents>(u"Events"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetCommentsAuto, &CSheepAutomation::SetCommentsAuto>(
        u"Comments"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetXmlAuto, &CSheepAutomation::SetXmlAuto>(u"Xml"),
    DispProperty<VT_VARIANT, &CSheepAutomation::GetImagesAuto>(u"Images"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_AWT>, &CSheepAutomation::SetFigureAuto<FIG_AWT>>(
        u"AWT"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_EIGHT_WEEK_WEIGHT_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_EIGHT_WEEK_WEIGHT_EBV>>(u"EightWeekWeightEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_LITTER_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_LITTER_EBV>>(u"LitterEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_MATURE_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_MATURE_EBV>>(u"MatureEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_MATERNAL_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_MATERNAL_EBV>>(u"MaternalEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_MUSCLE_DEPTH_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_MUSCLE_DEPTH_EBV>>(u"MuscleDepthEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_SCAN_WEIGHT_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_SCAN_WEIGHT_EBV>>(u"ScanWeightEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_FAT_DEPTH_EBV>,
                 &CSheepAutomation::SetFigureAuto<FIG_FAT_DEPTH_EBV>>(u"FatDepthEBV"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_LEAN_INDEX>,
                 &CSheepAutomation::SetFigureAuto<FIG_LEAN_INDEX>>(u"LeanIndex"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_MATERNAL_ACTUAL>,
                 &CSheepAutomation::SetFigureAuto<FIG_MATERNAL_ACTUAL>>(u"MaternalActual"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_MUSCLE_DEPTH_ACTUAL>,
                 &CSheepAutomation::SetFigureAuto<FIG_MUSCLE_DEPTH_ACTUAL>>(u"MuscleDepthActual"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_SCAN_WEIGHT_ACTUAL>,
                 &CSheepAutomation::SetFigureAuto<FIG_SCAN_WEIGHT_ACTUAL>>(u"ScanWeightActual"),
    DispProperty<VT_R8, &CSheepAutomation::GetFigureAuto<FIG_FAT_DEPTH_ACTUAL>,
                 &CSheepAutomation::SetFigureAuto<FIG_FAT_DEPTH_ACTUAL>>(u"FatDepthActual"),
    DispProperty<VT_I2, &CSheepAutomation::GetGeneticScrapieAuto, &CSheepAutomation::SetGeneticScrapieAuto>(
        u"GeneticScrapie"),
    DispProperty<VT_BSTR, &CSheepAutomation::GetElectronicIDAuto, &CSheepAutomation::SetElectronicIDAuto>(
        u"ElectronicID"),
    DispProperty<VT_UI8, &CSheepAutomation::GetElectronicIDNumberAuto,
                 &CSheepAutomation::SetElectronicIDNumberAuto>(u"_ElectronicID"),
    DispProperty<VT_VARIANT, &CSheepAutomation::GetFlagsAuto, &CSheepAutomation::SetFlagsAuto>(u"Flags"),
    DispDefValue(u"Tattoo"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CSheepAutomation, CXMLObject) INTERFACE_PART(IID_ISheepDisp, m_xDispatch)
            INTERFACE_PART(IID_ISheep, m_xSheep) INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo)
                END_INTERFACE_MAP()

    // ---- the dual interface ------------------------------------------------------------------------

    HRESULT CSheepAutomation::XSheep::GetText(BSTR* pOut, WString (CSheepAutomation::*get)()) {
    // A null out pointer is refused before any work. *pOut is cleared first, so a failure inside
    // the lambda leaves the caller with a null BSTR rather than an uninitialised one.
    if (pOut == nullptr) return E_POINTER;
    *pOut = nullptr;
    // The BSTR built from the member's WString goes to the caller, who frees it under the usual
    // out-parameter rule. Dual supplies the HRESULT returned.
    return Dual([&] { *pOut = AllocBstrOrThrow((This()->*get)()); });
}
HRESULT CSheepAutomation::XSheep::PutText(BSTR in, void (CSheepAutomation::*put)(const WString&)) {
    // The incoming BSTR is converted to a WString, so the dispatch setter and its checks serve
    // both the dual and the late-bound path.
    return Dual([&] { (This()->*put)(BstrToW(in)); });
}
HRESULT CSheepAutomation::XSheep::GetShort(SHORT* pOut, SHORT (CSheepAutomation::*get)()) {
    // Unlike GetText, *pOut is written only on success and is not cleared beforehand.
    if (pOut == nullptr) return E_POINTER;
    return Dual([&] { *pOut = (This()->*get)(); });
}
HRESULT CSheepAutomation::XSheep::PutShort(SHORT in, void (CSheepAutomation::*put)(SHORT)) {
    return Dual([&] { (This()->*put)(in); });
}
HRESULT CSheepAutomation::XSheep::GetVariant(VARIANT* pOut, COleVariant (CSheepAutomation::*get)()) {
    if (pOut == nullptr) return E_POINTER;
    // VariantInit leaves the caller a VT_EMPTY if the getter fails. Detach hands the built
    // VARIANT's contents to the caller without a copy.
    VariantInit(pOut);
    return Dual([&] { *pOut = (This()->*get)().Detach(); });
}
// slotPair indexes kFigureSlots and must be 0 to 12; only the macro-made methods below call this,
// with constant indexes. Pair n serves vtable slots 36+2n and 37+2n. Example: pair 8 maps to
// FIG_LEAN_INDEX at slots 52 and 53.
HRESULT CSheepAutomation::XSheep::GetFigure(DOUBLE* pOut, int slotPair) {
    if (pOut == nullptr) return E_POINTER;
    return Dual([&] { *pOut = This()->Sheep()->GetFigure(kFigureSlots[slotPair]); });
}
// Repeats SetFigureAuto's IsStorableFigure check and message, because this path writes through
// Sheep() directly. A change to one check must be made in both.
HRESULT CSheepAutomation::XSheep::PutFigure(DOUBLE in, int slotPair) {
    return Dual([&] {
        if (!IsStorableFigure(in))
            AfxThrowOleDispatchExceptionSc(E_INVALIDARG, Utf8ToW(FigureRefusal("Signet figure", DoubleToW(in))));
        This()->Sheep()->SetFigure(kFigureSlots[slotPair], in);
    });
}

// Reaches the same member as the dispatch Tattoo property, so both paths return identical text.
HRESULT CSheepAutomation::XSheep::get_Tattoo(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetTattooAuto);
}
// Cleared first so a failure leaves null. This lambda returns the HRESULT of
// AfxOleGetApplicationDual, which fills pp with the application's dual interface instead of the
// plain IDispatch that the dispatch Application property gives.
HRESULT CSheepAutomation::XSheep::get_Application(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return AfxOleGetApplicationDual(reinterpret_cast<void**>(pp)); });
}
HRESULT CSheepAutomation::XSheep::get_Parent(IDispatch** pp) {
    // The same object as the dispatch Parent: the Application.
    return get_Application(pp);
}
// The three date getters share GetVariant, so an unset date reaches dual callers as VT_EMPTY, just
// as it does for scripts.
HRESULT CSheepAutomation::XSheep::get_DateofBirth(VARIANT* p) {
    return GetVariant(p, &CSheepAutomation::GetDateofBirthAuto);
}
HRESULT CSheepAutomation::XSheep::get_DateofDepart(VARIANT* p) {
    return GetVariant(p, &CSheepAutomation::GetDateofDepartAuto);
}
HRESULT CSheepAutomation::XSheep::get_DateofPurchase(VARIANT* p) {
    return GetVariant(p, &CSheepAutomation::GetDateofPurchaseAuto);
}
HRESULT CSheepAutomation::XSheep::put_Name(BSTR v) {
    return PutText(v, &CSheepAutomation::SetNameAuto);
}
HRESULT CSheepAutomation::XSheep::get_Name(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetNameAuto);
}
HRESULT CSheepAutomation::XSheep::put_Sex(SHORT v) {
    return PutShort(v, &CSheepAutomation::SetSexAuto);
}
HRESULT CSheepAutomation::XSheep::get_Sex(SHORT* p) {
    return GetShort(p, &CSheepAutomation::GetSexAuto);
}
// Goes through SetOneOfAuto, so the litter-size range check also guards dual callers.
HRESULT CSheepAutomation::XSheep::put_OneOf(SHORT v) {
    return PutShort(v, &CSheepAutomation::SetOneOfAuto);
}
HRESULT CSheepAutomation::XSheep::get_OneOf(SHORT* p) {
    return GetShort(p, &CSheepAutomation::GetOneOfAuto);
}
HRESULT CSheepAutomation::XSheep::put_EartagColour(BSTR v) {
    return PutText(v, &CSheepAutomation::SetEartagColourAuto);
}
HRESULT CSheepAutomation::XSheep::get_EartagColour(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetEartagColourAuto);
}
HRESULT CSheepAutomation::XSheep::put_EartagNumber(BSTR v) {
    return PutText(v, &CSheepAutomation::SetEartagNumberAuto);
}
HRESULT CSheepAutomation::XSheep::get_EartagNumber(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetEartagNumberAuto);
}
// Read-only, matching the dispatch map; ISheep has no put_DepartReason.
HRESULT CSheepAutomation::XSheep::get_DepartReason(SHORT* p) {
    return GetShort(p, &CSheepAutomation::GetDepartReasonAuto);
}
HRESULT CSheepAutomation::XSheep::put_Sire(BSTR v) {
    return PutText(v, &CSheepAutomation::SetSireAuto);
}
HRESULT CSheepAutomation::XSheep::get_Sire(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetSireAuto);
}
HRESULT CSheepAutomation::XSheep::put_Dam(BSTR v) {
    return PutText(v, &CSheepAutomation::SetDamAuto);
}
HRESULT CSheepAutomation::XSheep::get_Dam(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetDamAuto);
}

namespace {
// A collection's own dual interface with a reference for the caller.
template <class I>
HRESULT CollectionDual(CCmdTarget* collection, const IID& iid, I** pp) {
    // ExternalQueryInterface adds a reference for the caller on success. On failure p stays null,
    // so *pp is always written and null then. The template parameter only fixes the pointer type.
    void* p = nullptr;
    HRESULT hr = collection->ExternalQueryInterface(iid, &p);
    *pp = static_cast<I*>(p);
    return hr;
}
}  // namespace

// Creates the events collection on first use. The caller receives its own reference through
// IID_IEvents, separate from the one the animal keeps.
HRESULT CSheepAutomation::XSheep::get_Events(IEvents** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return CollectionDual(This()->GetEventsObject(), IID_IEvents, pp); });
}
// Lazy creation as for events. This history is reachable only here, since the dispatch map has no
// LambingHistory entry.
HRESULT CSheepAutomation::XSheep::get_LambingHistory(ILambingHistory** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return CollectionDual(This()->GetLambingHistoryObject(), IID_ILambingHistory, pp); });
}
// Lazy creation as for events. This history is reachable only here, since the dispatch map has no
// TuppingHistory entry.
HRESULT CSheepAutomation::XSheep::get_TuppingHistory(ITuppingHistory** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return CollectionDual(This()->GetTuppingHistoryObject(), IID_ITuppingHistory, pp); });
}
HRESULT CSheepAutomation::XSheep::put_Comments(BSTR v) {
    return PutText(v, &CSheepAutomation::SetCommentsAuto);
}
HRESULT CSheepAutomation::XSheep::get_Comments(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetCommentsAuto);
}
// Goes to SetXmlAuto, which always throws E_NOTIMPL, so this call never changes the record.
HRESULT CSheepAutomation::XSheep::put_Xml(BSTR v) {
    return PutText(v, &CSheepAutomation::SetXmlAuto);
}
HRESULT CSheepAutomation::XSheep::get_Xml(BSTR* p) {
    return GetText(p, &CSheepAutomation::GetXmlAuto);
}
// Same BSTR SAFEARRAY as the dispatch Images property, including the E_OUTOFMEMORY case.
HRESULT CSheepAutomation::XSheep::get_Images(VARIANT* p) {
    return GetVariant(p, &CSheepAutomation::GetImagesAuto);
}

// Writes one get_/put_ pair for a figure. The pair index given must match the figure's position in
// kFigureSlots and the order of that pair in ISheep, or a property would read or write another
// figure.
#define CVL_SHEEP_FIGURE_SLOTS(name, pair)                    \
    HRESULT CSheepAutomation::XSheep::get_##name(DOUBLE* p) { \
        return GetFigure(p, pair);                            \
    }                                                         \
    HRESULT CSheepAutomation::XSheep::put_##name(DOUBLE v) {  \
        return PutFigure(v, pair);                            \
    }
// Pairs 0 to 12 follow ISheep's slots 36/37 to 60/61 and kFigureSlots in the same order.
CVL_SHEEP_FIGURE_SLOTS(AWT, 0)
CVL_SHEEP_FIGURE_SLOTS(EightWeekWeightEBV, 1)
CVL_SHEEP_FIGURE_SLOTS(LitterEBV, 2)
CVL_SHEEP_FIGURE_SLOTS(MatureEBV, 3)
CVL_SHEEP_FIGURE_SLOTS(MaternalEBV, 4)
CVL_SHEEP_FIGURE_SLOTS(MuscleDepthEBV, 5)
CVL_SHEEP_FIGURE_SLOTS(ScanWeightEBV, 6)
CVL_SHEEP_FIGURE_SLOTS(FatDepthEBV, 7)
CVL_SHEEP_FIGURE_SLOTS(LeanIndex, 8)
CVL_SHEEP_FIGURE_SLOTS(MaternalActual, 9)
CVL_SHEEP_FIGURE_SLOTS(MuscleDepthActual, 10)
CVL_SHEEP_FIGURE_SLOTS(ScanWeightActual, 11)
CVL_SHEEP_FIGURE_SLOTS(FatDepthActual, 12)
#undef CVL_SHEEP_FIGURE_SLOTS

HRESULT CSheepAutomation::XSheep::get_GeneticScrapie(SHORT* p) {
    // Same narrowing to SHORT as the dispatch getter.
    return GetShort(p, &CSheepAutomation::GetGeneticScrapieAuto);
}
HRESULT CSheepAutomation::XSheep::put_GeneticScrapie(SHORT v) {
    // Passed on unchecked, as with the dispatch property.
    return PutShort(v, &CSheepAutomation::SetGeneticScrapieAuto);
}
HRESULT CSheepAutomation::XSheep::get_ElectronicID(BSTR* p) {
    // Formatted text, the same as the dispatch ElectronicID property.
    return GetText(p, &CSheepAutomation::GetElectronicIDAuto);
}
HRESULT CSheepAutomation::XSheep::put_ElectronicID(BSTR v) {
    // Shares parsing, the edited stamp and the duplicate-EID refusal with the dispatch setter.
    return PutText(v, &CSheepAutomation::SetElectronicIDAuto);
}
// The raw 64-bit number, written only on success.
HRESULT CSheepAutomation::XSheep::get__ElectronicID(ULONGLONG* p) {
    if (p == nullptr) return E_POINTER;
    return Dual([&] { *p = This()->GetElectronicIDNumberAuto(); });
}
HRESULT CSheepAutomation::XSheep::put__ElectronicID(ULONGLONG v) {
    // Stamps the edited time and applies the duplicate check; no parsing is involved.
    return Dual([&] { This()->SetElectronicIDNumberAuto(v); });
}
HRESULT CSheepAutomation::XSheep::get_Flags(VARIANT* p) {
    // The 8-element VT_BOOL vector from GetFlagsAuto.
    return GetVariant(p, &CSheepAutomation::GetFlagsAuto);
}
HRESULT CSheepAutomation::XSheep::put_Flags(VARIANT v) {
    // The VARIANT arrives by value, and SetFlagsAuto dereferences any VT_BYREF wrapping itself.
    return Dual([&] { This()->SetFlagsAuto(v); });
}
