/*
 * Exposes the application object to automation clients in two ways: a dispatch table for
 * late-bound callers, and the XApplication dual interface, whose methods call the same getters and
 * setters. Most members reach the host through Site(), which throws once DetachSite has cleared
 * the site pointer, so a client that keeps the object gets an error instead of a call on a gone
 * site. The Breeds, Documents and Windows collections are built on first request and cached with
 * one reference of their own. Each request hands out an extra reference, and the destructor drops
 * the cached ones. The default path and decimal places are kept in the user's Settings.
 */
#include "document/automation/application_automation.h"

#include <unistd.h>

#include <climits>

#include "document/automation/documents_collection.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/breeds.h"

namespace {

// Upper bound for DecimalPrecision, so 0 to 3 places are accepted.
constexpr int kMaxDecimalPlaces = 3;

// A text argument of Help: a string, a reference to one, or (when allowed) nothing.
bool ReadHelpText(const VARIANT& arg, WString& out) {
    const VARIANT& v = VariantDeref(arg);
    // An empty or missing argument counts as no text and succeeds, which leaves Help to pick a
    // default.
    if (v.vt == VT_EMPTY || IsMissingArgument(v)) {
        out.clear();
        return true;
    }
    if (v.vt == VT_BSTR) {
        out = BstrToW(v.bstrVal);
        return true;
    }
    if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal != nullptr) {
        out = BstrToW(*v.pbstrVal);
        return true;
    }
    // Any other type is refused, and Help then throws E_INVALIDARG.
    return false;
}

// A missing or empty context reads as 0, which Help takes as no context. Only 32-bit integers,
// direct or by reference, are accepted.
bool ReadHelpContext(const VARIANT& arg, LONG& out) {
    const VARIANT& v = VariantDeref(arg);
    out = 0;
    if (v.vt == VT_EMPTY || IsMissingArgument(v)) return true;
    if (v.vt == VT_I4) {
        out = v.lVal;
        return true;
    }
    if (v.vt == (VT_I4 | VT_BYREF) && v.plVal != nullptr) {
        out = *v.plVal;
        return true;
    }
    return false;
}

}  // namespace

// No reference is taken on the site. DetachSite clears it so later calls throw instead of reaching
// it.
CApplicationAutomation::CApplicationAutomation(IApplicationSite* site) : m_pSite(site) {
    EnableAutomation();
}

CApplicationAutomation::~CApplicationAutomation() {
    // Releases the one reference each collection created so far holds in its cache; collections
    // never requested are null and skipped.
    for (IDispatch* cached : {m_pDocuments, m_pWindows, m_pBreeds})
        if (cached != nullptr) cached->Release();
}

void CApplicationAutomation::DetachSite() {
    m_pSite = nullptr;
    MarkDetached();
}

IApplicationSite& CApplicationAutomation::Site() {
    ThrowIfDetached();
    return *m_pSite;
}

