/*
 * Presents a document's animals to automation as a collection, optionally narrowed to those a
 * criteria object matches. A CRecords registers itself in the link lists of its document and its
 * criteria, so OnOwnerGone can cut it loose when either one goes. After that, each call made
 * through Document() throws E_UNEXPECTED. Lookups turn a variant into a document index by tattoo
 * or by position, and Add creates and files new animals. The object is also its own enumerator:
 * m_nPosition holds the next matching index and Advance moves it forward, while each enumeration
 * or clone gets a fresh CRecords so that walks stay independent.
 */
#include "records/records_collection.h"

#include "platform/strings.h"
#include "records/criteria_automation.h"
#include "records/sheep.h"
#include "records/value_rules.h"

IMPLEMENT_DYNCREATE(CRecords, CCmdTarget)

namespace {
// Raised together when a tattoo names no animal in the document. The message is filled with the
// tattoo and the document's title.
constexpr WORD kNoSuchTattooCode = 4;
constexpr unsigned IDS_NO_SUCH_TATTOO = 109;
}  // namespace

CRecords::CRecords() {
    // This constructor is used when the collection is made by name: no document or criteria is
    // linked, so any use of the document throws.
    EnableAutomation();
}

CRecords::CRecords(IAutomationDocument* doc, CComCriteria* criteria)
    : m_pDocument(doc), m_pCriteria(criteria) {
    EnableAutomation();
    // Registering lets the document and the criteria call OnOwnerGone when they go; the destructor
    // undoes both registrations.
    if (m_pDocument) m_pDocument->GetAutomationLinks().Add(this);
    if (m_pCriteria) m_pCriteria->GetLinks().Add(this);
    // Runs after the links are set, so with criteria the first position already skips animals that
    // do not match.
    ResetPosition();
}

CRecords::~CRecords() {
    if (m_pDocument) m_pDocument->GetAutomationLinks().Remove(this);
    if (m_pCriteria) m_pCriteria->GetLinks().Remove(this);
}

// Whichever owner is going, both pointers are dropped, and only the surviving owner's list is
// edited here. MarkDetached runs in every case, even for an owner this collection does not
// recognise.
void CRecords::OnOwnerGone(COwnerLinks* owner) {
    if (m_pDocument && owner == &m_pDocument->GetAutomationLinks()) {
        m_pDocument = nullptr;
        if (m_pCriteria) {
            m_pCriteria->GetLinks().Remove(this);
            m_pCriteria = nullptr;
        }
    } else if (m_pCriteria && owner == &m_pCriteria->GetLinks()) {
        m_pCriteria = nullptr;
        if (m_pDocument) {
            m_pDocument->GetAutomationLinks().Remove(this);
            m_pDocument = nullptr;
        }
    }
    MarkDetached();
}

IAutomationDocument* CRecords::Document() const {
    // A collection made by name (dynamic creation) has no document to read.
    if (!m_pDocument) AfxThrowOleException(E_UNEXPECTED);
    return m_pDocument;
}

// Without criteria every index matches. With criteria, an index that holds no animal counts as not
// matching. m_pDocument is used without a check; the callers here confirm a document first.
bool CRecords::Matches(int index) const {
    if (!m_pCriteria) return true;
    CSheep* sheep = m_pDocument->GetSheepAt(index);
    return sheep && sheep->MatchesCriteria(m_pCriteria->GetCriteria());
}

// Example with six animals where the criteria matches indexes 2 and 5: from -1, the position goes
// to 0 and skips to 2; the next call goes to 3 and skips to 5; the one after reaches 6, which
// equals the count and ends the walk.
void CRecords::Advance() {
    ++m_nPosition;
    if (!m_pCriteria || !m_pDocument) return;
    const int count = m_pDocument->GetSheepCount();
    while (m_nPosition < count && !Matches(m_nPosition)) ++m_nPosition;
}

void CRecords::ResetPosition() {
    m_nPosition = -1;
    // From -1, one Advance lands on 0, or with criteria on the first matching index. With no
    // document the position stays at -1.
    if (m_pDocument) Advance();
}

// ---- lookups ---------------------------------------------------------------------------------

