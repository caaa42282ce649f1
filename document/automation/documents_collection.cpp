/*
 * Wraps the program's open-document list as a scriptable collection, reachable by name through the
 * dispatch table and by slot through the nested IDocuments dual interface. Both faces share
 * GetDocument, AddDocument and OpenDocument, which work on CSheepDoc pointers and throw dispatch
 * exceptions on failure. The dispatch members hand out each document's IDispatch, while the dual
 * members hand out its IDocument interface. The enumeration position from the collection base is
 * adjusted when documents are added or all are closed.
 */
#include "document/automation/documents_collection.h"

#include "document/core/sheep_doc.h"

namespace {
// The error code and string resource that GetDocument throws when the index names no document.
constexpr WORD kInvalidArgumentCode = 160;
constexpr unsigned IDS_INVALID_ARGUMENT = 106;

// The document's dual interface with a reference for the caller; null for no document.
IDispatch* DocumentDual(CSheepDoc* doc) {
    if (!doc) return nullptr;
    IDocument* dual = doc->GetDocumentDual();
    // The caller owns this reference, so the dual methods can store the result straight into their
    // out pointer.
    dual->AddRef();
    return dual;
}
}  // namespace

CDocuments::CDocuments(IOpenDocuments* list) : m_pList(list) {
    EnableAutomation();
}

CDocuments::~CDocuments() = default;

// VariantDeref lets a by-reference variant through, and conversion to a 16-bit integer also
// accepts strings and other numbers; a failed conversion throws its HRESULT. With two documents,
// indexes 0 and 1 are found, while 2 or -1 throw the invalid-argument error.
CSheepDoc* CDocuments::GetDocument(const VARIANT& index) {
    COleVariant number;
    const HRESULT hr = VariantChangeType(&number, &VariantDeref(index), 0, VT_I2);
    if (FAILED(hr)) AfxThrowOleException(hr);
    CSheepDoc* doc = number.iVal >= 0 && number.iVal < m_pList->GetDocumentCount()
                         ? m_pList->GetDocumentAt(number.iVal)
                         : nullptr;
    if (!doc) AfxThrowOleDispatchException(kInvalidArgumentCode, IDS_INVALID_ARGUMENT);
    return doc;
}

CSheepDoc* CDocuments::AddDocument(const WString& breed) {
    // The count before creation lets RestartIfRunOut tell whether an enumeration had reached the
    // old end.
    const LONG before = m_pList->GetDocumentCount();
    CSheepDoc* doc = m_pList->CreateDocument();
    if (!doc) AfxThrowOleDispatchExceptionSc(E_FAIL, u"A new document could not be made.");
    doc->SetAttribute(FARM_BREED, breed);
    const int result = doc->LoadBreedPlugIn(breed, true);
    // On a plug-in failure the user is told, the half-made document is closed unsaved and null
    // comes back, so Add returns no document rather than an error.
    if (result != BREED_LOADED) {
        ReportBreedPlugInResult(result, breed);
        m_pList->CloseDocument(doc);
        return nullptr;
    }
    RestartIfRunOut(before);
    return doc;
}

CSheepDoc* CDocuments::OpenDocument(const WString& fileName) {
    const LONG before = m_pList->GetDocumentCount();
    CSheepDoc* doc = m_pList->OpenDocument(fileName);
    // The reason the program gave, if any, goes with the failure to a script.
    if (!doc) AfxThrowOleDispatchExceptionSc(E_FAIL, FormatPlaceholders(u"%1 could not be opened.", {fileName}));
    RestartIfRunOut(before);
    return doc;
}

void CDocuments::RestartIfRunOut(LONG countBefore) {
    // m_nPosition is the collection's enumeration position. With two documents and an enumeration
    // at 2, adding a third restarts it at 0; one standing at 1 is left alone.
    if (m_nPosition >= countBefore) m_nPosition = 0;
}

IDispatch* CDocuments::GetApplication() {
    return AfxOleGetApplicationDispatch();
}

LONG CDocuments::GetCount() {
    return m_pList->GetDocumentCount();
}

IDispatch* CDocuments::Item(const VARIANT& index) {
    return GetDocument(index)->GetIDispatch(true);
}

IDispatch* CDocuments::Add(const WString& breed) {
    CSheepDoc* doc = AddDocument(breed);
    return doc ? doc->GetIDispatch(true) : nullptr;
}

