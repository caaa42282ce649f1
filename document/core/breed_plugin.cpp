/*
 * Loads a breed plug-in module and calls its exports. LoadFile reads the file's version and
 * refuses an older one unless told to take it. It then loads the module and keeps it only if the
 * module reports Unicode and has every export in RequiredExports. GetProc looks each export up
 * once and caches the result, nulls included, under m_lock, which Unload and IsLoaded share. The
 * other methods fetch one export each and return an empty or zero result when it is absent.
 * EnumReports feeds BuildReportsMenu, which rebuilds the reports submenu and the toolbar's report
 * list.
 */
#include "document/core/breed_plugin.h"

#include <algorithm>

#include "document/core/command_ids.h"
#include "document/core/menu_model.h"
#include "platform/host.h"
#include "platform/message_help.h"

namespace {

// The loader's refusals, as ReportBreedPlugInResult shows them.
CVL_MESSAGE_HELP(112, 182, 113);

// An absent text from FetchPlugInText becomes an empty string.
template <typename Call>
WString FetchText(Call call) {
    return FetchPlugInText(call).value_or(WString());
}

// The length runs to the first NUL but never past capacity: "AB" followed by NUL gives 2
// characters, and a buffer with no NUL in its first capacity characters gives capacity.
WString FromFixedBuffer(const char16_t* buffer, size_t capacity) {
    size_t n = 0;
    while (n < capacity && buffer[n]) ++n;
    return WString(buffer, n);
}

}  // namespace

// Shows the message for a refused load and returns the box's answer; BREED_LOADED and any other
// code show nothing and return 0.
int ReportBreedPlugInResult(int result, const WString& breedName) {
    switch (result) {
        case BREED_NOT_REGISTERED:
            return CvlMessageBox(112, {breedName}, MB_OK | MB_HELP);
        case BREED_NOT_A_PLUGIN:
            return CvlMessageBox(182, {breedName}, MB_OK | MB_HELP);
        case BREED_FILE_NEWER:
            return CvlMessageBox(113, MB_OK | MB_ICONSTOP | MB_HELP);
        default:
            return 0;
    }
}

const std::vector<const char*>& CBreedPlugIn::RequiredExports() {
    // The list is built once on first use, and LoadFile refuses a module that lacks any of these
    // names.
    static const std::vector<const char*> names = {
        "CVLGetIDsFromNames",
        "CVLGetNamesFromIDs",
        "CVLGetType",
        "CVLGetText",
        "CVLGetParameterCount",
        "CVLGetParameterTag",
        "CVLGetParameterType",
        "CVLInitEnumEvents",
        "CVLEnumEvents",
        "CVLBornOnFarm",
        "CVLIsTattooValid",
        "CVLBuildTattoo",
        "CVLGetLambIndex",
        "CVLGetNextIndex",
        "CVLGetGestationPeriod",
        "CVLInitEnumReports",
        "CVLEnumReports",
        "CVLPrepareReportToolbar",
        "CVLUpdateReportToolbar",
    };
    return names;
}

int CBreedPlugIn::LoadFile(const std::string& path, bool takeVersion) {
    CModuleVersion version;
    // An unreadable version counts as not registered.
    if (!ReadModuleVersion(path, version)) return BREED_NOT_REGISTERED;
    // Unless takeVersion is set, a file whose version is below the one already held is refused
    // before anything is loaded; otherwise the version is recorded even if the module is refused
    // later.
    if (!takeVersion && GetVersion() > version.Value()) return BREED_FILE_NEWER;
    SetVersion(version.MostSignificant(), version.LeastSignificant());
    m_strProductVersion = version.productVersion;

    // The old module and its cached exports go before the new module loads.
    Unload();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_module.Load(path);
        // Addresses cached for the old module must not survive into the new one.
        m_procs.clear();
    }
    bool accepted = false;
    // IsUnicodeDLL must exist and return 1; otherwise the required exports are never checked and
    // the module is refused.
    if (auto isUnicode = Get<PFN_IsUnicodeDLL>("IsUnicodeDLL")) {
        accepted = isUnicode() == 1;
        // A plug-in without an export that callers use unchecked is refused now, not at the call.
        for (const char* name : RequiredExports()) accepted = accepted && GetProc(name) != nullptr;
    }
    if (accepted) return BREED_LOADED;
    // A refused module is freed again, which leaves the plug-in unloaded.
    Unload();
    return BREED_NOT_A_PLUGIN;
}