int CRecords::IndexFromVariant(const VARIANT& index) {
    IAutomationDocument* doc = Document();
    const VARIANT& src = VariantDeref(index);
    int found = -1;
    // An animal named with digits ("123") is that animal before the text is read as a number.
    if (src.vt == VT_BSTR && doc->FindSheepIndex(BstrToW(src.bstrVal), &found)) return found;

    COleVariant number;
    // Anything that coerces to a 16-bit integer is taken as a position, so a BSTR "3" that is no
    // tattoo lands here as index 3. A value of 70000 fails with an overflow HRESULT, which is
    // thrown as it is and is not tried as a tattoo.
    HRESULT hr = VariantChangeType(&number, &src, 0, VT_I2);
    if (SUCCEEDED(hr)) {
        // Positions in a selection are not addressable by number.
        if (IsFiltered()) AfxThrowOleException(E_INVALIDARG);
        // Valid positions run from 0 to count-1; with 10 animals, a position of 10 raises the
        // collection bounds error.
        if (number.iVal < 0 || number.iVal >= doc->GetSheepCount())
            AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
        return number.iVal;
    }
    if (hr != DISP_E_TYPEMISMATCH) AfxThrowOleException(hr);

    // Only a type mismatch gets this far, such as the BSTR "ABC". The coerced text is looked up as
    // a tattoo, and failure raises code 4.
    COleVariant text;
    hr = VariantChangeType(&text, &src, 0, VT_BSTR);
    if (FAILED(hr)) AfxThrowOleException(hr);
    const WString tattoo = BstrToW(text.bstrVal);
    if (!doc->FindSheepIndex(tattoo, &found))
        AfxThrowOleDispatchException(
            kNoSuchTattooCode,
            FormatPlaceholders(LoadCvlString(IDS_NO_SUCH_TATTOO), {tattoo, doc->GetTitle()}),
            IDS_NO_SUCH_TATTOO);
    return found;
}

CSheep* CRecords::GetSheep(const VARIANT& index) {
    const int i = IndexFromVariant(index);
    return Document()->GetSheepAt(i);
}

// Goes from EID to tattoo to animal. An EID with no tattoo gives null rather than an error.
CSheep* CRecords::FindByEID(ULONGLONG eid) {
    IAutomationDocument* doc = Document();
    WString tattoo;
    if (!doc->LookupTattooByEID(eid, &tattoo)) return nullptr;
    return doc->FindSheep(tattoo);
}

CSheep* CRecords::AddSheep(const WString& tattoo, SHORT sex, bool farmerKept) {
    IAutomationDocument* doc = Document();
    // A script cannot be asked to keep a tattoo, as the Add dialog asks the farmer.
    if (const std::string fault = TattooFault(tattoo); !fault.empty())
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, RefusalMessage(fault));
    // farmerKept skips only the breed's tattoo refusal. TattooFault still applies, so a faulty
    // tattoo is refused even when kept.
    if (!farmerKept && BreedRefusesTattoo(doc, tattoo))
        AfxThrowOleDispatchExceptionSc(E_INVALIDARG, RefusalMessage(TattooRefusal(tattoo)));
    // Two references exist from here on: the one Adopt takes over from new, and the one AddRef
    // adds for the document. If the document declines to file the animal, its reference is
    // released and the CRefPtr drops the other on return. On success, Detach passes the creator's
    // reference to the caller.
    CRefPtr<CSheep> sheep = CRefPtr<CSheep>::Adopt(new CSheep(tattoo.c_str(), sex, doc));
    sheep->AddRef();  // the document's, when it files the animal
    if (doc->AddSheep(sheep.Get(), false) < 0) {
        // The user kept the animal already filed under that name: nothing to hand out.
        sheep->Release();
        return nullptr;
    }
    return sheep.Detach();
}

// ---- dispatch members ------------------------------------------------------------------------

IDispatch* CRecords::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

IDispatch* CRecords::GetParent() {
    // A criteria-filtered collection reports the criteria object as its parent; otherwise the
    // parent is the document.
    if (m_pCriteria) return m_pCriteria->GetIDispatch(true);
    return Document()->GetDocumentDispatch();
}

LONG CRecords::GetCount() {
    IAutomationDocument* doc = Document();
    const int count = doc->GetSheepCount();
    // A filtered count walks every animal and tests each one, so its cost grows with the document
    // size, not with the number of matches.
    if (!IsFiltered()) return count;
    LONG matches = 0;
    for (int i = 0; i < count; ++i)
        if (Matches(i)) ++matches;
    return matches;
}

IDispatch* CRecords::Item(const VARIANT& index) {
    CSheep* sheep = GetSheep(index);
    return sheep ? sheep->GetIDispatch(true) : nullptr;
}

IDispatch* CRecords::GetByEID(ULONGLONG eid) {
    CSheep* sheep = FindByEID(eid);
    return sheep ? sheep->GetIDispatch(true) : nullptr;
}

