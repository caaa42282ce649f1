/*
 * Exposes lambing records, their lambs, ram lambing records, Signet class averages and addresses
 * to COM automation. Each automation class casts itself to its record type and forwards each
 * property to that record's getters and setters. The dispatch map binds those Auto methods to
 * property names, and the interface map publishes a dispatch interface, a dual interface part and
 * ISupportErrorInfo. The dual parts check their out pointer and run the work through Dual, mostly
 * reusing the same Auto methods, so checks such as the lamb sex refusal and the ewe list type
 * check hold on both routes. Dates cross as raw DATE values, and an unset date reads as 0.0.
 */
#include "records/record_automation.h"

#include "records/address.h"
#include "records/lambing.h"
#include "records/signet.h"
#include "records/tupping.h"
#include "records/value_rules.h"

namespace {

// StoreSex raises this error code and this string resource together when a script tries to set a
// lamb's sex back to not set.
constexpr WORD kSexNotSetCode = 7;
constexpr UINT IDS_SEX_NOT_SET = 132;

// Fills pp with the application's dual interface and returns the HRESULT of that request. The
// get_Application parts return that HRESULT from their Dual lambdas.
HRESULT ApplicationDual(IDispatch** pp) {
    return AfxOleGetApplicationDual(reinterpret_cast<void**>(pp));
}

// A date whose status is null reads as 0.0. Any other status, valid or invalid, hands back its
// stored m_dt unchanged.
DATE RawDate(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::null ? 0.0 : date.m_dt;
}

}  // namespace

// ---- lambing record --------------------------------------------------------------------------------

CEweLambingDataAutomation::~CEweLambingDataAutomation() {
    // Views attached to this record are detached first. Then the lambs collection that
    // GetLambsObject made on first use is released; it stays null if no script ever asked for
    // Lambs.
    m_views.DetachAll();
    if (m_pLambs != nullptr) m_pLambs->Release();
}

CEweLambingData* CEweLambingDataAutomation::Record() {
    return static_cast<CEweLambingData*>(this);
}

CLambs* CEweLambingDataAutomation::GetLambsObject() {
    // The collection is created on the first request and cached, so every later request for this
    // record gets the same object until the destructor drops it.
    if (m_pLambs == nullptr) m_pLambs = new CLambs(Record());
    return m_pLambs;
}

IDispatch* CEweLambingDataAutomation::GetApplication() {
    return AfxOleGetApplicationDispatch();
}
WString CEweLambingDataAutomation::GetCommentsAuto() {
    return Record()->GetComments();
}
void CEweLambingDataAutomation::SetCommentsAuto(const WString& v) {
    Record()->StoreComments(v);
}
// Reads through RawDate, so a null date comes back as 0.0 rather than as an error.
DATE CEweLambingDataAutomation::GetDateAuto() {
    return RawDate(Record()->GetDate());
}
void CEweLambingDataAutomation::SetDateAuto(DATE v) {
    Record()->StoreDate(COleDateTime(v));
}
IDispatch* CEweLambingDataAutomation::GetLambs() {
    return GetLambsObject()->GetIDispatch(true);
}
// The record's method is narrowed to SHORT for the VT_I2 dispatch property. The dual get_Method
// and put_Method pass a LONG straight to the record instead.
SHORT CEweLambingDataAutomation::GetMethodAuto() {
    return static_cast<SHORT>(Record()->GetMethod());
}
void CEweLambingDataAutomation::SetMethodAuto(SHORT v) {
    Record()->StoreMethod(v);
}
WString CEweLambingDataAutomation::GetTupAuto() {
    return Record()->GetTup();
}
void CEweLambingDataAutomation::SetTupAuto(const WString& v) {
    Record()->StoreTup(v);
}

