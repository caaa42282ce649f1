/*
 * Keeps an animal's events: CEventValue holds a date, a code, parameter texts and created and
 * edited stamps. CEvent wraps one for automation, either holding its own value or standing for an
 * entry of its owner animal's list by index. Display text comes from the breed plug-in's template
 * for the code, with "%1", "%2", ... replaced by the parameters, a weight shown in the user's unit
 * and an address key shown by its display name. A CEventTextScope opened on a thread caches
 * plug-in functions, templates, name lookups and formatted weights until it closes; without one
 * each call asks the plug-in again. Events go to and from XML and archives, and while an element
 * is read the handler collects its Parameter texts until the end tag.
 */
#include "records/event.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "abi/breed_abi.h"
#include "platform/archive.h"
#include "platform/archive_date.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/module.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/flock_document.h"
#include "records/scan.h"
#include "records/sheep.h"
#include "records/value_rules.h"

IMPLEMENT_SERIAL(CEvent, CXMLObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr unsigned IDS_EVENT_FLAGS_NOT_SET = 1034;
CVL_MESSAGE_HELP(IDS_EVENT_FLAGS_NOT_SET);

// The highest Parameter ID an element may name; more would only be a damaged or hostile file.
constexpr long kMaxParameterId = long(kMaxEventParameters) - 1;

// Casts the plug-in function found by name to its type; null for a null document and when none is
// found.
template <class PFN>
PFN GetProc(IFlockDocument* doc, const char* name) {
    return reinterpret_cast<PFN>(GetScopedBreedProc(doc, name));
}

// The template text of a code; false when the plug-in gives none.
bool GetTemplate(PFN_CVLGetText getText, uint32_t code, WString& text) {
    if (!getText) return false;
    auto fetched = FetchPlugInText(
        [&](char16_t* buffer, int32_t capacity) { return getText(static_cast<int32_t>(code), buffer, capacity); });
    if (!fetched) return false;
    text = std::move(*fetched);
    return true;
}

// Parameter texts whose storage a thread keeps between events it reads.
constexpr size_t kKeptParameters = 64;

COleDateTime NowUtc() {
    return COleDateTime::GetCurrentTimeUtc();
}

// What the plug-in says of a code for its display text.
struct CodeText {
    int count = 0;  // the parameter count (-1: a list of any length)
    WString templ;
    // Where "%1", "%2", ... first stand in templ (npos: nowhere), for the first counts.
    std::vector<size_t> placeholders;
};

// 12 gives "%12".
WString Placeholder(int k) {
    WString placeholder(1, u'%');
    for (const char digit : std::to_string(k)) placeholder.push_back(char16_t(digit));
    return placeholder;
}

// Without the count function the count is 0, so the template is shown as it stands; without a
// template the text names the code instead. Positions are kept for at most 64 placeholders.
CodeText GetCodeText(IFlockDocument* doc, uint32_t code) {
    auto getText = GetProc<PFN_CVLGetText>(doc, "CVLGetText");
    auto getCount = GetProc<PFN_CVLGetParameterCount>(doc, "CVLGetParameterCount");
    CodeText text;
    // A count of 0xFFFFFFFF (a list of any length) runs no placeholder.
    text.count = getCount ? static_cast<int>(static_cast<int32_t>(getCount(static_cast<int32_t>(code)))) : 0;
    if (!GetTemplate(getText, code, text.templ))
        text.templ = FormatW("Failed to retrieve message for Event %d", static_cast<int>(code));
    for (int k = 1; k <= std::min(text.count, 64); ++k) text.placeholders.push_back(text.templ.find(Placeholder(k)));
    return text;
}

int32_t ReadWeightInPounds() {
    return IsUserUnitPounds() ? 1 : 0;
}

// The innermost scope open on this thread; each scope remembers the one it replaced.
thread_local CEventTextScope* t_textScope = nullptr;

}  // namespace