IDispatch* CRecords::Add(const WString& tattoo, SHORT sex) {
    // Adopts the reference that AddSheep handed over and drops it on return, after the caller's
    // dispatch pointer has been taken. The result is null when the document declined the animal.
    CRefPtr<CSheep> sheep = CRefPtr<CSheep>::Adopt(AddSheep(tattoo, sex));
    return sheep ? sheep->GetIDispatch(true) : nullptr;
}

void CRecords::Delete(const VARIANT& index) {
    const int i = IndexFromVariant(index);
    // Uses the same index rules as Item, so on a filtered collection a number is refused and only
    // a tattoo can name the animal.
    Document()->DeleteSheep(i);
}

IUnknown* CRecords::GetNewEnum() {
    // A collection of its own over the same animals, at the first: walks never move each other.
    auto* walk = new CRecords(Document(), m_pCriteria);
    return walk->GetControllingUnknown();  // its first reference goes to the caller
}

const CDispatchTable* CRecords::GetDispatchMap() const {
    // The table is built once, on the first call. Item is the default member, so Records(x) reads
    // as Records.Item(x), and _NewEnum carries DISPID_NEWENUM, the id that For Each asks for.
    static const CDispatchTable table{
        DispProperty<VT_DISPATCH, &CRecords::GetApplication>(u"Application"),
        DispProperty<VT_DISPATCH, &CRecords::GetParent>(u"Parent"),
        DispProperty<VT_I4, &CRecords::GetCount>(u"Count"),
        DispMethod<VT_DISPATCH, &CRecords::Item, VT_VARIANT>(u"Item"),
        DispMethod<VT_DISPATCH, &CRecords::GetByEID, VT_UI8>(u"GetByEID"),
        DispMethod<VT_DISPATCH, &CRecords::Add, VT_BSTR, VT_I2>(u"Add"),
        DispMethod<VT_EMPTY, &CRecords::Delete, VT_VARIANT>(u"Delete"),
        DispDefValue(u"Item"),
        DispProperty<VT_UNKNOWN, &CRecords::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    };
    return &table;
}

IUnknown* CRecords::GetInterface(REFIID iid) {
    // Each IID maps to its nested part; anything else falls through to CCmdTarget's own lookup.
    if (iid == IID_IRecordsDisp) return &m_xDispatch;
    if (iid == IID_IRecords) return &m_xRecords;
    if (iid == IID_IEnumVARIANT) return &m_xEnumVARIANT;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CCmdTarget::GetInterface(iid);
}

// ---- the enumerator --------------------------------------------------------------------------

HRESULT CRecords::EnumNext(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    // When more than one element is asked for, the count out-pointer is required. Every slot is
    // set to VT_EMPTY before fetching, so slots left unfilled are still defined.
    if (celt > 1 && pCeltFetched == nullptr) return E_INVALIDARG;
    if (pCeltFetched) *pCeltFetched = 0;
    if (celt > 0 && rgVar == nullptr) return E_POINTER;
    for (ULONG i = 0; i < celt; ++i) VariantInit(&rgVar[i]);
    IAutomationDocument* doc = Document();
    const int count = doc->GetSheepCount();
    ULONG fetched = 0;
    // Each fetched animal gets a dispatch pointer with a reference the caller must release.
    // *pCeltFetched is updated as each item arrives, so an E_UNEXPECTED part way through still
    // reports how many slots were filled. Example: with 3 matches left and celt 5, 3 are fetched
    // and the result is S_FALSE.
    while (m_nPosition < count && fetched < celt) {
        CSheep* sheep = doc->GetSheepAt(m_nPosition);
        if (!sheep) return E_UNEXPECTED;
        rgVar[fetched].vt = VT_DISPATCH;
        rgVar[fetched].pdispVal = sheep->GetIDispatch(true);
        ++fetched;
        if (pCeltFetched) *pCeltFetched = fetched;
        Advance();
    }
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT CRecords::EnumSkip(ULONG celt) {
    const int count = Document()->GetSheepCount();
    for (ULONG i = 0; i < celt; ++i) {
        // Stops with S_FALSE once the position is past the last animal; with criteria, each step
        // jumps to the next match.
        if (m_nPosition >= count) return S_FALSE;
        Advance();
    }
    return S_OK;
}

HRESULT CRecords::EnumClone(IEnumVARIANT** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    auto* clone = new CRecords(Document(), m_pCriteria);
    // The clone starts where this enumerator stands, and from then on each moves independently.
    clone->m_nPosition = m_nPosition;
    *ppEnum = &clone->m_xEnumVARIANT;  // its first reference goes to the caller
    return S_OK;
}

// The enumerator part shares the collection's identity and reference count, so holding it keeps
// the whole CRecords alive.
HRESULT CRecords::XEnumVARIANT::QueryInterface(REFIID riid, void** ppv) {
    return m_pOwner->ExternalQueryInterface(riid, ppv);
}
ULONG CRecords::XEnumVARIANT::AddRef() {
    return m_pOwner->ExternalAddRef();
}
ULONG CRecords::XEnumVARIANT::Release() {
    return m_pOwner->ExternalRelease();
}
HRESULT CRecords::XEnumVARIANT::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    return DualCall(m_pOwner, IID_IEnumVARIANT,
                    [&] { return m_pOwner->EnumNext(celt, rgVar, pCeltFetched); });
}
HRESULT CRecords::XEnumVARIANT::Skip(ULONG celt) {
    return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { return m_pOwner->EnumSkip(celt); });
}
HRESULT CRecords::XEnumVARIANT::Reset() {
    return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { m_pOwner->ResetPosition(); });
}
HRESULT CRecords::XEnumVARIANT::Clone(IEnumVARIANT** ppEnum) {
    return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { return m_pOwner->EnumClone(ppEnum); });
}

