/*
 * Presents a record's history lists to automation: a sheep's events, lambings and tuppings, and a
 * lambing record's lambs. CHistoryCollection holds no elements of its own; its Count, Item, Delete
 * and enumeration call ElementCount, ElementAt and DeleteAt, which each subclass maps onto its
 * owner's list, so a collection shows the owner's current list. Each collection, enumeration
 * clones included, registers in the owner's CHistoryViews when built and unregisters when
 * destroyed, and when the owner calls DetachAll every registered view loses its owner. Public
 * entry points reach Owner() before touching the list, and it throws once the owner is gone.
 */
#include "records/history_collections.h"

#include <algorithm>
#include <stdexcept>

#include "abi/breed_abi.h"
#include "records/event.h"
#include "records/flock_document.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"

// ---- the views an owner made ---------------------------------------------------------------------

void CHistoryViews::Add(CHistoryCollection* view) {
    // The list is made on first Add, so an owner that never hands out a collection holds only a
    // null pointer.
    if (!m_pViews) m_pViews = std::make_unique<std::vector<CHistoryCollection*>>();
    m_pViews->push_back(view);
}

void CHistoryViews::Remove(CHistoryCollection* view) {
    // Removes every entry for the view; a view never added, or a list never made, changes nothing.
    if (m_pViews) m_pViews->erase(std::remove(m_pViews->begin(), m_pViews->end(), view), m_pViews->end());
}

void CHistoryViews::DetachAll() {
    // The list is moved out first: m_pViews is null while the views are told, so a Remove reached
    // during the loop cannot change the vector being walked.
    const std::unique_ptr<std::vector<CHistoryCollection*>> views = std::move(m_pViews);
    if (views)
        for (CHistoryCollection* view : *views) view->OwnerGone();
}

// ---- the shared behaviour ------------------------------------------------------------------------

CHistoryCollection::CHistoryCollection(CCmdTarget* owner, CHistoryViews* views)
    : m_pOwner(owner), m_pViews(views) {
    EnableAutomation();
    if (m_pViews != nullptr) m_pViews->Add(this);
}

CHistoryCollection::CHistoryCollection(const CHistoryCollection& other)
    : CAutoCollection(other), m_pOwner(other.m_pOwner), m_pViews(other.m_pViews) {
    // A copy registers on its own so DetachAll also reaches enumeration clones.
    if (m_pViews != nullptr) m_pViews->Add(this);
}

CHistoryCollection::~CHistoryCollection() {
    // Unregistering keeps the owner from calling OwnerGone on a destroyed view.
    if (m_pViews != nullptr) m_pViews->Remove(this);
}

void CHistoryCollection::OwnerGone() {
    // Clearing m_pViews as well means the destructor will not call Remove on a list the owner has
    // already dropped.
    m_pOwner = nullptr;
    m_pViews = nullptr;
    MarkDetached();
}

CCmdTarget* CHistoryCollection::Owner() const {
    // Three refusals in order: this view marked detached, no owner (RPC_E_DISCONNECTED), then the
    // owner itself detached.
    ThrowIfDetached();
    if (m_pOwner == nullptr) AfxThrowOleException(RPC_E_DISCONNECTED);
    // A record removed from its document refuses its collections' calls as well as its own.
    m_pOwner->ThrowIfDetached();
    return m_pOwner;
}

LONG CHistoryCollection::GetCount() {
    // Called only for its checks; the returned owner is not needed here.
    Owner();
    return ElementCount();
}

IDispatch* CHistoryCollection::GetParent() {
    return Owner()->GetIDispatch(true);
}

IDispatch* CHistoryCollection::GetApplication() {
    Owner();
    return AfxOleGetApplicationDispatch();
}

IDispatch* CHistoryCollection::Item(const VARIANT& index) {
    Owner();
    return ElementAt(GetItemIndex(index))->GetIDispatch(true);
}

void CHistoryCollection::Delete(const VARIANT& index) {
    Owner();
    DeleteAt(GetItemIndex(index));
}

void CHistoryCollection::EnumItem(LONG index, VARIANT* pItem) {
    Owner();
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = ElementAt(index)->GetIDispatch(true);
}

// Converts the dual caller's index to VT_I4 and returns a failed conversion's HRESULT instead of
// throwing; the owner check before it still throws.
HRESULT CHistoryCollection::DualIndex(const VARIANT& index, bool whole32, LONG* pIndex) {
    Owner();
    COleVariant number;
    HRESULT hr = VariantChangeType(&number, &index, 0, VT_I4);
    if (FAILED(hr)) return hr;
    // With whole32 false only the low 16 bits count, read as a signed short: 65536 becomes 0, the
    // first item, and 65535 becomes -1, which is refused below.
    const LONG i = whole32 ? number.lVal : static_cast<SHORT>(number.lVal & 0xFFFF);
    // The framework's invalid-argument failure, not an OLE exception: the dual caller gets
    // E_UNEXPECTED with error information, as from any other failure without a status of its own.
    if (i < 0 || i >= ElementCount()) throw std::invalid_argument("index outside the collection");
    *pIndex = i;
    return S_OK;
}