// Every cache of one scope; document pointers are part of each key, so documents never share an
// entry.
struct CEventTextScope::Cache {
    std::map<std::pair<IFlockDocument*, uint32_t>, CodeText> codes;
    // The codes met last, in front of the map (whose entries stay where they are).
    struct Recent {
        IFlockDocument* doc = nullptr;
        uint32_t code = 0;
        const CodeText* text = nullptr;
    };
    // Direct-mapped by code modulo 64: a slot holds the last code that fell in it and points into
    // codes.
    std::array<Recent, 64> recent;
    // The document codesByName answers for; a call for another document empties both name caches.
    IFlockDocument* namesDocument = nullptr;
    std::unordered_map<WString, uint32_t> codesByName;  // namesDocument's
    // Weights shown last: the stored text and what it showed as, with the settings it showed under.
    struct Weight {
        WString stored;
        int32_t pounds = 0;
        int decimals = 0;
        WString shown;
        bool used = false;
    };
    // Slots are chosen by RecentSlot on the stored text; a collision replaces the slot's entry.
    std::array<Weight, 64> weights;
    // namesDocument's names met last, in front of the map (whose entries stay where they are).
    std::array<const std::pair<const WString, uint32_t>*, 64> recentNames{};
    // The Unit setting, read once per scope, so a change to it is seen only from the next scope
    // on.
    std::optional<int32_t> pounds;
    struct Proc {
        IFlockDocument* doc;
        std::string name;
        void* proc;
    };
    std::vector<Proc> procs;  // a handful
};

// Scopes nest: opening one makes it current and closing it restores the one before, so scopes on a
// thread must close in the reverse order of opening.
CEventTextScope::CEventTextScope() : m_pCache(std::make_unique<Cache>()), m_pOuter(t_textScope) {
    t_textScope = this;
}

CEventTextScope::~CEventTextScope() {
    t_textScope = m_pOuter;
}

namespace {

// Where a text lies in one of the scope's small tables of texts met last.
size_t RecentSlot(WStringView text, size_t slots) {
    size_t hash = text.size();
    for (const char16_t c : text) hash = hash * 31 + c;
    return hash % slots;
}

// The code's text, from the scope's cache when one is open.
const CodeText& LookupCodeText(IFlockDocument* doc, uint32_t code, CodeText& local) {
    if (CEventTextScope* scope = CEventTextScope::Current()) {
        CEventTextScope::Cache& cache = scope->GetCache();
        auto& recent = cache.recent[code % cache.recent.size()];
        if (recent.text && recent.doc == doc && recent.code == code) return *recent.text;
        auto& codes = cache.codes;
        auto it = codes.find({doc, code});
        if (it == codes.end()) it = codes.emplace(std::make_pair(doc, code), GetCodeText(doc, code)).first;
        recent = {doc, code, &it->second};
        return it->second;
    }
    local = GetCodeText(doc, code);
    return local;
}

// A stored weight as shown in the unit the user reads; formatting it costs more than the rest of a
// weighing's text, so a reading keeps the last ones.
void AppendWeight(WString& result, int32_t pounds, WStringView stored) {
    const CSheepAppServices& services = CSheepAppServices::Get();
    CEventTextScope* scope = CEventTextScope::Current();
    if (!scope) {
        result += services.FormatMeasurement(&pounds, WString(stored));
        return;
    }
    const int decimals = services.GetDecimalPlaces();
    auto& weights = scope->GetCache().weights;
    auto& weight = weights[RecentSlot(stored, weights.size())];
    if (!weight.used || weight.pounds != pounds || weight.decimals != decimals || weight.stored != stored) {
        weight.stored.assign(stored);
        weight.pounds = pounds;
        weight.decimals = decimals;
        weight.shown = services.FormatMeasurement(&pounds, stored);
        weight.used = true;
    }
    result += weight.shown;
}

int32_t WeightInPounds() {
    CEventTextScope* scope = CEventTextScope::Current();
    if (!scope) return ReadWeightInPounds();
    auto& pounds = scope->GetCache().pounds;
    if (!pounds) pounds = ReadWeightInPounds();
    return *pounds;
}

}  // namespace

CEventTextScope* CEventTextScope::Current() {
    return t_textScope;
}

// A null answer is remembered too, so a missing function is not asked for again within the scope.
void* CEventTextScope::BreedProc(IFlockDocument* doc, const char* name) {
    for (const Cache::Proc& p : m_pCache->procs)
        if (p.doc == doc && p.name == name) return p.proc;
    void* proc = doc->GetBreedProc(name);
    m_pCache->procs.push_back({doc, name, proc});
    return proc;
}