// Builds the object only on the first call and keeps that first reference in the cache. Every
// call, the first included, adds one more reference for the caller. A null from make throws
// E_OUTOFMEMORY and leaves the cache null, so the next call tries again. The detach check comes
// first, so a detached object builds nothing.
IDispatch* CApplicationAutomation::Cached(IDispatch*& cache, IDispatch* (*make)(CApplicationAutomation*)) {
    ThrowIfDetached();
    if (cache == nullptr) {
        cache = make(this);
        if (cache == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    }
    cache->AddRef();
    return cache;
}

namespace {

// The pointer from GetIDispatch(true) carries a reference of its own, which is the one Cached
// keeps.
IDispatch* MakeBreeds(CApplicationAutomation*) {
    auto breeds = CRefPtr<CBreeds>::Adopt(new CBreeds());
    return breeds->GetIDispatch(true);
}

}  // namespace

// ---- dispatch members ----------------------------------------------------------------------------

WString CApplicationAutomation::GetCaption() {
    return Site().GetCaption();
}

void CApplicationAutomation::SetCaption(const WString& caption) {
    Site().SetCaption(caption);
}

IDispatch* CApplicationAutomation::GetApplication() {
    return GetIDispatch(true);
}

IDispatch* CApplicationAutomation::GetActiveDocument() {
    // When there is no active document the result is null, not an error.
    CCmdTarget* doc = Site().GetActiveDocument();
    return doc != nullptr ? doc->GetIDispatch(true) : nullptr;
}

IDispatch* CApplicationAutomation::GetBreeds() {
    return Cached(m_pBreeds, &MakeBreeds);
}

IDispatch* CApplicationAutomation::GetDocuments() {
    return Cached(m_pDocuments, [](CApplicationAutomation* self) -> IDispatch* {
        // The collection is handed the site's open-document list by pointer.
        auto documents = CRefPtr<CDocuments>::Adopt(new CDocuments(&self->Site().GetOpenDocuments()));
        return documents->GetIDispatch(true);
    });
}

IDispatch* CApplicationAutomation::GetWindows() {
    return Cached(m_pWindows, [](CApplicationAutomation* self) { return self->Site().CreateWindows(); });
}

WString CApplicationAutomation::GetFullName() {
    ThrowIfDetached();
    char path[PATH_MAX];
    // readlink writes no terminator, so the returned byte count bounds the string. A failed read
    // or an empty result gives empty text.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? Utf8ToW(std::string(path, size_t(n))) : WString();
}

WString CApplicationAutomation::GetName() {
    ThrowIfDetached();
    return AfxGetAutomationSource();
}

BOOL CApplicationAutomation::GetVisible() {
    return Site().IsVisible() ? TRUE : FALSE;
}

void CApplicationAutomation::SetVisible(BOOL visible) {
    IApplicationSite& site = Site();
    // Only VARIANT_TRUE counts as show; every other value asks to hide.
    const bool show = visible == VARIANT_TRUE;
    // The user's window is not taken away from them.
    if (!show && site.GetUserControl()) return;
    site.SetVisible(show);
}

WString CApplicationAutomation::GetDefaultFilePath() {
    ThrowIfDetached();
    // Read from the user's settings on each call, with empty text when none is stored.
    return CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Default Path", u"");
}

void CApplicationAutomation::SetDefaultFilePath(const WString& path) {
    ThrowIfDetached();
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Default Path", path);
}

IDispatch* CApplicationAutomation::GetActiveWindow() {
    CCmdTarget* window = Site().GetActiveWindow();
    return window != nullptr ? window->GetIDispatch(true) : nullptr;
}

BOOL CApplicationAutomation::GetUserControl() {
    return Site().GetUserControl() ? TRUE : FALSE;
}

void CApplicationAutomation::SetUserControl(BOOL userControl) {
    Site().SetUserControl(userControl == VARIANT_TRUE);
}

COleVariant CApplicationAutomation::GetImageSearchPath() {
    SAFEARRAY* psa = SafeArrayFromStrings(Site().GetImageSearchPath());
    if (psa == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    return COleVariant::FromSafeArray(psa, VT_BSTR);
}

// The whole list is parsed before the site is touched. An array that ReadStringArray does not
// accept changes nothing and throws E_INVALIDARG.
void CApplicationAutomation::SetImageSearchPath(const VARIANT& folders) {
    IApplicationSite& site = Site();
    std::vector<WString> list;
    if (ReadStringArray(folders, list) != StringArrayCheck::Ok) AfxThrowOleException(E_INVALIDARG);
    site.SetImageSearchPath(list);
}

SHORT CApplicationAutomation::GetDecimalPrecision() {
    ThrowIfDetached();
    // The live value is read from the app services, not from the stored setting.
    return static_cast<SHORT>(CSheepAppServices::Get().GetDecimalPlaces());
}

void CApplicationAutomation::SetDecimalPrecision(SHORT places) {
    ThrowIfDetached();
    // Every measurement's format is built from it: a value the formats cannot take is never stored.
    if (places < 0 || places > kMaxDecimalPlaces) AfxThrowOleException(E_INVALIDARG);
    // Stored first and then applied, so the setting that persists matches the one in use.
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Decimal Places", DWORD(places));
    CSheepAppServices::Get().SetDecimalPlaces(places);
}

void CApplicationAutomation::Quit() {
    Site().PostQuit();
}

void CApplicationAutomation::Help(const VARIANT& helpFile, const VARIANT& helpContextId,
                                  const VARIANT& helpString) {
    IApplicationSite& site = Site();
    WString file;
    if (!ReadHelpText(helpFile, file)) AfxThrowOleException(E_INVALIDARG);
    // With no file given, the automation help file is used.
    if (file.empty()) file = AfxGetAutomationHelpFile();
    LONG context = 0;
    if (!ReadHelpContext(helpContextId, context)) AfxThrowOleException(E_INVALIDARG);
    // A non-zero context wins, and the topic argument is then never read. Otherwise a topic opens
    // that topic and no topic opens the index: Help(missing, missing, "Lambing") shows the topic
    // "Lambing".
    if (context != 0) {
        site.ShowHelp(file, HH_HELP_CONTEXT, DWORD(context), {});
        return;
    }
    WString topic;
    if (!ReadHelpText(helpString, topic)) AfxThrowOleException(E_INVALIDARG);
    if (topic.empty())
        site.ShowHelp(file, HH_DISPLAY_INDEX, 0, {});
    else
        site.ShowHelp(file, HH_DISPLAY_TOPIC, 0, topic);
}

const CDispatchTable* CApplicationAutomation::GetDispatchMap() const {
    using C = CApplicationAutomation;
    // Built once on first use and shared by every instance. Parent maps to the same getter as
    // Application, and the object's default value is its Name.
    static const CDispatchTable table{
        DispProperty<VT_BSTR, &C::GetCaption, &C::SetCaption>(u"Caption"),
        DispProperty<VT_DISPATCH, &C::GetApplication>(u"Application"),
        DispProperty<VT_DISPATCH, &C::GetApplication>(u"Parent"),
        DispProperty<VT_DISPATCH, &C::GetActiveDocument>(u"ActiveDocument"),
        DispProperty<VT_DISPATCH, &C::GetBreeds>(u"Breeds"),
        DispProperty<VT_DISPATCH, &C::GetDocuments>(u"Documents"),
        DispProperty<VT_BSTR, &C::GetFullName>(u"FullName"),
        DispProperty<VT_BSTR, &C::GetName>(u"Name"),
        DispProperty<VT_BOOL, &C::GetVisible, &C::SetVisible>(u"Visible"),
        DispProperty<VT_DISPATCH, &C::GetWindows>(u"Windows"),
        DispProperty<VT_BSTR, &C::GetDefaultFilePath, &C::SetDefaultFilePath>(u"DefaultFilePath"),
        DispProperty<VT_DISPATCH, &C::GetActiveWindow>(u"ActiveWindow"),
        DispProperty<VT_BOOL, &C::GetUserControl, &C::SetUserControl>(u"UserControl"),
        DispProperty<VT_VARIANT, &C::GetImageSearchPath, &C::SetImageSearchPath>(u"ImageSearchPath"),
        DispProperty<VT_I2, &C::GetDecimalPrecision, &C::SetDecimalPrecision>(u"DecimalPrecision"),
        DispMethod<VT_EMPTY, &C::Quit>(u"Quit"),
        DispMethod<VT_EMPTY, &C::Help, VT_VARIANT, VT_VARIANT, VT_VARIANT>(u"Help"),
        DispDefValue(u"Name"),
    };
    return &table;
}

IUnknown* CApplicationAutomation::GetInterface(REFIID iid) {
    // The two application interfaces and ISupportErrorInfo are answered from nested members; any
    // other id falls to CCmdTarget.
    if (iid == IID_IApplicationDisp) return &m_xDispatch;
    if (iid == IID_IApplication) return &m_xApplication;
    if (iid == IID_ISupportErrorInfo) return &m_xSupportErrorInfo;
    return CCmdTarget::GetInterface(iid);
}

// ---- the dual interface --------------------------------------------------------------------------

namespace {

// The dual form of an object-valued property: the same object, or S_OK with null.
template <class F>
HRESULT DualObject(IDispatch** out, F&& get) {
    // The out pointer is cleared before get runs, so a failing getter leaves null, and a getter
    // that finds no object gives S_OK with null.
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return std::forward<F>(get)();
}

}  // namespace

HRESULT CApplicationAutomation::XApplication::get_Name(BSTR* pName) {
    // Cleared first so a failure hands back no stale pointer. On success the allocated BSTR is the
    // caller's to free.
    if (pName == nullptr) return E_POINTER;
    *pName = nullptr;
    return Dual([&] { *pName = AllocBstrOrThrow(This()->GetName()); });
}

HRESULT CApplicationAutomation::XApplication::put_Caption(BSTR caption) {
    return Dual([&] { This()->SetCaption(BstrToW(caption)); });
}

HRESULT CApplicationAutomation::XApplication::get_Caption(BSTR* pCaption) {
    if (pCaption == nullptr) return E_POINTER;
    *pCaption = nullptr;
    return Dual([&] { *pCaption = AllocBstrOrThrow(This()->GetCaption()); });
}

HRESULT CApplicationAutomation::XApplication::get_Application(IDispatch** ppApplication) {
    // Returns this interface itself with an added reference. The detach check comes first, so a
    // detached object hands out nothing.
    return DualObject(ppApplication, [&] {
        return Dual([&] {
            This()->ThrowIfDetached();
            AddRef();
            *ppApplication = this;
        });
    });
}

HRESULT CApplicationAutomation::XApplication::get_Parent(IDispatch** ppParent) {
    // Parent and Application are the same object.
    return get_Application(ppParent);
}

HRESULT CApplicationAutomation::XApplication::get_ActiveDocument(IDispatch** ppDocument) {
    return DualObject(ppDocument, [&] { return Dual([&] { *ppDocument = This()->GetActiveDocument(); }); });
}

HRESULT CApplicationAutomation::XApplication::get_Documents(IDispatch** ppDocuments) {
    return DualObject(ppDocuments, [&] { return Dual([&] { *ppDocuments = This()->GetDocuments(); }); });
}

HRESULT CApplicationAutomation::XApplication::get_FullName(BSTR* pFullName) {
    if (pFullName == nullptr) return E_POINTER;
    *pFullName = nullptr;
    return Dual([&] { *pFullName = AllocBstrOrThrow(This()->GetFullName()); });
}

HRESULT CApplicationAutomation::XApplication::put_Visible(VARIANT_BOOL visible) {
    return Dual([&] { This()->SetVisible(visible); });
}

// The out value is set to false before the call, so a failure still leaves a defined value.
HRESULT CApplicationAutomation::XApplication::get_Visible(VARIANT_BOOL* pVisible) {
    if (pVisible == nullptr) return E_POINTER;
    *pVisible = VARIANT_FALSE;
    return Dual([&] { *pVisible = ToVariantBool(This()->GetVisible() != FALSE); });
}

HRESULT CApplicationAutomation::XApplication::get_Windows(IDispatch** ppWindows) {
    return DualObject(ppWindows, [&] { return Dual([&] { *ppWindows = This()->GetWindows(); }); });
}

HRESULT CApplicationAutomation::XApplication::put_DefaultFilePath(BSTR path) {
    return Dual([&] { This()->SetDefaultFilePath(BstrToW(path)); });
}

HRESULT CApplicationAutomation::XApplication::get_DefaultFilePath(BSTR* pPath) {
    if (pPath == nullptr) return E_POINTER;
    *pPath = nullptr;
    return Dual([&] { *pPath = AllocBstrOrThrow(This()->GetDefaultFilePath()); });
}

HRESULT CApplicationAutomation::XApplication::get_ActiveWindow(IDispatch** ppWindow) {
    return DualObject(ppWindow, [&] { return Dual([&] { *ppWindow = This()->GetActiveWindow(); }); });
}

HRESULT CApplicationAutomation::XApplication::put_UserControl(VARIANT_BOOL userControl) {
    return Dual([&] { This()->SetUserControl(userControl); });
}

HRESULT CApplicationAutomation::XApplication::get_UserControl(VARIANT_BOOL* pUserControl) {
    if (pUserControl == nullptr) return E_POINTER;
    *pUserControl = VARIANT_FALSE;
    return Dual([&] { *pUserControl = ToVariantBool(This()->GetUserControl() != FALSE); });
}

HRESULT CApplicationAutomation::XApplication::get_Breeds(IDispatch** ppBreeds) {
    return DualObject(ppBreeds, [&] { return Dual([&] { *ppBreeds = This()->GetBreeds(); }); });
}

HRESULT CApplicationAutomation::XApplication::put_ImageSearchPath(VARIANT folders) {
    return Dual([&] { This()->SetImageSearchPath(folders); });
}

HRESULT CApplicationAutomation::XApplication::get_ImageSearchPath(VARIANT* pFolders) {
    if (pFolders == nullptr) return E_POINTER;
    // Initialised first so that, should the getter fail, the caller is left with an empty VARIANT
    // it can clear.
    VariantInit(pFolders);
    // Detach moves the SAFEARRAY into the caller's VARIANT, so the local COleVariant frees
    // nothing.
    return Dual([&] {
        COleVariant folders = This()->GetImageSearchPath();
        *pFolders = folders.Detach();
    });
}

HRESULT CApplicationAutomation::XApplication::put_DecimalPrecision(SHORT places) {
    // The 0 to 3 range is enforced by SetDecimalPrecision, not here.
    return Dual([&] { This()->SetDecimalPrecision(places); });
}

HRESULT CApplicationAutomation::XApplication::get_DecimalPrecision(SHORT* pPlaces) {
    if (pPlaces == nullptr) return E_POINTER;
    *pPlaces = 0;
    return Dual([&] { *pPlaces = This()->GetDecimalPrecision(); });
}

HRESULT CApplicationAutomation::XApplication::Quit() {
    return Dual([&] { This()->Quit(); });
}

HRESULT CApplicationAutomation::XApplication::Help(VARIANT, VARIANT, VARIANT) {
    return E_NOTIMPL;
}
