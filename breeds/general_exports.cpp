// The exports of the general sheep breed plug-in.
#include <optional>
#include <vector>

#include "abi/breed_abi.h"
#include "abi/dual_slots.h"
#include "breeds/dual_client.h"
#include "breeds/general_breed.h"
#include "breeds/general_resources.h"

// C linkage and default visibility keep each export's name unmangled and visible to the host that
// loads the plug-in.
#define CVL_EXPORT extern "C" __attribute__((visibility("default")))

using namespace general_breed;
namespace dc = dual_client;
namespace slots = dual_slots;

CVL_BREED_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0");

namespace {

// The tattoos of every animal of the document, read through its records collection.
std::vector<Text> FlockTattoos(IDocument* doc) {
    std::vector<Text> tattoos;
    if (!doc) return tattoos;
    void* records = nullptr;
    // A missing document or records collection yields an empty list, for which NextLambIndex
    // answers 1.
    if (FAILED(CallSlot(doc, slots::document::kGetRecords, &records)) || !records) return tattoos;
    LONG count = 0;
    if (SUCCEEDED(CallSlot(records, slots::records::kCount, &count))) {
        // Item takes a 16-bit position.
        if (count > 32767) count = 32767;
        for (LONG i = 0; i < count; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I2;
            index.iVal = SHORT(i);
            void* sheep = nullptr;
            // A failed Item ends the walk but keeps the tattoos read so far; a null sheep is just
            // skipped.
            if (FAILED(CallSlot(records, slots::records::kItem, index, &sheep))) break;
            if (!sheep) continue;
            if (auto tattoo = dc::GetText(sheep, slots::sheep::kGetTattoo))
                tattoos.push_back(std::move(*tattoo));
            // Each sheep handed out by Item is released here, whether or not it gave a tattoo.
            dc::Release(sheep);
        }
    }
    // The collection is released even when Count failed.
    dc::Release(records);
    return tattoos;
}

}  // namespace

// Returns 1; every text crossing these exports is char16_t.
CVL_EXPORT int32_t IsUnicodeDLL() {
    return 1;
}

CVL_EXPORT int32_t CVLGetIDsFromNames(const char16_t* eventName) {
    // A null name gets the same -1 as an unknown one.
    return eventName ? CodeFromName(eventName) : -1;
}

CVL_EXPORT int32_t CVLGetNamesFromIDs(int32_t code, char16_t* buffer, int32_t capacity) {
    const EventType* e = FindEvent(code);
    // Returns the name's full length, or -1 for an unknown code without touching the buffer.
    return e ? CopyText(e->name, buffer, capacity) : -1;
}

CVL_EXPORT uint32_t CVLGetType(int32_t code) {
    const EventType* e = FindEvent(code);
    // All bits set marks an unknown code; a known code gives its flag combination from the event
    // table.
    return e ? e->type : 0xFFFFFFFFu;
}

CVL_EXPORT int32_t CVLGetText(int32_t code, char16_t* buffer, int32_t capacity) {
    const EventType* e = FindEvent(code);
    // An unknown code writes empty text and returns 0 rather than failing.
    return e ? CopyText(e->text, buffer, capacity) : CopyText(u"", buffer, capacity);
}

CVL_EXPORT uint32_t CVLGetParameterCount(int32_t code) {
    const EventType* e = FindEvent(code);
    return e ? uint32_t(e->parameters.size()) : 0;
}

CVL_EXPORT int32_t CVLGetParameterTag(int32_t code, int32_t index, char16_t* buffer, int32_t capacity) {
    const EventType* e = FindEvent(code);
    // An unknown code or an out-of-range index gives an empty caption and 0, so a caller walking
    // indexes past the end sees no error.
    if (!e || index < 0 || size_t(index) >= e->parameters.size()) return CopyText(u"", buffer, capacity);
    return CopyText(e->parameters[size_t(index)].caption, buffer, capacity);
}

CVL_EXPORT int32_t CVLGetParameterType(int32_t code, int32_t index) {
    const EventType* e = FindEvent(code);
    // -1 answers both an unknown code and a bad index.
    if (!e || index < 0 || size_t(index) >= e->parameters.size()) return -1;
    return e->parameters[size_t(index)].type;
}

CVL_EXPORT void CVLInitEnumEvents(uint32_t* handle) {
    // The handle is just the next index into the event table.
    if (handle) *handle = 0;
}

// Every event is listed, whatever the two selector values.
CVL_EXPORT int32_t CVLEnumEvents(uint32_t* handle, int32_t, int32_t, char16_t* buffer, int32_t capacity) {
    // Returns 0 once the handle passes the last event, which ends the enumeration. The handle
    // advances before the copy, so a null buffer still moves it on.
    if (!handle || *handle >= Events().size()) return 0;
    const EventType& e = Events()[*handle];
    ++*handle;
    // A fixed buffer: its capacity counts the terminator.
    if (buffer && capacity > 0) CopyText(e.name, buffer, capacity - 1);
    return 1;
}