// ---- the dual interface ----------------------------------------------------------------------

namespace {
// The animal's dual interface with a reference for the caller; null for no animal.
ISheep* SheepDual(CSheep* sheep) {
    return sheep ? CRecordInterface<ISheep>(sheep, IID_ISheep).Detach() : nullptr;
}
}  // namespace

HRESULT CRecords::XRecords::get__NewEnum(IUnknown** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return Dual([&] { *ppEnum = This()->GetNewEnum(); });
}

HRESULT CRecords::XRecords::Item(VARIANT index, ISheep** ppSheep) {
    if (!ppSheep) return E_POINTER;
    *ppSheep = nullptr;
    // An unknown tattoo or a bad position surfaces as the error IndexFromVariant throws; only a
    // null from GetSheepAt gives a null result.
    return Dual([&] { *ppSheep = SheepDual(This()->GetSheep(index)); });
}

HRESULT CRecords::XRecords::get_Application(IDispatch** ppApplication) {
    if (!ppApplication) return E_POINTER;
    *ppApplication = nullptr;
    return Dual([&] { return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication)); });
}

HRESULT CRecords::XRecords::get_Parent(IDispatch** ppParent) {
    if (!ppParent) return E_POINTER;
    *ppParent = nullptr;
    return Dual([&] { *ppParent = This()->GetParent(); });
}

HRESULT CRecords::XRecords::get_Count(LONG* pCount) {
    if (!pCount) return E_POINTER;
    return Dual([&] { *pCount = This()->GetCount(); });
}

HRESULT CRecords::XRecords::GetByEID(ULONGLONG eid, ISheep** ppSheep) {
    if (!ppSheep) return E_POINTER;
    *ppSheep = nullptr;
    // An EID with no tattoo yields a null ISheep rather than an error, unlike Item.
    return Dual([&] { *ppSheep = SheepDual(This()->FindByEID(eid)); });
}

HRESULT CRecords::XRecords::Add(BSTR tattoo, SHORT sex, ISheep** ppSheep) {
    if (!ppSheep) return E_POINTER;
    *ppSheep = nullptr;
    return Dual([&] {
        // The CRefPtr drops AddSheep's reference after SheepDual has taken the caller's own.
        CRefPtr<CSheep> sheep = CRefPtr<CSheep>::Adopt(This()->AddSheep(BstrToW(tattoo), sex));
        *ppSheep = SheepDual(sheep.Get());
    });
}

HRESULT CRecords::XRecords::Delete(VARIANT index) {
    return Dual([&] { This()->Delete(index); });
}

HRESULT CRecords::XRecords::AddKept(BSTR tattoo, SHORT sex, ISheep** ppSheep) {
    if (!ppSheep) return E_POINTER;
    *ppSheep = nullptr;
    return Dual([&] {
        // Passes farmerKept as true, so the breed's tattoo refusal is skipped but TattooFault
        // still applies.
        CRefPtr<CSheep> sheep = CRefPtr<CSheep>::Adopt(This()->AddSheep(BstrToW(tattoo), sex, true));
        *ppSheep = SheepDual(sheep.Get());
    });
}