// ---- CEvents -------------------------------------------------------------------------------------

CEvents::CEvents(CSheep* sheep) : CHistoryCollection(sheep, &sheep->HistoryViews()) {}

CSheep* CEvents::Sheep() const {
    return static_cast<CSheep*>(Owner());
}
// Each subclass reads the owner's list fresh on every call, so counts and items follow edits made
// through the owner.
LONG CEvents::ElementCount() {
    return Sheep()->GetEventCount();
}
CRefPtr<CCmdTarget> CEvents::ElementAt(LONG index) {
    return Sheep()->GetEventAt(index);
}
void CEvents::DeleteAt(LONG index) {
    Sheep()->RemoveEventAt(index, true);
}
// Checks the owner before cloning; the copy shares the owner and registers itself as a view.
CAutoCollection* CEvents::EnumClone() {
    Owner();
    return new CEvents(*this);
}

// The plug-in turns the name into a code, CreateForAutomation checks and builds the event, and
// only then is the owner set and the event added, so a refused call adds nothing to the sheep. A
// document without the naming function gives E_NOTIMPL.
CRefPtr<CEvent> CEvents::AddEvent(DATE date, const WString& codeName, const VARIANT& parameters) {
    CSheep* sheep = Sheep();
    IFlockDocument* doc = sheep->GetDocument();
    auto codeOf =
        reinterpret_cast<PFN_CVLGetIDsFromNames>(doc ? doc->GetBreedProc("CVLGetIDsFromNames") : nullptr);
    if (codeOf == nullptr)
        AfxThrowOleDispatchExceptionSc(E_NOTIMPL, u"The animal's breed plug-in cannot name event codes.");
    const auto code = static_cast<uint32_t>(codeOf(codeName.c_str()));
    const VARIANT& given = VariantDeref(parameters);
    // A default COleVariant is VT_EMPTY, so an omitted Parameters argument reaches
    // CreateForAutomation as no parameters.
    COleVariant none;
    auto event = CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(
        date, code, IsMissingArgument(given) ? static_cast<const VARIANT&>(none) : given));
    event->SetOwner(sheep);
    sheep->AddEvent(event, true);
    return event;
}

IDispatch* CEvents::Add(DATE date, const WString& codeName, const VARIANT& parameters) {
    return AddEvent(date, codeName, parameters)->GetIDispatch(true);
}

HRESULT CEvents::XEvents::Add(DATE date, BSTR codeName, VARIANT parameters, IEvent** ppEvent) {
    if (ppEvent == nullptr) return E_POINTER;
    *ppEvent = nullptr;
    return Dual([&] {
        // The local reference holds the event while the dual interface is taken from it.
        CRefPtr<CEvent> event = This()->AddEvent(date, BstrToW(codeName), parameters);
        *ppEvent = CRecordInterface<IEvent>(event.Get(), IID_IEvent).Detach();
    });
}

BEGIN_DISPATCH_MAP(CEvents)
DispProperty<VT_I4, &CEvents::GetCount>(u"Count"), DispProperty<VT_DISPATCH, &CEvents::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CEvents::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CEvents::Item, VT_VARIANT>(u"Item"),
    DispMethod<VT_DISPATCH, &CEvents::Add, VT_DATE, VT_BSTR, VT_VARIANT>(u"Add"),
    DispMethod<VT_EMPTY, &CEvents::Delete, VT_VARIANT>(u"Delete"),
    DispProperty<VT_UNKNOWN, &CEvents::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM), DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CEvents, CAutoCollection) INTERFACE_PART(IID_IEventsDisp, m_xDispatch)
            INTERFACE_PART(IID_IEvents, m_xEvents) INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo)
                END_INTERFACE_MAP()

    // ---- CLambingHistory -----------------------------------------------------------------------------

    CLambingHistory::CLambingHistory(CSheep* sheep)
    : CHistoryCollection(sheep, &sheep->HistoryViews()) {}

CSheep* CLambingHistory::Sheep() const {
    return static_cast<CSheep*>(Owner());
}
LONG CLambingHistory::ElementCount() {
    return Sheep()->GetLambingCount();
}
CRefPtr<CCmdTarget> CLambingHistory::ElementAt(LONG index) {
    return CRefPtr<CCmdTarget>(Sheep()->GetLambingAt(index));
}
void CLambingHistory::DeleteAt(LONG index) {
    Sheep()->RemoveLambingAt(index);
}
CAutoCollection* CLambingHistory::EnumClone() {
    Owner();
    return new CLambingHistory(*this);
}

