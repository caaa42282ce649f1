/*
 * Exposes the sheep document to automation clients in two ways: the dispatch table of
 * GetDispatchMap maps names to members, and the nested XDocument dual interface calls the same
 * members inside Dual. Doc() treats this object as the CSheepDoc it is part of, so every member
 * works on that document's stores and flags. The records, criteria, addresses, breed and windows
 * objects are created on first request, cached in members and handed out again until the
 * destructor detaches and releases them. Members that need the program's windows go through Frame,
 * which throws a not-implemented dispatch error with a caller-given text when no frame is set.
 */
#include "document/core/document_automation.h"

#include <sys/stat.h>

#include "document/core/sheep_doc.h"
#include "records/addresses_collection.h"
#include "records/breeds.h"
#include "records/criteria_automation.h"
#include "records/record_automation.h"
#include "records/records_collection.h"

namespace {

// Both colour members build their key here, so get and set agree; for example year 2021 gives
// "2021" and -1 gives "-1".
WString YearKey(SHORT year) {
    return FormatW("%d", static_cast<int>(year));
}

// The error carries E_NOTIMPL and the given text; being noreturn lets Frame dereference the frame
// right after the check.
[[noreturn]] void NotAvailable(const char16_t* what) {
    AfxThrowOleDispatchExceptionSc(E_NOTIMPL, what);
}

}  // namespace

CDocumentAutomation::CDocumentAutomation() {
    // Sets up the object's dispatch support before any client can reach it.
    EnableAutomation();
}

CDocumentAutomation::~CDocumentAutomation() {
    // Clients that still hold a collection get an error from their next call, never this document.
    m_links.DetachAll();
    // Collections are released only after the links are detached, so a client that still holds one
    // meets the detached state rather than this document.
    m_records.Reset();
    m_criterias.Reset();
    m_addresses.Reset();
    // Drops the one reference kept since CreateWindows; each client got its own AddRef.
    if (m_pWindows) m_pWindows->Release();
    if (m_breed) m_breed->DetachFromParent();
}

// The text is what a client sees when the document has no frame, so each caller passes its own.
IDocumentFrame& CDocumentAutomation::Frame(const char16_t* what) {
    if (!m_pFrame) NotAvailable(what);
    return *m_pFrame;
}

// ---- the document seen by records and collections ----------------------------------------------

CSheepDoc& CDocumentAutomation::Doc() {
    // The cast holds only because the object's dynamic type is CSheepDoc; these members cannot
    // serve any other derived class.
    return static_cast<CSheepDoc&>(*this);
}

const CSheepDoc& CDocumentAutomation::Doc() const {
    return static_cast<const CSheepDoc&>(*this);
}

const std::map<WString, CRefPtr<CAddress>>& CDocumentAutomation::GetAddressMap() const {
    return Doc().GetStores().Addresses();
}

bool CDocumentAutomation::DeleteAddress(const WString& name) {
    // A name that is not deleted returns false without any view hint.
    if (!Doc().GetStores().DeleteAddress(name)) return false;
    // The address views follow a script's deletion as they follow the user's.
    Doc().UpdateAllViews(nullptr, HINT_ADDRESS, nullptr);
    return true;
}

bool CDocumentAutomation::RunAddressBrowser(long windowHandle, WString* name) {
    // Throws without a frame; with one, the browser's answer is returned and the frame fills name.
    return Frame(u"The address browser needs the program's windows.").RunAddressBrowser(windowHandle, name);
}

// ---- dispatch members --------------------------------------------------------------------------

WString CDocumentAutomation::GetAttribute(SHORT index) {
    // The index is taken as unsigned, so -1 from a client reaches the document as 65535.
    return Doc().GetDocString(static_cast<uint16_t>(index));
}

void CDocumentAutomation::SetAttributeAuto(SHORT index, const WString& value) {
    Doc().SetAttribute(static_cast<uint16_t>(index), value);
}

WString CDocumentAutomation::GetDefaultEartagColour(SHORT year) {
    // A year with no stored colour gives an empty string rather than an error.
    auto it = Doc().GetStores().YearColours().find(YearKey(year));
    return it == Doc().GetStores().YearColours().end() ? WString() : it->second;
}