// A null document gives null without asking anyone.
void* GetScopedBreedProc(IFlockDocument* doc, const char* name) {
    if (!doc) return nullptr;
    CEventTextScope* scope = CEventTextScope::Current();
    return scope ? scope->BreedProc(doc, name) : doc->GetBreedProc(name);
}

// Empty when the plug-in has no such function or gives no text; never cached.
WString GetEventNameFromPlugIn(IFlockDocument* doc, uint32_t code) {
    auto getNames = GetProc<PFN_CVLGetNamesFromIDs>(doc, "CVLGetNamesFromIDs");
    if (!getNames) return WString();
    return FetchPlugInText([&](char16_t* buffer, int32_t capacity) {
               return getNames(static_cast<int32_t>(code), buffer, capacity);
           }).value_or(WString());
}

// Without a scope each call asks the plug-in. Within one, answers are kept per name,
// EVENT_CODE_NONE for an unknown name included, for one document at a time.
uint32_t GetEventCodeFromPlugIn(IFlockDocument* doc, const WString& name) {
    const auto ask = [&] {
        auto getIds = GetProc<PFN_CVLGetIDsFromNames>(doc, "CVLGetIDsFromNames");
        return getIds ? static_cast<uint32_t>(getIds(name.c_str())) : EVENT_CODE_NONE;
    };
    CEventTextScope* scope = CEventTextScope::Current();
    if (!scope) return ask();
    CEventTextScope::Cache& cache = scope->GetCache();
    if (cache.namesDocument != doc) {
        cache.codesByName.clear();
        cache.recentNames.fill(nullptr);
        cache.namesDocument = doc;
    }
    auto& recent = cache.recentNames[RecentSlot(name, cache.recentNames.size())];
    // The slot points into the unordered map, whose elements keep their addresses when it grows.
    if (recent && recent->first == name) return recent->second;
    auto it = cache.codesByName.find(name);
    if (it == cache.codesByName.end()) it = cache.codesByName.emplace(name, ask()).first;
    recent = &*it;
    return it->second;
}

namespace {
// The Type attribute: the plug-in's name for the code, or its decimal number when there is none;
// EventCodeFromNumber reads the number back.
std::string XmlEventType(IFlockDocument* doc, uint32_t code) {
    const WString name = GetEventNameFromPlugIn(doc, code);
    return name.empty() ? std::to_string(code) : CXMLObject::EncodeAttributeUTF8(name);
}

// The code of a Type that names no event of the breed: its decimal number, as the writer gives it.
bool EventCodeFromNumber(WStringView type, uint32_t& code) {
    if (type.empty() || type.size() > 10) return false;
    uint64_t value = 0;
    for (char16_t c : type) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (value > UINT32_MAX) return false;
    code = static_cast<uint32_t>(value);
    return true;
}
}  // namespace

// Null texts are skipped, not kept as empty: (a, null, c) gives the two parameters a and c. Only
// Created is stamped.
CEventValue::CEventValue(const COleDateTime& date, uint32_t code, const char16_t* text1,
                         const char16_t* text2, const char16_t* text3)
    : m_nCode(code) {
    SetDate(date);
    SetCreated(NowUtc());
    std::array<WString, 3> texts;
    size_t n = 0;
    for (const char16_t* text : {text1, text2, text3}) {
        if (text) texts[n++] = text;
    }
    if (n) m_arrParameters.Assign(texts.data(), n);
}

void CEventValue::SetEditedNow() {
    SetEdited(NowUtc());
}

// A default event is stamped as made now.
CEvent::CEvent() {
    m_value.SetCreated(NowUtc());
    EnableAutomation();
}

CEvent::CEvent(const COleDateTime& date, uint32_t code, const char16_t* text1, const char16_t* text2,
               const char16_t* text3)
    : m_value(date, code, text1, text2, text3) {
    EnableAutomation();
}

// Copies the current value, wherever it lives, into the new event's own value, and passes the same
// owner to SetOwner.
CEvent::CEvent(const CEvent& other) : CXMLObject(other), m_value(other.Value()) {
    EnableAutomation();
    SetOwner(other.m_pOwner);
}