IDispatch* CDocuments::Open(const WString& fileName) {
    CSheepDoc* doc = OpenDocument(fileName);
    return doc ? doc->GetIDispatch(true) : nullptr;
}

void CDocuments::Close() {
    // Tested before the list changes: an enumeration that was still going restarts at 0, while one
    // that had run out keeps its position.
    const bool runOut = m_nPosition >= m_pList->GetDocumentCount();
    m_pList->CloseAllDocuments();
    if (!runOut) m_nPosition = 0;
}

LONG CDocuments::EnumCount() {
    return m_pList->GetDocumentCount();
}

void CDocuments::EnumItem(LONG index, VARIANT* pItem) {
    CSheepDoc* doc = m_pList->GetDocumentAt(index);
    // A null document at this index is reported as E_UNEXPECTED rather than as an empty item.
    if (!doc) AfxThrowOleException(E_UNEXPECTED);
    pItem->vt = VT_DISPATCH;
    pItem->pdispVal = doc->GetIDispatch(true);
}

CAutoCollection* CDocuments::EnumClone() {
    return new CDocuments(m_pList);
}

const CDispatchTable* CDocuments::GetDispatchMap() const {
    // Application and Parent share one getter; DispDefValue makes Item the default member, and
    // _NewEnum sits at DISPID_NEWENUM so For Each loops can enumerate.
    static const CDispatchTable table{
        DispProperty<VT_DISPATCH, &CDocuments::GetApplication>(u"Application"),
        DispProperty<VT_DISPATCH, &CDocuments::GetApplication>(u"Parent"),
        DispProperty<VT_I4, &CDocuments::GetCount>(u"Count"),
        DispMethod<VT_DISPATCH, &CDocuments::Item, VT_VARIANT>(u"Item"),
        DispMethod<VT_DISPATCH, &CDocuments::Add, VT_BSTR>(u"Add"),
        DispMethod<VT_DISPATCH, &CDocuments::Open, VT_BSTR>(u"Open"),
        DispMethod<VT_EMPTY, &CDocuments::Close>(u"Close"),
        DispDefValue(u"Item"),
        DispProperty<VT_UNKNOWN, &CDocuments::GetNewEnum>(u"_NewEnum", DISPID_NEWENUM),
    };
    return &table;
}

IUnknown* CDocuments::GetInterface(REFIID iid) {
    if (iid == IID_IDocumentsDisp) return &m_xDispatch;
    if (iid == IID_IDocuments) return &m_xDocuments;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CAutoCollection::GetInterface(iid);
}

HRESULT CDocuments::XDocuments::Item(VARIANT index, IDispatch** ppDocument) {
    if (!ppDocument) return E_POINTER;
    *ppDocument = nullptr;
    // The out pointer was cleared above, so any failure inside leaves the caller with null.
    return Dual([&] { *ppDocument = DocumentDual(This()->GetDocument(index)); });
}
HRESULT CDocuments::XDocuments::get_Application(IDispatch** ppApplication) {
    if (!ppApplication) return E_POINTER;
    *ppApplication = nullptr;
    // Parent answers the same way through get_Parent.
    return Dual([&] { return AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication)); });
}
HRESULT CDocuments::XDocuments::get_Parent(IDispatch** ppParent) {
    return get_Application(ppParent);
}
HRESULT CDocuments::XDocuments::get_Count(LONG* pCount) {
    if (!pCount) return E_POINTER;
    return Dual([&] { *pCount = This()->GetCount(); });
}
HRESULT CDocuments::XDocuments::get__NewEnum(IUnknown** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return Dual([&] { *ppEnum = This()->GetNewEnum(); });
}
HRESULT CDocuments::XDocuments::Add(BSTR breed, IDispatch** ppDocument) {
    if (!ppDocument) return E_POINTER;
    *ppDocument = nullptr;
    return Dual([&] { *ppDocument = DocumentDual(This()->AddDocument(BstrToW(breed))); });
}
HRESULT CDocuments::XDocuments::Open(BSTR fileName, IDispatch** ppDocument) {
    if (!ppDocument) return E_POINTER;
    *ppDocument = nullptr;
    return Dual([&] { *ppDocument = DocumentDual(This()->OpenDocument(BstrToW(fileName))); });
}
HRESULT CDocuments::XDocuments::Close() {
    return Dual([&] { This()->Close(); });
}