BEGIN_DISPATCH_MAP(CLambingHistory)
DispProperty<VT_I4, &CLambingHistory::GetCount>(u"Count"),
    DispProperty<VT_DISPATCH, &CLambingHistory::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CLambingHistory::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CLambingHistory::Item, VT_VARIANT>(u"Item"),
    DispMethod<VT_EMPTY, &CLambingHistory::Delete, VT_VARIANT>(u"Delete"),
    DispProperty<VT_UNKNOWN, &CLambingHistory::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CLambingHistory, CAutoCollection)
            INTERFACE_PART(IID_ILambingHistoryDisp, m_xDispatch)
                INTERFACE_PART(IID_ILambingHistory, m_xLambingHistory)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

    // ---- CTuppingHistory -----------------------------------------------------------------------------

    CTuppingHistory::CTuppingHistory(CSheep* sheep)
    : CHistoryCollection(sheep, &sheep->HistoryViews()) {}

CSheep* CTuppingHistory::Sheep() const {
    return static_cast<CSheep*>(Owner());
}
LONG CTuppingHistory::ElementCount() {
    return Sheep()->GetTuppingCount();
}
CRefPtr<CCmdTarget> CTuppingHistory::ElementAt(LONG index) {
    return CRefPtr<CCmdTarget>(Sheep()->GetTuppingAt(index));
}
void CTuppingHistory::DeleteAt(LONG index) {
    Sheep()->RemoveTuppingAt(index);
}
CAutoCollection* CTuppingHistory::EnumClone() {
    Owner();
    return new CTuppingHistory(*this);
}

BEGIN_DISPATCH_MAP(CTuppingHistory)
DispProperty<VT_I4, &CTuppingHistory::GetCount>(u"Count"),
    DispProperty<VT_DISPATCH, &CTuppingHistory::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CTuppingHistory::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CTuppingHistory::Item, VT_VARIANT>(u"Item"),
    DispMethod<VT_EMPTY, &CTuppingHistory::Delete, VT_VARIANT>(u"Delete"),
    DispProperty<VT_UNKNOWN, &CTuppingHistory::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CTuppingHistory, CAutoCollection)
            INTERFACE_PART(IID_ITuppingHistoryDisp, m_xDispatch)
                INTERFACE_PART(IID_ITuppingHistory, m_xTuppingHistory)
                    INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo) END_INTERFACE_MAP()

    // ---- CLambs --------------------------------------------------------------------------------------

    CLambs::CLambs(CEweLambingData* record)
    : CHistoryCollection(record, &record->HistoryViews()) {}

CEweLambingData* CLambs::Record() const {
    return static_cast<CEweLambingData*>(Owner());
}
LONG CLambs::ElementCount() {
    return Record()->GetLambCount();
}
CRefPtr<CCmdTarget> CLambs::ElementAt(LONG index) {
    return CRefPtr<CCmdTarget>(Record()->GetLambAt(index));
}
// Removing a lamb, like adding one, also stamps the lambing record as edited.
void CLambs::DeleteAt(LONG index) {
    CEweLambingData* record = Record();
    record->RemoveLambAt(index);
    record->SetEditedNow();
}
CAutoCollection* CLambs::EnumClone() {
    Owner();
    return new CLambs(*this);
}

// Each call adds one new default-built CLambData to the record and stamps the record as edited.
CCmdTarget* CLambs::AddLamb() {
    CEweLambingData* record = Record();
    auto lamb = MakeRef<CLambData>();
    record->AddLamb(lamb);
    record->SetEditedNow();
    return lamb.Get();  // the record holds it
}

// The VARIANT argument is accepted for the dispatch signature and never read; every call adds one
// lamb, as the dual Add, which takes no argument, does.
IDispatch* CLambs::Add(const VARIANT&) {
    return AddLamb()->GetIDispatch(true);
}

HRESULT CLambs::XLambs::Add(ILambData** ppLamb) {
    if (ppLamb == nullptr) return E_POINTER;
    *ppLamb = nullptr;
    return Dual([&] { *ppLamb = CRecordInterface<ILambData>(This()->AddLamb(), IID_ILambData).Detach(); });
}

BEGIN_DISPATCH_MAP(CLambs)
DispProperty<VT_I4, &CLambs::GetCount>(u"Count"), DispProperty<VT_DISPATCH, &CLambs::GetParent>(u"Parent"),
    DispProperty<VT_DISPATCH, &CLambs::GetApplication>(u"Application"),
    DispMethod<VT_DISPATCH, &CLambs::Item, VT_VARIANT>(u"Item"),
    DispMethod<VT_EMPTY, &CLambs::Delete, VT_VARIANT>(u"Delete"),
    DispMethod<VT_DISPATCH, &CLambs::Add, VT_VARIANT>(u"Add"),
    DispProperty<VT_UNKNOWN, &CLambs::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM), DispDefValue(u"Item"),
    END_DISPATCH_MAP()

        BEGIN_INTERFACE_MAP(CLambs, CAutoCollection) INTERFACE_PART(IID_ILambsDisp, m_xDispatch)
            INTERFACE_PART(IID_ILambs, m_xLambs) INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo)
                END_INTERFACE_MAP()