CEvent::CEvent(CXMLContentHandler* handler, const WString& elementName, const CXMLAttributes& attributes,
               bool* ok)
    : CXMLObject(handler, elementName, attributes, ok) {
    EnableAutomation();
    IFlockDocument* doc = handler ? handler->GetDocument() : nullptr;
    // Texts from an earlier element must not reach this one.
    if (handler) handler->PendingParameters().Clear();
    const WString* created = nullptr;
    // Type is matched in any case, Created and Edited exactly; any other attribute fails the
    // element.
    for (const auto& [name, value] : attributes) {
        if (EqualsNoCase(name, u"Type")) {
            // No event is written without one: the writer names a code by its number.
            if (value.empty()) {
                ReportBadValue(handler, name, value);
                if (ok) *ok = false;
                return;
            }
            // A name the plug-in knows wins, otherwise the decimal number is used; a Type that is
            // neither keeps EVENT_CODE_NONE.
            uint32_t code = GetEventCodeFromPlugIn(doc, value);
            if (code == EVENT_CODE_NONE) EventCodeFromNumber(value, code);
            m_value.SetCode(code);
        } else if (name == u"Created") {
            COleDateTime stamp;
            if (!ParseXMLDate(handler, name, value, &stamp)) {
                if (ok) *ok = false;
                return;
            }
            m_value.SetCreated(stamp);
            created = &value;
        } else if (name == u"Edited") {
            // An event not edited since it was made has both stamps alike.
            if (created && value == *created) {
                // Holds only when Created came before Edited; otherwise Edited is parsed on its
                // own.
                m_value.SetEdited(m_value.GetCreated());
            } else {
                COleDateTime stamp;
                if (!ParseXMLDate(handler, name, value, &stamp)) {
                    if (ok) *ok = false;
                    return;
                }
                m_value.SetEdited(stamp);
            }
        } else {
            ReportUnknownAttribute(handler, name, elementName);
            if (ok) *ok = false;
            return;
        }
    }
    // The clock is read only for an element without its stamp: a file has one on every event.
    if (!created) m_value.SetCreated(NowUtc());
}

// An event standing for a list entry is handed to the owner's UnlinkEventObject; one holding its
// own value only drops its reference on the owner.
CEvent::~CEvent() {
    if (m_nIndex >= 0 && m_pOwner)
        m_pOwner->UnlinkEventObject(this);
    else
        SetOwner(nullptr);
}

// Ignored while the event stands for a list entry. The new owner gains its reference before the
// old one loses it, so passing the current owner never drops its last reference.
void CEvent::SetOwner(CSheep* owner) {
    if (m_nIndex >= 0) return;
    if (owner) owner->InternalAddRef();
    CSheep* const old = std::exchange(m_pOwner, owner);
    const bool held = std::exchange(m_bHoldsOwner, owner != nullptr);
    if (held && old) old->InternalRelease();  // last: it may be the animal's end
}

void CEvent::ThrowIfOwnerGone() const {
    if (m_pOwner) m_pOwner->ThrowIfDetached();
}

// An index of 0 or more requires an owner whose list has that entry.
const CEventValue& CEvent::Value() const {
    return m_nIndex >= 0 ? m_pOwner->m_events[static_cast<size_t>(m_nIndex)] : m_value;
}

CEventValue& CEvent::Value() {
    return m_nIndex >= 0 ? m_pOwner->m_events[static_cast<size_t>(m_nIndex)] : m_value;
}

IFlockDocument* CEvent::GetDocument() const {
    return m_pOwner ? m_pOwner->GetDocument() : nullptr;
}

WString CEventValue::GetEventName(IFlockDocument* doc) const {
    return GetEventNameFromPlugIn(doc, m_nCode);
}

// Without the type function the result is 0, silently. The plug-in's all-ones answer means the
// flags were never set; that is reported to the user by the event's name and also gives 0. The
// name is fetched before the answer is known.
uint32_t CEventValue::HasFlag(IFlockDocument* doc, uint32_t mask) const {
    const WString name = GetEventName(doc);
    auto getType = GetProc<PFN_CVLGetType>(doc, "CVLGetType");
    if (!getType) return 0;
    const uint32_t flags = getType(static_cast<int32_t>(m_nCode));
    if (flags == 0xFFFFFFFFu) {
        CvlMessageBox(IDS_EVENT_FLAGS_NOT_SET, {name}, MB_OK | MB_ICONINFORMATION | MB_HELP);
        return 0;
    }
    return flags & mask;
}