void CDocumentAutomation::SetDefaultEartagColour(SHORT year, const WString& colour) {
    // operator[] inserts a new year or overwrites an existing one; no view is told.
    Doc().GetStores().YearColours()[YearKey(year)] = colour;
}

WString CDocumentAutomation::GetName() {
    // The document title, also the object's default value through DispDefValue.
    return GetTitle();
}

WString CDocumentAutomation::GetFullName() {
    // Unlike the members that use Frame, this gives an empty path instead of throwing when there
    // is no frame; the Path property reads the same value.
    return m_pFrame ? m_pFrame->GetPathName() : WString();
}

// The summary information keeps its texts in the ANSI code page; a put does not mark the document
// modified.
WString CDocumentAutomation::GetAuthor() {
    return AnsiToW(m_summary.m_author);
}
void CDocumentAutomation::SetAuthor(const WString& value) {
    m_summary.m_author = WToAnsi(value);
}
WString CDocumentAutomation::GetComments() {
    return AnsiToW(m_summary.m_comments);
}
void CDocumentAutomation::SetComments(const WString& value) {
    m_summary.m_comments = WToAnsi(value);
}
WString CDocumentAutomation::GetKeywords() {
    return AnsiToW(m_summary.m_keywords);
}
void CDocumentAutomation::SetKeywords(const WString& value) {
    m_summary.m_keywords = WToAnsi(value);
}

IDispatch* CDocumentAutomation::GetApplication() {
    // Parent below gives the same application object.
    return AfxOleGetApplicationDispatch();
}

IDispatch* CDocumentAutomation::GetParent() {
    return AfxOleGetApplicationDispatch();
}

CRecords* CDocumentAutomation::GetRecordsObject() {
    // Adopt takes the new object's first reference, so the cache owns exactly one and every later
    // call returns the same object.
    if (!m_records) m_records = CRefPtr<CRecords>::Adopt(new CRecords(this, nullptr));
    return m_records.Get();
}

CComCriterias* CDocumentAutomation::GetCriteriaObject() {
    if (!m_criterias) m_criterias = CRefPtr<CComCriterias>::Adopt(new CComCriterias(this));
    return m_criterias.Get();
}

CAddresses* CDocumentAutomation::GetAddressesObject() {
    if (!m_addresses) m_addresses = CRefPtr<CAddresses>::Adopt(new CAddresses(this));
    return m_addresses.Get();
}

CComBreed* CDocumentAutomation::GetBreedObject() {
    const WString name = Doc().GetDocString(FARM_BREED);
    // A document given another breed hands out that breed from then on.
    if (m_breed && m_breed->GetName() != name) {
        m_breed->DetachFromParent();
        m_breed.Reset();
    }
    if (!m_breed) m_breed = CRefPtr<CComBreed>::Adopt(new CComBreed(this, name));
    return m_breed.Get();
}

IDispatch* CDocumentAutomation::GetRecords() {
    // GetIDispatch(true) adds a reference for the caller, while the cached object keeps its own.
    return GetRecordsObject()->GetIDispatch(true);
}

IDispatch* CDocumentAutomation::GetCriteriaCollection() {
    return GetCriteriaObject()->GetIDispatch(true);
}

IDispatch* CDocumentAutomation::GetAddresses() {
    return GetAddressesObject()->GetIDispatch(true);
}

IDispatch* CDocumentAutomation::GetWindows() {
    if (!m_pWindows) {
        m_pWindows = Frame(u"The document has no windows.").CreateWindows();
        // CreateWindows giving null is reported as out of memory, and nothing is cached, so the
        // next call tries again.
        if (!m_pWindows) AfxThrowOleException(E_OUTOFMEMORY);
    }
    // Each call adds a reference for the caller; the member's own reference is released in the
    // destructor.
    m_pWindows->AddRef();
    return m_pWindows;
}