// These are the names scripts see through IDispatch. Application, Parent and Lambs are read-only;
// each other property pairs a getter with a setter of the matching variant type.
BEGIN_DISPATCH_MAP(CEweLambingDataAutomation)
DispProperty<VT_DISPATCH, &CEweLambingDataAutomation::GetApplication>(u"Application"),
    DispProperty<VT_DISPATCH, &CEweLambingDataAutomation::GetParent>(u"Parent"),
    DispProperty<VT_BSTR, &CEweLambingDataAutomation::GetCommentsAuto,
                 &CEweLambingDataAutomation::SetCommentsAuto>(u"Comments"),
    DispProperty<VT_DATE, &CEweLambingDataAutomation::GetDateAuto, &CEweLambingDataAutomation::SetDateAuto>(
        u"Date"),
    DispProperty<VT_DISPATCH, &CEweLambingDataAutomation::GetLambs>(u"Lambs"),
    DispProperty<VT_I2, &CEweLambingDataAutomation::GetMethodAuto, &CEweLambingDataAutomation::SetMethodAuto>(
        u"Method"),
    DispProperty<VT_BSTR, &CEweLambingDataAutomation::GetTupAuto, &CEweLambingDataAutomation::SetTupAuto>(
        u"Tup"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEweLambingDataAutomation, CXMLObject)
            INTERFACE_PART(IID_IEweLambingDataDisp, m_xDispatch)
                INTERFACE_PART(IID_IEweLambingData, m_xEweLambingData)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                        HRESULT CEweLambingDataAutomation::XEweLambingData::get_Application(IDispatch** pp) {
    // The out pointer is checked and cleared before any work, so a failed call leaves the caller
    // holding null rather than whatever was there.
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return ApplicationDual(pp); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Parent(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([] {});
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Comments(BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    // The fresh BSTR becomes the caller's to free. Because *p was cleared first, it stays null if
    // the allocation fails.
    return Dual([&] { *p = AllocBstrOrThrow(This()->GetCommentsAuto()); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::put_Comments(BSTR v) {
    return Dual([&] { This()->SetCommentsAuto(BstrToW(v)); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Date(DATE* p) {
    if (p == nullptr) return E_POINTER;
    // DATE outputs are not cleared first; *p is written only once the read succeeds.
    return Dual([&] { *p = This()->GetDateAuto(); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::put_Date(DATE v) {
    return Dual([&] { This()->SetDateAuto(v); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Lambs(ILambs** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    // Hands out the cached lambs collection as ILambs with a reference for the caller. It is the
    // same object the dispatch Lambs property returns.
    return Dual([&] { *pp = CRecordInterface<ILambs>(This()->GetLambsObject(), IID_ILambs).Detach(); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Method(LONG* p) {
    if (p == nullptr) return E_POINTER;
    return Dual([&] { *p = This()->Record()->GetMethod(); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::put_Method(LONG v) {
    return Dual([&] { This()->Record()->StoreMethod(v); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::get_Tup(BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    return Dual([&] { *p = AllocBstrOrThrow(This()->GetTupAuto()); });
}
HRESULT CEweLambingDataAutomation::XEweLambingData::put_Tup(BSTR v) {
    return Dual([&] { This()->SetTupAuto(BstrToW(v)); });
}

// ---- lamb ------------------------------------------------------------------------------------------

CLambData* CLambDataAutomation::Lamb() {
    // CLambData derives from this class, so the downcast reaches the same object and needs no
    // lookup.
    return static_cast<CLambData*>(this);
}

WString CLambDataAutomation::GetTattooAuto() {
    return Lamb()->GetTattoo();
}
void CLambDataAutomation::SetTattooAuto(const WString& v) {
    Lamb()->SetTattoo(v);
}
WString CLambDataAutomation::GetCommentsAuto() {
    return Lamb()->GetComments();
}
void CLambDataAutomation::SetCommentsAuto(const WString& v) {
    Lamb()->SetComments(v);
}
// Birth weight crosses as text in both directions, not as a number.
WString CLambDataAutomation::GetBirthWeightAuto() {
    return Lamb()->GetBirthWeight();
}
void CLambDataAutomation::SetBirthWeightAuto(const WString& v) {
    Lamb()->SetBirthWeight(v);
}
// Returns the raw stored sex, including the not-set value, even though StoreSex refuses to write
// that value.
SHORT CLambDataAutomation::GetSexAuto() {
    return static_cast<SHORT>(Lamb()->GetSex());
}
void CLambDataAutomation::SetSexAuto(SHORT v) {
    StoreSex(v);
}
// The dispatch Sex setter (which widens its SHORT) and the dual put_Sex both pass through here, so
// neither route can set the not-set value. Any other value goes straight to SetSex.
void CLambDataAutomation::StoreSex(LONG v) {
    if (v == LAMB_SEX_NOT_SET) AfxThrowOleDispatchException(kSexNotSetCode, IDS_SEX_NOT_SET);
    Lamb()->SetSex(v);
}

// DispDefValue makes Tattoo the lamb object's default value, so a script that reads the object
// itself gets its tattoo.
BEGIN_DISPATCH_MAP(CLambDataAutomation)
DispProperty<VT_BSTR, &CLambDataAutomation::GetTattooAuto, &CLambDataAutomation::SetTattooAuto>(u"Tattoo"),
    DispProperty<VT_BSTR, &CLambDataAutomation::GetCommentsAuto, &CLambDataAutomation::SetCommentsAuto>(
        u"Comments"),
    DispProperty<VT_BSTR, &CLambDataAutomation::GetBirthWeightAuto, &CLambDataAutomation::SetBirthWeightAuto>(
        u"BirthWeight"),
    DispProperty<VT_I2, &CLambDataAutomation::GetSexAuto, &CLambDataAutomation::SetSexAuto>(u"Sex"),
    DispDefValue(u"Tattoo"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CLambDataAutomation, CXMLObject) INTERFACE_PART(IID_ILambDataDisp, m_xDispatch)
            INTERFACE_PART(IID_ILambData, m_xLambData)
                INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                    HRESULT CLambDataAutomation::XLambData::put_Tattoo(BSTR v) {
    return Dual([&] { This()->SetTattooAuto(BstrToW(v)); });
}
HRESULT CLambDataAutomation::XLambData::get_Tattoo(BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    return Dual([&] { *p = AllocBstrOrThrow(This()->GetTattooAuto()); });
}
HRESULT CLambDataAutomation::XLambData::put_Comments(BSTR v) {
    return Dual([&] { This()->SetCommentsAuto(BstrToW(v)); });
}
HRESULT CLambDataAutomation::XLambData::get_Comments(BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    return Dual([&] { *p = AllocBstrOrThrow(This()->GetCommentsAuto()); });
}
HRESULT CLambDataAutomation::XLambData::put_Sex(LONG v) {
    return Dual([&] { This()->StoreSex(v); });
}
HRESULT CLambDataAutomation::XLambData::get_Sex(LONG* p) {
    if (p == nullptr) return E_POINTER;
    // Reads the sex as a LONG without the SHORT narrowing that the dispatch getter applies.
    return Dual([&] { *p = This()->Lamb()->GetSex(); });
}
HRESULT CLambDataAutomation::XLambData::put_BirthWeight(BSTR v) {
    return Dual([&] { This()->SetBirthWeightAuto(BstrToW(v)); });
}
HRESULT CLambDataAutomation::XLambData::get_BirthWeight(BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    return Dual([&] { *p = AllocBstrOrThrow(This()->GetBirthWeightAuto()); });
}

// ---- tupping record ----------------------------------------------------------------------------------

CRamLambingData* CRamLambingDataAutomation::Record() {
    // CRamLambingData derives from this class, so the cast reaches the same object.
    return static_cast<CRamLambingData*>(this);
}

IDispatch* CRamLambingDataAutomation::GetApplication() {
    return AfxOleGetApplicationDispatch();
}
// DateIn and DateOut follow the same rule as the lambing Date: a null date reads as 0.0, and a
// written DATE is wrapped as given.
DATE CRamLambingDataAutomation::GetDateInAuto() {
    return RawDate(Record()->GetDateIn());
}
void CRamLambingDataAutomation::SetDateInAuto(DATE v) {
    Record()->StoreDateIn(COleDateTime(v));
}
DATE CRamLambingDataAutomation::GetDateOutAuto() {
    return RawDate(Record()->GetDateOut());
}
void CRamLambingDataAutomation::SetDateOutAuto(DATE v) {
    Record()->StoreDateOut(COleDateTime(v));
}
// As with the lambing record, Method is narrowed to SHORT here but passes as LONG on the dual
// route.
SHORT CRamLambingDataAutomation::GetMethodAuto() {
    return static_cast<SHORT>(Record()->GetMethod());
}
void CRamLambingDataAutomation::SetMethodAuto(SHORT v) {
    Record()->StoreMethod(v);
}
// The ewe list goes out as a variant holding a BSTR safe array. A null array from
// SafeArrayFromStrings is raised as out of memory.
COleVariant CRamLambingDataAutomation::GetEwesAuto() {
    SAFEARRAY* array = SafeArrayFromStrings(Record()->GetEwes());
    if (array == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    return COleVariant::FromSafeArray(array, VT_BSTR);
}
// Only a VT_ARRAY|VT_BSTR variant is accepted. A by-reference array or an array of variants is
// refused with E_INVALIDARG, as is any content that ReadStringArray does not pass as Ok. The
// record is changed only after both checks, so a refused put leaves the old list in place.
void CRamLambingDataAutomation::SetEwesAuto(const VARIANT& v) {
    std::vector<WString> ewes;
    if (v.vt != (VT_ARRAY | VT_BSTR) || ReadStringArray(v, ewes) != StringArrayCheck::Ok)
        AfxThrowOleException(E_INVALIDARG);
    Record()->SetEwes(std::move(ewes));
}

BEGIN_DISPATCH_MAP(CRamLambingDataAutomation)
DispProperty<VT_DISPATCH, &CRamLambingDataAutomation::GetApplication>(u"Application"),
    DispProperty<VT_DISPATCH, &CRamLambingDataAutomation::GetParent>(u"Parent"),
    DispProperty<VT_DATE, &CRamLambingDataAutomation::GetDateInAuto,
                 &CRamLambingDataAutomation::SetDateInAuto>(u"DateIn"),
    DispProperty<VT_DATE, &CRamLambingDataAutomation::GetDateOutAuto,
                 &CRamLambingDataAutomation::SetDateOutAuto>(u"DateOut"),
    DispProperty<VT_I2, &CRamLambingDataAutomation::GetMethodAuto, &CRamLambingDataAutomation::SetMethodAuto>(
        u"Method"),
    DispProperty<VT_VARIANT, &CRamLambingDataAutomation::GetEwesAuto,
                 &CRamLambingDataAutomation::SetEwesAuto>(u"Ewes"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CRamLambingDataAutomation, CXMLObject)
            INTERFACE_PART(IID_IRamLambingDataDisp, m_xDispatch)
                INTERFACE_PART(IID_IRamLambingData, m_xRamLambingData)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                        HRESULT CRamLambingDataAutomation::XRamLambingData::get_Application(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return ApplicationDual(pp); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::get_Parent(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([] {});
}
HRESULT CRamLambingDataAutomation::XRamLambingData::put_DateIn(DATE v) {
    return Dual([&] { This()->SetDateInAuto(v); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::get_DateIn(DATE* p) {
    if (p == nullptr) return E_POINTER;
    return Dual([&] { *p = This()->GetDateInAuto(); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::put_DateOut(DATE v) {
    return Dual([&] { This()->SetDateOutAuto(v); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::get_DateOut(DATE* p) {
    if (p == nullptr) return E_POINTER;
    return Dual([&] { *p = This()->GetDateOutAuto(); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::put_Method(LONG v) {
    return Dual([&] { This()->Record()->StoreMethod(v); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::get_Method(LONG* p) {
    if (p == nullptr) return E_POINTER;
    return Dual([&] { *p = This()->Record()->GetMethod(); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::put_Ewes(VARIANT v) {
    return Dual([&] { This()->SetEwesAuto(v); });
}
HRESULT CRamLambingDataAutomation::XRamLambingData::get_Ewes(VARIANT* p) {
    if (p == nullptr) return E_POINTER;
    // VariantInit leaves *p as VT_EMPTY if the read fails. On success, Detach moves the variant's
    // array to the caller without copying it.
    VariantInit(p);
    return Dual([&] { *p = This()->GetEwesAuto().Detach(); });
}

// ---- Signet class averages ---------------------------------------------------------------------------

double& CSignetDataAutomation::Figure(int index) {
    // Maps a figure index to its field, from 0 (AWT) through 8 (LeanIndex); for example, index 7
    // reads m_dblFatDepthEBV. The indexes in the dispatch map and in XSignetData's Get and Put
    // must follow this order.
    CSignetData* s = static_cast<CSignetData*>(this);
    double* const figures[] = {&s->m_dblAWT,           &s->m_dblEightWeekWeightEBV, &s->m_dblLitterEBV,
                               &s->m_dblMatureEBV,     &s->m_dblMaternalEBV,        &s->m_dblMuscleDepthEBV,
                               &s->m_dblScanWeightEBV, &s->m_dblFatDepthEBV,        &s->m_dblLeanIndex};
    return *figures[index];
}

// Each index gets its own getter and setter instantiation, so one member pair serves all nine
// properties.
template <int kFigure>
double CSignetDataAutomation::GetFigureAuto() {
    return Figure(kFigure);
}
template <int kFigure>
void CSignetDataAutomation::SetFigureAuto(double v) {
    // A value that IsStorableFigure rejects raises E_INVALIDARG, with a message built from the
    // value's text. An accepted value is stored in the form StoredFigure gives it, which is not
    // necessarily the value as passed.
    if (!IsStorableFigure(v))
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, Utf8ToW(FigureRefusal("Signet figure", DoubleToW(v))));
    Figure(kFigure) = StoredFigure(v);
}

// Expands to the getter and setter pair for one index, keeping each name beside its index. The
// macro is undefined right after the map.
#define CVL_SIGNET_FIGURE(index, name)                                \
    DispProperty<VT_R8, &CSignetDataAutomation::GetFigureAuto<index>, \
                 &CSignetDataAutomation::SetFigureAuto<index>>(name)
// One property per figure, each bound to the same index that Figure uses for its field.
BEGIN_DISPATCH_MAP(CSignetDataAutomation)
CVL_SIGNET_FIGURE(0, u"AWT"), CVL_SIGNET_FIGURE(1, u"EightWeekWeightEBV"), CVL_SIGNET_FIGURE(2, u"LitterEBV"),
    CVL_SIGNET_FIGURE(3, u"MatureEBV"), CVL_SIGNET_FIGURE(4, u"MaternalEBV"),
    CVL_SIGNET_FIGURE(5, u"MuscleDepthEBV"), CVL_SIGNET_FIGURE(6, u"ScanWeightEBV"),
    CVL_SIGNET_FIGURE(7, u"FatDepthEBV"), CVL_SIGNET_FIGURE(8, u"LeanIndex"),
    END_DISPATCH_MAP()
#undef CVL_SIGNET_FIGURE

        BEGIN_INTERFACE_MAP(CSignetDataAutomation, CCmdTarget)
            INTERFACE_PART(IID_ISignetDataDisp, m_xDispatch) INTERFACE_PART(IID_ISignetData, m_xSignetData)
                INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

                    HRESULT CSignetDataAutomation::XSignetData::Get(int index, DOUBLE* p) {
    if (p == nullptr) return E_POINTER;
    // The dual interface addresses figures by the same index that Figure maps, rather than by
    // name.
    return Dual([&] { *p = This()->Figure(index); });
}
HRESULT CSignetDataAutomation::XSignetData::Put(int index, DOUBLE v) {
    return Dual([&] { This()->Figure(index) = StoredFigure(v); });
}

// ---- address ---------------------------------------------------------------------------------------

CAddress* CAddressAutomation::Address() {
    // CAddress derives from this class, so the cast reaches the same object.
    return static_cast<CAddress*>(this);
}

WString CAddressAutomation::GetAddressAuto() {
    return Address()->GetAddress();
}
void CAddressAutomation::SetAddressAuto(const WString& v) {
    Address()->SetAddress(v);
}
WString CAddressAutomation::GetTelephoneAuto() {
    return Address()->GetTelephone();
}
void CAddressAutomation::SetTelephoneAuto(const WString& v) {
    Address()->SetTelephone(v);
}
WString CAddressAutomation::GetFacsimileAuto() {
    return Address()->GetFax();
}
void CAddressAutomation::SetFacsimileAuto(const WString& v) {
    Address()->SetFax(v);
}
WString CAddressAutomation::GetPostCodeAuto() {
    return Address()->GetPostCode();
}
void CAddressAutomation::SetPostCodeAuto(const WString& v) {
    Address()->SetPostCode(v);
}
WString CAddressAutomation::GetEmailAuto() {
    return Address()->GetEmail();
}
void CAddressAutomation::SetEmailAuto(const WString& v) {
    Address()->SetEmail(v);
}
IDispatch* CAddressAutomation::GetApplication() {
    return AfxOleGetApplicationDispatch();
}
// Key is the address record's ID and has no setter on either route.
WString CAddressAutomation::GetKey() {
    return Address()->GetID();
}

// Facsimile is the script name for the record's fax field; Key, Application and Parent are
// read-only.
BEGIN_DISPATCH_MAP(CAddressAutomation)
DispProperty<VT_BSTR, &CAddressAutomation::GetAddressAuto, &CAddressAutomation::SetAddressAuto>(u"Address"),
    DispProperty<VT_BSTR, &CAddressAutomation::GetTelephoneAuto, &CAddressAutomation::SetTelephoneAuto>(
        u"Telephone"),
    DispProperty<VT_BSTR, &CAddressAutomation::GetFacsimileAuto, &CAddressAutomation::SetFacsimileAuto>(
        u"Facsimile"),
    DispProperty<VT_BSTR, &CAddressAutomation::GetPostCodeAuto, &CAddressAutomation::SetPostCodeAuto>(
        u"PostCode"),
    DispProperty<VT_BSTR, &CAddressAutomation::GetEmailAuto, &CAddressAutomation::SetEmailAuto>(u"Email"),
    DispProperty<VT_DISPATCH, &CAddressAutomation::GetApplication>(u"Application"),
    DispProperty<VT_DISPATCH, &CAddressAutomation::GetParent>(u"Parent"),
    DispProperty<VT_BSTR, &CAddressAutomation::GetKey>(u"Key"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CAddressAutomation, CXMLObject) INTERFACE_PART(IID_IAddressDisp, m_xDispatch)
            INTERFACE_PART(IID_IAddress, m_xAddress) INTERFACE_PART(IID_ISupportErrorInfo,
                                                                    m_xSupportErrorInfo) END_INTERFACE_MAP()

                HRESULT CAddressAutomation::XAddress::GetText(BSTR* p, WString (CAddressAutomation::*get)()) {
    // A null p is refused, but *p is treated as an in/out string. Whatever it holds is freed only
    // after the new text has been allocated, so a failed allocation leaves the caller's string
    // untouched.
    if (p == nullptr) return E_POINTER;
    return Dual([&] {
        BSTR text = AllocBstrOrThrow((This()->*get)());
        SysFreeString(*p);  // in and out: the caller's text is replaced
        *p = text;
    });
}
// One body serves every address setter; the member pointer picks which field receives the
// converted text.
HRESULT CAddressAutomation::XAddress::PutText(BSTR v, void (CAddressAutomation::*put)(const WString&)) {
    return Dual([&] { (This()->*put)(BstrToW(v)); });
}
// Every dual text property goes through PutText and GetText, so all of them share the same null
// check and in/out handling.
HRESULT CAddressAutomation::XAddress::put_Address(BSTR v) {
    return PutText(v, &CAddressAutomation::SetAddressAuto);
}
HRESULT CAddressAutomation::XAddress::get_Address(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetAddressAuto);
}
HRESULT CAddressAutomation::XAddress::put_Telephone(BSTR v) {
    return PutText(v, &CAddressAutomation::SetTelephoneAuto);
}
HRESULT CAddressAutomation::XAddress::get_Telephone(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetTelephoneAuto);
}
HRESULT CAddressAutomation::XAddress::put_Facsimile(BSTR v) {
    return PutText(v, &CAddressAutomation::SetFacsimileAuto);
}
HRESULT CAddressAutomation::XAddress::get_Facsimile(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetFacsimileAuto);
}
HRESULT CAddressAutomation::XAddress::get_Application(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([&] { return ApplicationDual(pp); });
}
HRESULT CAddressAutomation::XAddress::get_Parent(IDispatch** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = nullptr;
    return Dual([] {});
}
// Key has only a get_ part, so it stays read-only on the dual route as well.
HRESULT CAddressAutomation::XAddress::get_Key(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetKey);
}
HRESULT CAddressAutomation::XAddress::put_PostCode(BSTR v) {
    return PutText(v, &CAddressAutomation::SetPostCodeAuto);
}
HRESULT CAddressAutomation::XAddress::get_PostCode(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetPostCodeAuto);
}
HRESULT CAddressAutomation::XAddress::put_Email(BSTR v) {
    return PutText(v, &CAddressAutomation::SetEmailAuto);
}
HRESULT CAddressAutomation::XAddress::get_Email(BSTR* p) {
    return GetText(p, &CAddressAutomation::GetEmailAuto);
}