// Within a scope the count comes from the cached template entry; otherwise the plug-in is asked
// each time.
int CEventValue::GetParameterCount(IFlockDocument* doc) const {
    if (CEventTextScope::Current()) {
        CodeText local;
        return LookupCodeText(doc, m_nCode, local).count;
    }
    auto getCount = GetProc<PFN_CVLGetParameterCount>(doc, "CVLGetParameterCount");
    return getCount ? static_cast<int>(static_cast<int32_t>(getCount(static_cast<int32_t>(m_nCode)))) : 0;
}

bool CEventValue::IsSystemEvent() const {
    switch (m_nCode) {
        case EVENT_SOLD:
        case EVENT_PURCHASED:
        case EVENT_DIED:
        case EVENT_RETAG:
        case EVENT_BORN:
        case EVENT_KILLED:
            return true;
        default:
            return false;
    }
}

// Codes whose first parameter is an address key: AppendText shows it by display name and AppendXML
// files it in the key set.
bool CEvent::IsAddressCode(uint32_t code) {
    return code == 0 || code == 1 || code == 19 || code == 20 || code == 21;
}

// The date goes first in the locale's short form, then a tab.
WString CEventValue::FormatText(IFlockDocument* doc, bool includeDate) const {
    WString result;
    if (includeDate) result = GetDate().Format("%x") + u'\t';
    AppendText(doc, result);
    return result;
}

// Example: template "Tag %1 replaced by %2" with count 2 and parameters "A1" and "B2". The text
// before each placeholder is copied, the parameter appended, and the position moved past the
// placeholder, giving "Tag A1 replaced by B2". A count of -1 runs no placeholder, so the template
// is shown whole.
void CEventValue::AppendText(IFlockDocument* doc, WString& result) const {
    CodeText local;
    const CodeText& code = LookupCodeText(doc, m_nCode, local);
    const int n = code.count;
    const WString& templ = code.templ;

    // A count of 0 shows the template without any parameter.
    if (n == 0) {
        result += templ;
        return;
    }

    // A weighing replaces only "%1", with the weight in the user's unit followed by its unit; with
    // no parameter neither is shown.
    if (m_nCode == EVENT_WEIGHED) {
        const int32_t pounds = WeightInPounds();
        const size_t p = templ.find(u"%1");
        // A template without "%1" is shown whole, with the weight after it.
        const size_t head = p == WString::npos ? templ.size() : p;
        result.append(templ, 0, head);
        if (!m_arrParameters.empty()) {
            AppendWeight(result, pounds, m_arrParameters[0]);
            result += pounds ? u" lb" : u" kg";
        }
        if (p != WString::npos) result.append(templ, p + 2, WString::npos);
        return;
    }

    size_t last = 0;
    for (int k = 1; k <= n; ++k) {
        const size_t known = static_cast<size_t>(k - 1);
        // A placeholder is '%' and the digits of k: 2 characters up to 9, 3 from 10 to 99.
        size_t placeholderSize = 2;
        for (int rest = k / 10; rest > 0; rest /= 10) ++placeholderSize;
        const size_t p = known < code.placeholders.size() ? code.placeholders[known] : templ.find(Placeholder(k));
        if (p == WString::npos) {
            result = FormatW("ERROR: Require %d placeholders", n);
            continue;
        }
        if (p > last) result.append(templ, last, p - last);
        const size_t index = static_cast<size_t>(k - 1);
        // A placeholder without a parameter is dropped and leaves nothing.
        if (index < m_arrParameters.size()) {
            WString displayName;
            // An address key the document cannot look up is shown as the key itself.
            if (k == 1 && CEvent::IsAddressCode(m_nCode) && doc &&
                doc->LookupAddress(WString(m_arrParameters[0]), &displayName))
                result += displayName;
            else
                result += m_arrParameters[index];
        }
        last = p + placeholderSize;
    }
    if (last < templ.size()) result.append(templ, last, WString::npos);
}