BOOL CDocumentAutomation::GetSaved() {
    // Saved is the inverse of the document's modified flag.
    return Doc().IsModified() ? FALSE : TRUE;
}

BOOL CDocumentAutomation::GetReadOnly() {
    const WString path = GetFullName();
    // A document without a path (never saved, or no frame) or one the document marks read-only is
    // read-only without touching the file.
    if (path.empty() || Doc().IsReadOnly()) return TRUE;
    struct stat st {};
    // Attributes that cannot be read count as read-only.
    if (stat(WToUtf8(path).c_str(), &st) != 0) return TRUE;
    // Any write bit counts: mode 0644 gives FALSE, mode 0444 gives TRUE.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? TRUE : FALSE;
}

BOOL CDocumentAutomation::GetVisible() {
    // Throws without a frame, like every visibility and activation member.
    return Frame(u"The document has no windows.").IsFirstViewVisible() ? TRUE : FALSE;
}

void CDocumentAutomation::SetVisible(VARIANT_BOOL visible) {
    Frame(u"The document has no windows.").ShowFirstView(visible == VARIANT_TRUE);
}

WString CDocumentAutomation::GetXML() {
    // The text is UTF-8 in memory; clients get it as the property's wide string.
    return Utf8ToW(Doc().GetXMLText());
}

void CDocumentAutomation::SetXML(const WString& xml) {
    // The wide text goes to the document as is; only the get side converts from UTF-8.
    Doc().PutXMLText(xml);
}

IDispatch* CDocumentAutomation::LookupSignetAverages(SHORT sex, SHORT year) {
    auto& averages = Doc().GetStores().SignetAverages();
    // The key is built as year then sex, the reverse of this method's parameter order.
    auto it = averages.find(CDocumentStores::SignetKey(year, sex));
    // A missing entry and a null entry both give E_INVALIDARG.
    if (it == averages.end() || !it->second) AfxThrowOleException(E_INVALIDARG);
    // The caller gets its own reference to the stored averages object.
    return it->second->GetIDispatch(true);
}

void CDocumentAutomation::Save() {
    IDocumentFrame& frame = Frame(u"The document cannot be saved without the program's windows.");
    const WString path = frame.GetPathName();
    // A document that was never saved has no name to save under.
    if (path.empty()) AfxThrowOleException(E_INVALIDARG);
    // A failed save is reported only as E_FAIL, without further detail.
    if (!frame.SaveDocument(path)) AfxThrowOleException(E_FAIL);
}

void CDocumentAutomation::SaveAs(const VARIANT& fileName) {
    // Any VT_ERROR argument, the usual form of an omitted one, saves under the current path
    // instead.
    if (VariantDeref(fileName).vt == VT_ERROR) return Save();
    COleVariant name;
    // Any type the variant can convert to a string is accepted; a VT_I4 of 12 becomes the path
    // "12".
    const HRESULT hr = VariantChangeType(&name, &VariantDeref(fileName), 0, VT_BSTR);
    if (FAILED(hr)) AfxThrowOleException(hr);
    const WString path = BstrToW(name.bstrVal);
    if (path.empty()) AfxThrowOleException(E_INVALIDARG);
    if (!Frame(u"The document cannot be saved without the program's windows.").SaveDocument(path))
        AfxThrowOleException(E_FAIL);
}

void CDocumentAutomation::Close(const VARIANT& saveChanges, const VARIANT& fileName) {
    // The frame is fetched first, so a document without windows throws before anything is saved or
    // unmarked.
    IDocumentFrame& frame = Frame(u"The document has no windows to close.");
    const VARIANT& save = VariantDeref(saveChanges);
    bool saving = false;
    // Only the omitted-argument error skips the conversion; any other value must convert to a
    // boolean, so 0 means do not save and -1 means save.
    if (!(save.vt == VT_ERROR && save.scode == DISP_E_PARAMNOTFOUND)) {
        COleVariant b;
        const HRESULT hr = VariantChangeType(&b, &save, 0, VT_BOOL);
        if (FAILED(hr)) AfxThrowOleException(hr);
        saving = b.boolVal != VARIANT_FALSE;
    }
    // If SaveAs throws, the close below never happens and the document stays open.
    if (saving)
        SaveAs(fileName);
    else
        Doc().SetModifiedFlag(false);
    frame.CloseDocument();
}