// The enumeration allocated nothing, so ending it has nothing to free.
CVL_EXPORT void CVLEndEnumEvents(uint32_t) {}

// The breed keeps nothing of its own about events, so the hooks only take note of the call.
CVL_EXPORT void CVLOnAddBreedEvent(ISheep*, IEvent*) {}
CVL_EXPORT void CVLOnDeleteBreedEvent(ISheep*, IEvent*) {}

CVL_EXPORT int32_t CVLBornOnFarm(IDocument*, ISheep* sheep) {
    if (!sheep) return 0;
    // Each date is optional: an unknown birth date means not born on the farm, and an unknown
    // purchase date means not bought.
    auto birth = dc::GetDate(sheep, slots::sheep::kGetDateofBirth);
    auto purchase = dc::GetDate(sheep, slots::sheep::kGetDateofPurchase);
    return BornOnFarm(birth, purchase) ? 1 : 0;
}

CVL_EXPORT int32_t CVLIsTattooValid(const char16_t* tattoo) {
    return tattoo && IsTattooValid(tattoo) ? 1 : 0;
}

// The parents do not enter a lamb's tattoo: it is numbered within its flock's lambing year.
CVL_EXPORT int32_t CVLBuildTattoo(ISheep*, ISheep*, int32_t lambingDay, int32_t number, IDocument*,
                                  char16_t* buffer, int32_t capacity) {
    // The parents and the document are unused, so the tattoo depends only on number and lambing
    // day. A number below 1 writes empty text and returns 0.
    return CopyText(BuildLambTattoo(number, lambingDay), buffer, capacity);
}

CVL_EXPORT int32_t CVLGetLambIndex(const char16_t* tattoo) {
    return tattoo ? LambIndex(tattoo) : 0;
}

CVL_EXPORT int32_t CVLGetNextIndex(IDocument* doc, int32_t lambingDay) {
    // Reads every tattoo of the flock on each call, so the cost grows with the flock.
    return NextLambIndex(FlockTattoos(doc), lambingDay);
}

CVL_EXPORT int32_t CVLGetGestationPeriod() {
    return kGestationDays;
}

CVL_EXPORT void CVLGetBreedFlag(int32_t flag, char16_t* buffer, int32_t* readOnly) {
    // Copies at most 63 code units plus the terminator, so the buffer must hold 64. Every flag is
    // reported as editable.
    if (buffer) CopyText(FlagName(flag), buffer, 63);
    if (readOnly) *readOnly = 0;
}

// The breed has no pages of its own for the new-database wizard or the options sheet.
CVL_EXPORT CCvlPropertyPage* CVLLoadNewDocWizardSheets(int32_t, IDocument*) {
    return nullptr;
}
CVL_EXPORT CCvlPropertyPage* CVLLoadFarmOptsSheets(int32_t, IDocument*) {
    return nullptr;
}

CVL_EXPORT void CVLInitEnumReports(uint32_t* handle) {
    if (handle) *handle = 0;
}

CVL_EXPORT int32_t CVLEnumReports(uint32_t* handle, int32_t* reportId, char16_t* name, int32_t* capacity) {
    // As with events, the handle is an index that advances on each call that returns 1.
    if (!handle || *handle >= Reports().size()) return 0;
    const Report& r = Reports()[*handle];
    ++*handle;
    if (reportId) *reportId = r.id;
    // *capacity is in-out. Going in, it counts the terminator; coming out, it holds the full name
    // length, so a caller can spot truncation.
    if (name && capacity && *capacity > 0) *capacity = CopyText(r.name, name, *capacity - 1);
    return 1;
}

CVL_EXPORT void CVLEndEnumReports(uint32_t) {}

CVL_EXPORT int32_t CVLReportDefinition(int32_t reportId, char16_t* buffer, int32_t*) {
    const Report* r = FindReport(reportId);
    // The caller learns the length first and then passes a buffer one longer.
    return CopyText(r ? r->definition : u"", buffer, 0x7FFFFFFE);
}

CVL_EXPORT int32_t CVLReportTitle(int32_t reportType, const char16_t* selection, int32_t year,
                                  char16_t* buffer) {
    // A null selection is read as empty, which gives the Ewes title for report 0 and "(no
    // address)" for report 3.
    return CopyText(ReportTitle(reportType, selection ? selection : u"", year), buffer, 0x7FFFFFFE);
}