// A fresh SortText, so this event's text is made once for this comparison.
int CEventValue::Compare(IFlockDocument* doc, const CEventValue& other) const {
    SortText text;
    return Compare(doc, other, text);
}

namespace {

// Dated events first, then those whose date could not be read, then undated ones.
int DateRank(COleDateTime::DateTimeStatus status) {
    switch (status) {
        case COleDateTime::valid: return 0;
        case COleDateTime::null: return 3;
        case COleDateTime::error: return 1;
        default: return 2;
    }
}

}  // namespace

// Order: date rank, then the date for dated events, then the display text compared ordinally, then
// the code, then the parameters one by one, then their number. SortText keeps this event's text
// across the calls of a sorted insert, so the caller must start a fresh one when the event or
// document changes.
int CEventValue::Compare(IFlockDocument* doc, const CEventValue& other, SortText& text) const {
    const int rankA = DateRank(m_dateStatus);
    const int rankB = DateRank(other.m_dateStatus);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (rankA == 0) {
        const int c = CompareDates(GetDate(), other.GetDate());
        if (c != 0) return c;
    }
    if (!text.made) {
        text.text.clear();
        AppendText(doc, text.text);
        text.made = true;
    }
    // A sorted insert compares with several events: their texts are made in one buffer.
    thread_local WString otherText;
    otherText.clear();
    other.AppendText(doc, otherText);
    int c = CompareOrdinal(text.text, otherText);
    if (c != 0) return c < 0 ? -1 : 1;
    // The same text from different events (a template that shows no parameter) still has one
    // place, whatever order the events came in.
    if (m_nCode != other.m_nCode) return m_nCode < other.m_nCode ? -1 : 1;
    // Parameters are compared in order; a list that is a prefix of the other comes first.
    const size_t n = std::min(m_arrParameters.size(), other.m_arrParameters.size());
    for (size_t i = 0; i < n; ++i) {
        c = CompareOrdinal(m_arrParameters[i], other.m_arrParameters[i]);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (m_arrParameters.size() != other.m_arrParameters.size())
        return m_arrParameters.size() < other.m_arrParameters.size() ? -1 : 1;
    return 0;
}

// Fields go in one order both ways: date, parameter count, texts, code, Created, Edited; loading
// reads them back in that order.
void CEventValue::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << GetDate();
        ar.WriteCount(uint32_t(m_arrParameters.size()));
        for (size_t i = 0; i < m_arrParameters.size(); ++i) ar.WriteString(m_arrParameters[i]);
        ar << m_nCode;
        ar << GetCreated();
        ar << GetEdited();
    } else {
        COleDateTime date;
        ar >> date;
        SetDate(date);
        // The texts go through a list kept from one event to the next, then into one block.
        thread_local std::vector<WString> parameters;
        const uint32_t n = ar.ReadCountChecked(1);  // every text takes at least its length byte
        parameters.clear();
        parameters.reserve(ar.RoomFor(n, sizeof(WString)));
        for (uint32_t i = 0; i < n; ++i) parameters.push_back(ar.ReadString());
        m_arrParameters.Assign(parameters);
        // A list grown past 64 entries is released, so one large event does not hold its memory
        // for the thread.
        if (parameters.capacity() > kKeptParameters) std::vector<WString>().swap(parameters);
        ar >> m_nCode;
        ar >> date;
        SetCreated(date);
        ar >> date;
        SetEdited(date);
    }
}

// Type texts are cached per writer and code and dropped when the document changes; a shared cache,
// when set, is consulted under its lock.
const std::string& CEventXmlNames::Get(IFlockDocument* doc, uint32_t code) {
    if (doc != m_pDocument) {
        m_names.clear();
        m_pDocument = doc;
    }
    auto it = m_names.find(code);
    if (it != m_names.end()) return it->second;
    std::string name;
    if (m_pShared) {
        std::lock_guard<std::mutex> lock(m_pShared->m_lock);
        name = m_pShared->Get(doc, code);
    } else {
        name = XmlEventType(doc, code);
    }
    return m_names.emplace(code, std::move(name)).first->second;
}