void CDocumentAutomation::Print(const VARIANT&, const VARIANT&, const VARIANT&) {
    AfxThrowOleException(E_NOTIMPL);
}

void CDocumentAutomation::Activate() {
    Frame(u"The document has no windows.").ActivateFirstView();
}

const CDispatchTable* CDocumentAutomation::GetDispatchMap() const {
    using D = CDocumentAutomation;
    // Built once on first call; FullName and Path share one getter, and the Name default entry
    // makes Name the value a client gets from the object itself.
    static const CDispatchTable table{
        DispPropertyParam<VT_BSTR, &D::GetAttribute, &D::SetAttributeAuto, VT_I2>(u"Attribute"),
        DispPropertyParam<VT_BSTR, &D::GetDefaultEartagColour, &D::SetDefaultEartagColour, VT_I2>(
            u"DefaultEartagColour"),
        DispProperty<VT_BSTR, &D::GetName>(u"Name"),
        DispProperty<VT_BSTR, &D::GetFullName>(u"FullName"),
        DispProperty<VT_BSTR, &D::GetAuthor, &D::SetAuthor>(u"Author"),
        DispProperty<VT_BSTR, &D::GetComments, &D::SetComments>(u"Comments"),
        DispProperty<VT_BSTR, &D::GetKeywords, &D::SetKeywords>(u"Keywords"),
        DispProperty<VT_DISPATCH, &D::GetApplication>(u"Application"),
        DispProperty<VT_DISPATCH, &D::GetParent>(u"Parent"),
        DispProperty<VT_DISPATCH, &D::GetRecords>(u"Records"),
        DispProperty<VT_DISPATCH, &D::GetCriteriaCollection>(u"Criteria"),
        DispProperty<VT_BOOL, &D::GetSaved>(u"Saved"),
        DispProperty<VT_BOOL, &D::GetReadOnly>(u"ReadOnly"),
        DispProperty<VT_BSTR, &D::GetFullName>(u"Path"),
        DispProperty<VT_BOOL, &D::GetVisible, &D::SetVisible>(u"Visible"),
        DispProperty<VT_DISPATCH, &D::GetAddresses>(u"Addresses"),
        DispProperty<VT_DISPATCH, &D::GetWindows>(u"Windows"),
        DispProperty<VT_BSTR, &D::GetXML, &D::SetXML>(u"XML"),
        DispMethod<VT_DISPATCH, &D::LookupSignetAverages, VT_I2, VT_I2>(u"LookupSignetAverages"),
        DispMethod<VT_EMPTY, &D::Save>(u"Save"),
        DispMethod<VT_EMPTY, &D::SaveAs, VT_VARIANT>(u"SaveAs"),
        DispMethod<VT_EMPTY, &D::Close, VT_VARIANT, VT_VARIANT>(u"Close"),
        DispMethod<VT_EMPTY, &D::Print, VT_VARIANT, VT_VARIANT, VT_VARIANT>(u"Print"),
        DispMethod<VT_EMPTY, &D::Activate>(u"Activate"),
        DispMethod<VT_EMPTY, &D::Print, VT_VARIANT, VT_VARIANT, VT_VARIANT>(u"PrintOut"),
        DispDefValue(u"Name"),
    };
    return &table;
}

IUnknown* CDocumentAutomation::GetInterface(REFIID iid) {
    // The three interfaces are served by nested objects; any other iid goes to the base class.
    if (iid == IID_IDocumentDisp) return &m_xDispatch;
    if (iid == IID_IDocument) return &m_xDocument;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CCmdTarget::GetInterface(iid);
}

// ---- the dual interface ------------------------------------------------------------------------

HRESULT CDocumentAutomation::XDocument::Text(BSTR* pOut, WString (CDocumentAutomation::*get)()) {
    if (!pOut) return E_POINTER;
    *pOut = nullptr;
    return Dual([&] { *pOut = AllocBstrOrThrow((This()->*get)()); });
}