void CBreedPlugIn::Unload() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_module.Free();
    m_procs.clear();
}

bool CBreedPlugIn::IsLoaded() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_module.IsLoaded();
}

// Missing exports are cached as null too, so each name reaches the loader at most once per load;
// the cache is filled from a const method, so m_procs must be mutable.
void* CBreedPlugIn::GetProc(const char* name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Asked for per event in a reading: the loader's search costs far more than this one.
    auto it = m_procs.find(std::string_view(name));
    if (it == m_procs.end()) it = m_procs.emplace(name, m_module.GetProc(name)).first;
    return it->second;
}

int32_t CBreedPlugIn::IsTattooValid(const WString& tattoo) const {
    auto fn = Get<PFN_CVLIsTattooValid>("CVLIsTattooValid");
    // This returns 0 when the plug-in lacks the export; the wrappers below use the same default.
    return fn ? fn(tattoo.c_str()) : 0;
}

int32_t CBreedPlugIn::GetGestationPeriod() const {
    auto fn = Get<PFN_CVLGetGestationPeriod>("CVLGetGestationPeriod");
    return fn ? fn() : 0;
}

int32_t CBreedPlugIn::GetLambIndex(const WString& tattoo) const {
    auto fn = Get<PFN_CVLGetLambIndex>("CVLGetLambIndex");
    return fn ? fn(tattoo.c_str()) : 0;
}

int32_t CBreedPlugIn::UpdateReportToolbar(int32_t reportType, int32_t flag) const {
    auto fn = Get<PFN_CVLUpdateReportToolbar>("CVLUpdateReportToolbar");
    return fn ? fn(reportType, flag) : 0;
}

void CBreedPlugIn::BuildReportColumns(IDispatch* columns, int32_t reportType,
                                      const WString& ramsOrEwes) const {
    if (auto fn = Get<PFN_CVLBuildReportColumns>("CVLBuildReportColumns"))
        fn(columns, reportType, ramsOrEwes.c_str());
}

bool CBreedPlugIn::GetReportDefinition(int32_t reportId, WString& definition) const {
    auto fn = Get<PFN_CVLReportDefinition>("CVLReportDefinition");
    if (!fn) return false;
    // The export's third output is not used, and the buffer's capacity is not passed on.
    int32_t ignored = 0;
    definition = FetchText([&](char16_t* buffer, int32_t) { return fn(reportId, buffer, &ignored); });
    // The result is true whenever the export exists, even when it gave no text.
    return true;
}

bool CBreedPlugIn::GetReportTitle(int32_t reportType, const WString& selection, int32_t year,
                                  WString& title) const {
    auto fn = Get<PFN_CVLReportTitle>("CVLReportTitle");
    if (!fn) return false;
    title =
        FetchText([&](char16_t* buffer, int32_t) { return fn(reportType, selection.c_str(), year, buffer); });
    return true;
}

WString CBreedPlugIn::GetBreedFlag(int32_t flag, int32_t* readOnly) const {
    // Flags below 4 give an empty string without asking the plug-in.
    if (flag < 4) return {};
    auto fn = Get<PFN_CVLGetBreedFlag>("CVLGetBreedFlag");
    if (!fn) return {};
    // The buffer holds 65 zeroed characters and at most 64 are read, so the text always ends
    // within it.
    char16_t buffer[65] = {};
    fn(flag, buffer, readOnly);
    return FromFixedBuffer(buffer, 64);
}

int32_t CBreedPlugIn::GetNextIndex(IDocument* doc, int32_t value) const {
    auto fn = Get<PFN_CVLGetNextIndex>("CVLGetNextIndex");
    if (!fn) return 0;
    // The wait cursor stays up for the plug-in's call only.
    CCvlWaitCursor wait;
    return fn(doc, value);
}

WString CBreedPlugIn::BuildTattoo(ISheep* firstParent, ISheep* secondParent, IDocument* doc, int32_t first,
                                  int32_t second) const {
    auto fn = Get<PFN_CVLBuildTattoo>("CVLBuildTattoo");
    if (!fn) return {};
    return FetchText([&](char16_t* buffer, int32_t capacity) {
        // The plug-in takes second before first, the reverse of this method's order.
        return fn(firstParent, secondParent, second, first, doc, buffer, capacity);
    });
}