// With no owner the document is null, so no plug-in is asked and the Type is written as the code's
// decimal number.
std::string CEvent::WriteXML(CAddressKeySet& addressKeys) const {
    std::string xml;
    Value().AppendXML(GetDocument(), xml, addressKeys, nullptr);
    return xml;
}

// Created is always written and Edited only when its status is valid, both in UTC; the Date itself
// goes through AppendXMLDate.
void CEventValue::AppendXML(IFlockDocument* doc, std::string& out, CAddressKeySet& addressKeys,
                            CEventXmlNames* names) const {
    out += "<Event Type=\"";
    if (names)
        out += names->Get(doc, m_nCode);
    else
        out += XmlEventType(doc, m_nCode);
    out += "\" Created=\"";
    CXMLObject::AppendXMLDateUTC(out, GetCreated());
    out += '"';
    if (m_editedStatus == COleDateTime::valid) {
        out += " Edited=\"";
        CXMLObject::AppendXMLDateUTC(out, GetEdited());
        out += '"';
    }
    out += ">\r\n<Date>";
    CXMLObject::AppendXMLDate(out, GetDate());
    out += "</Date>\r\n";
    for (size_t i = 0; i < m_arrParameters.size(); ++i) {
        // An empty one is left out, but for the last: it keeps the event's number of parameters,
        // which a re-tag needs.
        if (m_arrParameters[i].empty() && i + 1 != m_arrParameters.size()) continue;
        // With parameters "", "x", "" the IDs 1 and 2 are written; each ID is the index the reader
        // places its text at.
        out += "<Parameter ID=\"";
        out += std::to_string(i);
        out += "\">";
        CXMLObject::AppendCDATA(out, m_arrParameters[i]);
        out += "</Parameter>\r\n";
    }
    // Each address key used is noted in the caller's set.
    if (CEvent::IsAddressCode(m_nCode) && !m_arrParameters.empty())
        addressKeys[WString(m_arrParameters[0])] = 1;
    out += "</Event>\r\n";
}

bool CEvent::OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                                 const CXMLAttributes& attributes) {
    // The ID is taken from the first attribute, whatever its name; a value that does not scan as a
    // number leaves the handler's index as it was.
    if (handler && EqualsNoCase(name, u"Parameter") && !attributes.empty()) {
        long id = 0;
        if (ScanDecimalInt(attributes.front().second, id)) {
            if (id < 0 || id > kMaxParameterId) {
                ReportBadValue(handler, attributes.front().first, attributes.front().second);
                return false;
            }
            handler->ParameterIndex() = static_cast<int>(id);
        }
    }
    return true;
}

bool CEvent::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    if (EqualsNoCase(name, u"Date")) {
        // An event without a date is written with an empty Date element: it reads back undated.
        if (IsBlankText(text)) {
            m_value.SetDate(COleDateTime::Null());
            return true;
        }
        COleDateTime date;
        // A date that does not parse is still stored, with the status the parse left, and the
        // element fails.
        const bool parsed = date.ParseDateTime(text, VAR_DATEVALUEONLY);
        m_value.SetDate(date);
        return parsed;
    }
    if (EqualsNoCase(name, u"Parameter")) {
        // Without a handler every Parameter goes to index 0 of the event's own texts.
        const int index = handler ? handler->ParameterIndex() : 0;
        if (index < 0 || index > kMaxParameterId) return false;
        if (handler)
            handler->PendingParameters().Set(static_cast<size_t>(index), text);
        else
            m_value.ParameterTexts().Set(static_cast<size_t>(index), text);
        return true;
    }
    // The event's own end tag: pending texts become its parameters before completion, then the
    // handler pops the event.
    if (EqualsNoCase(name, GetElementName())) {
        if (handler) handler->PendingParameters().MoveTo(m_value.ParameterTexts());
        OnElementComplete(handler, text);
        return handler ? handler->PopObject(name, text) : true;
    }
    // Any other child is left to the base class and, when the base class refuses it, reported as a
    // bad child.
    if (!CXMLObject::OnEndElement(handler, name, text)) {
        ReportBadChild(handler, name, GetElementName());
        return false;
    }
    return true;
}