HRESULT CDocumentAutomation::XDocument::Object(IDispatch** ppOut, IDispatch* (CDocumentAutomation::*get)(),
                                               const IID& dual) {
    if (!ppOut) return E_POINTER;
    *ppOut = nullptr;
    // The getter hands back a reference it added, QueryInterface adds the client's, and the
    // Release drops the getter's, so the client ends with one.
    return Dual([&] {
        IDispatch* disp = (This()->*get)();
        // A null dispatch leaves the output null without an error.
        if (!disp) return;
        void* p = nullptr;
        const HRESULT hr = disp->QueryInterface(dual, &p);
        disp->Release();
        // A failed QueryInterface is raised with its own HRESULT after the getter's reference is
        // already dropped.
        if (FAILED(hr)) AfxThrowOleException(hr);
        *ppOut = static_cast<IDispatch*>(p);
    });
}

HRESULT CDocumentAutomation::XDocument::get_Name(BSTR* pName) {
    return Text(pName, &CDocumentAutomation::GetName);
}
HRESULT CDocumentAutomation::XDocument::get_FullName(BSTR* pFullName) {
    return Text(pFullName, &CDocumentAutomation::GetFullName);
}
HRESULT CDocumentAutomation::XDocument::put_Attribute(SHORT index, BSTR value) {
    return Dual([&] { This()->SetAttributeAuto(index, BstrToW(value)); });
}
HRESULT CDocumentAutomation::XDocument::get_Attribute(SHORT index, BSTR* pValue) {
    if (!pValue) return E_POINTER;
    *pValue = nullptr;
    return Dual([&] { *pValue = AllocBstrOrThrow(This()->GetAttribute(index)); });
}
HRESULT CDocumentAutomation::XDocument::put_Author(BSTR value) {
    return Dual([&] { This()->SetAuthor(BstrToW(value)); });
}
HRESULT CDocumentAutomation::XDocument::get_Author(BSTR* pValue) {
    return Text(pValue, &CDocumentAutomation::GetAuthor);
}
HRESULT CDocumentAutomation::XDocument::put_Comments(BSTR value) {
    return Dual([&] { This()->SetComments(BstrToW(value)); });
}
HRESULT CDocumentAutomation::XDocument::get_Comments(BSTR* pValue) {
    return Text(pValue, &CDocumentAutomation::GetComments);
}
HRESULT CDocumentAutomation::XDocument::put_Keywords(BSTR value) {
    return Dual([&] { This()->SetKeywords(BstrToW(value)); });
}
HRESULT CDocumentAutomation::XDocument::get_Keywords(BSTR* pValue) {
    return Text(pValue, &CDocumentAutomation::GetKeywords);
}
HRESULT CDocumentAutomation::XDocument::get_Application(IDispatch** ppApplication) {
    if (!ppApplication) return E_POINTER;
    *ppApplication = nullptr;
    // The application object is obtained in its dual form here, not through the dispatch form used
    // by GetApplication.
    return Dual([&] { return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication)); });
}
HRESULT CDocumentAutomation::XDocument::get_Parent(IDispatch** ppParent) {
    // Parent and Application give the same object.
    return get_Application(ppParent);
}
HRESULT CDocumentAutomation::XDocument::get_Records(IDispatch** ppRecords) {
    return Object(ppRecords, &CDocumentAutomation::GetRecords, IID_IRecords);
}
HRESULT CDocumentAutomation::XDocument::get_Criteria(IDispatch** ppCriteria) {
    return Object(ppCriteria, &CDocumentAutomation::GetCriteriaCollection, IID_ICriterias);
}
HRESULT CDocumentAutomation::XDocument::get_Saved(VARIANT_BOOL* pSaved) {
    if (!pSaved) return E_POINTER;
    return Dual([&] { *pSaved = ToVariantBool(This()->GetSaved()); });
}
HRESULT CDocumentAutomation::XDocument::get_ReadOnly(VARIANT_BOOL* pReadOnly) {
    if (!pReadOnly) return E_POINTER;
    return Dual([&] { *pReadOnly = ToVariantBool(This()->GetReadOnly()); });
}
HRESULT CDocumentAutomation::XDocument::get_Path(BSTR* pPath) {
    return Text(pPath, &CDocumentAutomation::GetFullName);
}
HRESULT CDocumentAutomation::XDocument::put_Visible(VARIANT_BOOL visible) {
    return Dual([&] { This()->SetVisible(visible); });
}
HRESULT CDocumentAutomation::XDocument::get_Visible(VARIANT_BOOL* pVisible) {
    if (!pVisible) return E_POINTER;
    return Dual([&] { *pVisible = ToVariantBool(This()->GetVisible()); });
}
HRESULT CDocumentAutomation::XDocument::get_Windows(IDispatch** ppWindows) {
    // The windows collection's own dual interface is the program's; its dispatch interface serves.
    return Object(ppWindows, &CDocumentAutomation::GetWindows, IID_IDispatch);
}
HRESULT CDocumentAutomation::XDocument::get_Addresses(IDispatch** ppAddresses) {
    return Object(ppAddresses, &CDocumentAutomation::GetAddresses, IID_IAddresses);
}
HRESULT CDocumentAutomation::XDocument::put_DefaultEartagColour(SHORT year, BSTR colour) {
    return Dual([&] { This()->SetDefaultEartagColour(year, BstrToW(colour)); });
}
HRESULT CDocumentAutomation::XDocument::get_DefaultEartagColour(SHORT year, BSTR* pColour) {
    if (!pColour) return E_POINTER;
    *pColour = nullptr;
    return Dual([&] { *pColour = AllocBstrOrThrow(This()->GetDefaultEartagColour(year)); });
}
HRESULT CDocumentAutomation::XDocument::get_XML(BSTR* pXml) {
    return Text(pXml, &CDocumentAutomation::GetXML);
}
HRESULT CDocumentAutomation::XDocument::get_Breed(IDispatch** ppBreed) {
    if (!ppBreed) return E_POINTER;
    *ppBreed = nullptr;
    // The breed object is wrapped for IID_IBreed and the wrapper's reference is detached to the
    // client.
    return Dual([&] { *ppBreed = CRecordInterface<IBreed>(This()->GetBreedObject(), IID_IBreed).Detach(); });
}
HRESULT CDocumentAutomation::XDocument::LookupSignetAverages(SHORT sex, SHORT year, IDispatch** ppAverages) {
    if (!ppAverages) return E_POINTER;
    *ppAverages = nullptr;
    return Dual([&] {
        IDispatch* disp = This()->LookupSignetAverages(sex, year);
        *ppAverages = CRecordInterface<IDispatch>(CCmdTarget::FromIDispatch(disp), IID_ISignetData).Detach();
        // Releases the reference LookupSignetAverages added, leaving the client's as the only new
        // one.
        disp->Release();
    });
}
HRESULT CDocumentAutomation::XDocument::Save() {
    return Dual([&] { This()->Save(); });
}
HRESULT CDocumentAutomation::XDocument::SaveAs(VARIANT fileName) {
    // The variant is passed on unchanged, so an omitted name saves under the current path as in
    // the dispatch route.
    return Dual([&] { This()->SaveAs(fileName); });
}
HRESULT CDocumentAutomation::XDocument::Close(VARIANT saveChanges, VARIANT fileName) {
    return Dual([&] { This()->Close(saveChanges, fileName); });
}
HRESULT CDocumentAutomation::XDocument::Print(VARIANT, VARIANT, VARIANT) {
    return E_NOTIMPL;
}
HRESULT CDocumentAutomation::XDocument::Activate() {
    return Dual([&] { This()->Activate(); });
}
HRESULT CDocumentAutomation::XDocument::PrintOut(VARIANT, VARIANT, VARIANT) {
    return E_NOTIMPL;
}
HRESULT CDocumentAutomation::XDocument::put_XML(BSTR xml) {
    return Dual([&] { This()->SetXML(BstrToW(xml)); });
}