void CBreedPlugIn::PrepareReportToolbar(IDocument* doc, int32_t reportType, void* firstWindow,
                                        void* secondWindow) const {
    auto fn = Get<PFN_CVLPrepareReportToolbar>("CVLPrepareReportToolbar");
    if (!fn) return;
    CCvlWaitCursor wait;
    fn(doc, reportType, firstWindow, secondWindow);
}

bool CBreedPlugIn::GetXMLValidator(std::string& xsl) const {
    // This resource type is passed to CVLGetResource together with the id that CVLGetXMLValidator
    // returns.
    constexpr uint16_t kHtmlResource = 23;
    auto getId = Get<PFN_CVLGetXMLValidator>("CVLGetXMLValidator");
    auto getResource = Get<PFN_CVLGetResource>("CVLGetResource");
    if (!getId || !getResource) return false;
    uint32_t size = 0;
    const void* bytes = getResource(kHtmlResource, getId(), &size);
    // When there is no resource, the result is false and xsl is left as it was.
    if (!bytes) return false;
    // Exactly size bytes are copied as they are, so the result need not end in NUL.
    xsl.assign(static_cast<const char*>(bytes), size);
    return true;
}

std::vector<std::pair<int32_t, WString>> CBreedPlugIn::EnumReports() const {
    std::vector<std::pair<int32_t, WString>> reports;
    auto init = Get<PFN_CVLInitEnumReports>("CVLInitEnumReports");
    auto next = Get<PFN_CVLEnumReports>("CVLEnumReports");
    if (!init || !next) return reports;
    uint32_t handle = 0;
    init(&handle);
    for (;;) {
        int32_t reportId = 0;
        // The name is zeroed on each pass, so it never keeps characters from the name before.
        char16_t name[33] = {};
        int32_t capacity = 32;
        // A zero return ends the enumeration; only the first 32 characters are read, so the 33rd
        // always stays a terminator.
        if (!next(&handle, &reportId, name, &capacity)) break;
        reports.emplace_back(reportId, FromFixedBuffer(name, 32));
    }
    // The end export is optional.
    if (auto end = Get<PFN_CVLEndEnumReports>("CVLEndEnumReports")) end(handle);
    return reports;
}

CMenuModel* CBreedPlugIn::FindReportsMenu(CMenuModel& menuBar) {
    // When several menu-bar submenus start with ID_VIEW_FLOCK, the last one wins.
    CMenuModel* top = nullptr;
    // The View menu, whose first item is Multiple Records.
    for (auto& item : menuBar.items)
        if (item.IsSubmenu() && item.submenu->GetItemCommand(0) == uint32_t(ID_VIEW_FLOCK))
            top = item.submenu.get();
    if (!top) return nullptr;
    CMenuModel* reports = nullptr;
    for (auto& item : top->items) {
        if (!item.IsSubmenu()) continue;
        CMenuModel& sub = *item.submenu;
        // Within that menu, the last submenu whose final item is ID_REPORTS_MENU_LAST becomes the
        // reports menu.
        if (sub.GetItemCommand(int(sub.items.size()) - 1) == uint32_t(ID_REPORTS_MENU_LAST)) reports = &sub;
    }
    return reports;
}

void CBreedPlugIn::BuildReportsMenu(IReportsMenuSite& site, bool alsoToolbar) const {
    CMenuModel* menuBar = site.GetMenuBar();
    CMenuModel* reports = menuBar ? FindReportsMenu(*menuBar) : nullptr;
    // The last two items stay, and everything above them is removed before the reports are
    // inserted.
    if (reports && reports->items.size() > 2)
        reports->items.erase(reports->items.begin(), reports->items.end() - 2);
    if (alsoToolbar) site.ResetReportList();
    for (const auto& [id, name] : EnumReports()) {
        // Each report is inserted at the top, so the menu lists them in reverse: A, B, C
        // enumerated give C, B, A above the kept items, while the toolbar keeps the enumeration
        // order.
        if (reports) reports->InsertItem(0, uint32_t(ID_REPORT_BASE + id), name);
        if (alsoToolbar) site.AddReport(name, id);
    }
    // The site is told only when a reports menu was found.
    if (reports) site.OnMenuChanged();
}