CVL_EXPORT void CVLBuildReportColumns(IDispatch* columns, int32_t reportType, const char16_t* ramsOrEwes) {
    if (!columns) return;
    // Columns are cleared first so a rebuild never keeps the previous report's columns. Binding
    // stops at the first failure and keeps the columns bound so far.
    if (FAILED(CallSlot(columns, slots::report_view::kResetColumns))) return;
    LONG position = 0;
    for (const ReportColumn& c : ReportColumns(reportType, ramsOrEwes ? ramsOrEwes : u"")) {
        CComBSTR title(c.title);
        // Positions run 0, 1, 2 and on, in the order ReportColumns lists the columns.
        if (FAILED(CallSlot(columns, slots::report_view::kBindColumn, BSTR(title), LONG(c.kind), position++)))
            return;
    }
}

namespace {

// An address's key, read through the dispatch interface the collection's enumerator hands out.
std::optional<Text> AddressKey(IDispatch* address) {
    // The property is found by name through late binding, not through a slot number.
    OLECHAR name[] = u"Key";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    if (FAILED(address->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return std::nullopt;
    DISPPARAMS none{};
    VARIANT key;
    VariantInit(&key);
    std::optional<Text> out;
    // Only a non-null BSTR is taken. Any other value type, or a failed get, leaves the result
    // empty, so that address is skipped.
    if (SUCCEEDED(address->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &key, nullptr, nullptr)) &&
        key.vt == VT_BSTR && key.bstrVal)
        out = Text(key.bstrVal, key.bstrVal + SysStringLen(key.bstrVal));
    // Frees whatever the property get returned, the BSTR included, after its text has been copied.
    VariantClear(&key);
    return out;
}

// The keys of the document's addresses, in the collection's order. The collection's Item takes a
// name, not a position: its enumerator hands out each address.
std::vector<Text> AddressKeys(IDocument* doc) {
    std::vector<Text> keys;
    void* addresses = nullptr;
    if (!doc || FAILED(CallSlot(doc, slots::document::kGetAddresses, &addresses)) || !addresses) return keys;
    void* unknown = nullptr;
    if (SUCCEEDED(CallSlot(addresses, slots::addresses::kNewEnum, &unknown)) && unknown) {
        if (auto* walk = QueryInterfaceAs<IEnumVARIANT>(static_cast<IUnknown*>(unknown), IID_IEnumVARIANT)) {
            // Positions the enumerator at the first address before the walk.
            walk->Reset();
            VARIANT item;
            VariantInit(&item);
            ULONG got = 0;
            // Fetches one address per call. The loop ends on S_FALSE, on failure, or when nothing
            // was fetched.
            while (walk->Next(1, &item, &got) == S_OK && got == 1) {
                if (item.vt == VT_DISPATCH && item.pdispVal)
                    if (auto key = AddressKey(item.pdispVal)) keys.push_back(std::move(*key));
                // Clearing each item releases that address's dispatch reference before the next
                // fetch overwrites it.
                VariantClear(&item);
            }
            // The interface from QueryInterfaceAs is released on its own, apart from the unknown
            // it was queried from.
            walk->Release();
        }
        dc::Release(unknown);
    }
    dc::Release(addresses);
    return keys;
}

}  // namespace

CVL_EXPORT void CVLPrepareReportToolbar(IDocument* doc, int32_t reportType, void* sexList, void* yearList) {
    // Each list is emptied before filling, so repeated calls do not duplicate entries. A null list
    // pointer is skipped.
    if (auto* years = static_cast<CVLReportList*>(yearList)) {
        years->Reset();
        for (const Text& year : ReportYears()) years->Add(year.c_str());
    }
    // Address keys are read only for report 3, which selects by address; the other reports pass an
    // empty list.
    if (auto* selection = static_cast<CVLReportList*>(sexList)) {
        selection->Reset();
        for (const Text& text :
             ReportSelections(reportType, reportType == 3 ? AddressKeys(doc) : std::vector<Text>()))
            selection->Add(text.c_str());
    }
}

CVL_EXPORT int32_t CVLUpdateReportToolbar(int32_t reportType, int32_t flag) {
    const Report* r = FindReport(reportType);
    if (!r) return 0;
    // Flag 4 is answered from usesYear and flag 2 from usesSelection. Any other flag, or an
    // unknown report, gives 0.
    if (flag == 4) return r->usesYear ? 1 : 0;
    if (flag == 2) return r->usesSelection ? 1 : 0;
    return 0;
}

CVL_EXPORT uint16_t CVLGetXMLValidator() {
    return kValidatorResourceId;
}

CVL_EXPORT const void* CVLGetResource(uint16_t type, uint16_t id, uint32_t* size) {
    // An unknown type and id pair returns null and writes a zero size when a size pointer is
    // given.
    const Resource* r = FindResource(type, id);
    if (!r) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = r->size;
    return r->data;
}
