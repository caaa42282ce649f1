/*
 * Keeps a flock document's side stores: column layouts with their captions, year colours of ear
 * tags, addresses, Signet class averages and page setups. It also formats ear-tag numbers and
 * parse errors. Any change that should dirty the document goes through SetModified to the optional
 * IFlockDocument. An address or averages object that leaves a store is passed to Detach first,
 * because clients may still hold references to it. Layouts and page setups are created lazily the
 * first time a kind is asked for.
 */
#include "document/core/document_stores.h"

#include <stdexcept>

#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/strings.h"
#include "records/flock_document.h"

namespace {
constexpr unsigned IDS_ADDRESS_EXISTS = 123;
CVL_MESSAGE_HELP(IDS_ADDRESS_EXISTS);
constexpr unsigned IDS_FAILED_TO_LOAD = 194;
constexpr unsigned IDS_PARSE_ERROR = 69;

// Indexed by field identifier: index 0 is empty and indexes 1 to 30 are the fixed captions, so
// GetFieldCaption must keep field within 1..30 before indexing.
constexpr const char16_t* kCaptions[] = {
    u"",
    u"Tattoo",
    u"Eartag Number",
    u"Eartag Colour",
    u"Date of Birth",
    u"Date of Purchase",
    u"Date of Depart",
    u"Reason for Depart",
    u"Sex",
    u"One of",
    u"Sire",
    u"Dam",
    u"Name",
    u"Record",
    u"Row",
    u"Comments",
    u"Signet Lean Index",
    u"Signet 8wk Weight",
    u"Signet Fat Depth",
    u"Signet Litter EBV",
    u"Signet Maternal EBV",
    u"Signet Mature EBV",
    u"Signet Muscle Weight EBV",
    u"Signet Scan Weight EBV",
    u"Signet Maternal Weight",
    u"Signet Scan Weight",
    u"Signet Muscle Depth",
    u"Signet Fat Depth",
    u"Signet AWT",
    u"Electronic ID",
    u"Scrapie Genotype",
};
// Fields 31 to 38 map to breed flags 0 to 7 (field 33 is flag 2).
constexpr int kFirstFlagField = 31, kLastFlagField = 38;
constexpr int kInitialPageSetups = 5;

void ReplaceAll(WString& s, WStringView from, WStringView to) {
    // The search resumes after the inserted text, so replacement text is never rescanned. For
    // example, "{yy}{yy}" with "03" becomes "03{yy}" and then "0303".
    for (size_t pos = s.find(from); pos != WString::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

void Detach(CCmdTarget* target) {
    if (target) target->MarkDetached();
}
}  // namespace

WString FormatEartagNumber(WStringView templ, const COleDateTime& date, int number) {
    // With an unset date, year -1 prints as "-001", which gives {yy} "01" and {y} "1". For the
    // year 2003 and the number 42, the parts are "2003", "03", "3", "0042", "042", "42" and "2".
    // For the number 12345, {nnn} becomes "2345".
    const int year = date.GetStatus() == COleDateTime::valid ? date.GetYear() : -1;
    const WString yyyy = FormatW("%04d", year);
    const WString nnnn = FormatW("%04d", number);
    WString s(templ);
    ReplaceAll(s, u"{yyyy}", yyyy);
    ReplaceAll(s, u"{yy}", yyyy.substr(yyyy.size() - 2));
    ReplaceAll(s, u"{y}", yyyy.substr(yyyy.size() - 1));
    ReplaceAll(s, u"{nnnn}", nnnn);
    ReplaceAll(s, u"{nnn}", nnnn.substr(1));
    ReplaceAll(s, u"{nn}", nnnn.substr(2));
    ReplaceAll(s, u"{n}", nnnn.substr(nnnn.size() - 1));
    return s;
}

CDocumentStores::CDocumentStores(IFlockDocument* doc) : m_pDoc(doc) {
    // Page setups 0 to 4 are made here, and RemoveAll never clears them.
    for (int kind = 0; kind < kInitialPageSetups; ++kind) m_pageSetups.push_back(MakeRef<CPageSetup>());
}

CDocumentStores::~CDocumentStores() {
    RemoveAll();
}

void CDocumentStores::RemoveAll() {
    m_columns.clear();
    m_yearColours.clear();
    // Each address is detached before the map drops its reference.
    for (auto& [name, address] : m_addresses) Detach(address.Get());
    m_addresses.clear();
    for (auto& [key, averages] : m_signet) Detach(averages.Get());
    m_signet.clear();
}

void CDocumentStores::SetModified() {
    if (m_pDoc) m_pDoc->SetModifiedFlag(true);
}

// ---- columns -----------------------------------------------------------------------------------

CRefPtr<CDWordArray> CDocumentStores::MakeDefaultColumns(int kind) {
    auto columns = MakeRef<CDWordArray>();
    // Every kind starts with tattoo, ear-tag number, ear-tag colour, sex, name, sire and dam. Born
    // then adds the date of birth, sold and died add the date of departure, died also adds the
    // reason, and purchased adds the date of purchase.
    for (uint32_t field : {1u, 2u, 3u, 8u, 12u, 10u, 11u}) columns->Add(field);
    switch (kind) {
        case CRITERIA_BORN:
            columns->Add(4);
            break;
        case CRITERIA_SOLD:
            columns->Add(6);
            break;
        case CRITERIA_PURCHASED:
            columns->Add(5);
            break;
        case CRITERIA_DIED:
            columns->Add(6);
            columns->Add(7);
            break;
        default:
            break;
    }
    return columns;
}

const CDWordArray& CDocumentStores::GetColumnLayout(int kind) {
    // operator[] inserts a null slot, which is filled with the defaults and stored, so later calls
    // return the same array.
    auto& slot = m_columns[static_cast<uint16_t>(kind)];
    if (!slot) slot = MakeDefaultColumns(kind);
    return *slot;
}

int CDocumentStores::GetColumns(int kind, const BreedFlagNamer& flagName,
                                const std::function<void(const WString&, uint32_t)>& insertColumn) {
    const CDWordArray& layout = GetColumnLayout(kind);
    WString caption;
    for (uint32_t field : layout.m_data) {
        if (GetFieldCaption(static_cast<int>(field), caption, flagName)) insertColumn(caption, field);
    }
    // The count includes fields that had no caption, and an empty layout returns -1.
    return static_cast<int>(layout.GetSize()) - 1;
}

void CDocumentStores::SetColumns(int kind, const CDWordArray* columns) {
    CRefPtr<CDWordArray> copy;
    if (columns) {
        copy = MakeRef<CDWordArray>();
        // The data is copied, so later changes to the caller's array do not reach the stored
        // layout.
        copy->m_data = columns->m_data;
    } else {
        copy = MakeDefaultColumns(kind);
    }
    m_columns[static_cast<uint16_t>(kind)] = std::move(copy);
}

bool CDocumentStores::GetFieldCaption(int field, WString& caption, const BreedFlagNamer& flagName) {
    // Field 0, fields above 38, and flag fields with no namer all give an empty caption and so
    // return false.
    if (field >= 1 && field < kFirstFlagField)
        caption = kCaptions[field];
    else if (field >= kFirstFlagField && field <= kLastFlagField && flagName)
        caption = flagName(field - kFirstFlagField);
    else
        caption.clear();
    return !caption.empty();
}

// ---- year colours ------------------------------------------------------------------------------

void CDocumentStores::SetEartagColourMap(const std::map<WString, WString>& colours) {
    // This merges into the map: years absent from colours keep their old entries.
    for (const auto& [year, colour] : colours) m_yearColours[year] = colour;
    SetModified();
}

// ---- addresses ---------------------------------------------------------------------------------

CAddress* CDocumentStores::LookupAddress(const WString& name) const {
    auto it = m_addresses.find(name);
    return it == m_addresses.end() ? nullptr : it->second.Get();
}

bool CDocumentStores::ReplaceAddress(const WString& name, CRefPtr<CAddress> address) {
    auto it = m_addresses.find(name);
    if (it != m_addresses.end()) {
        const int answer =
            CvlMessageBox(IDS_ADDRESS_EXISTS, {it->second->GetAddress(), name}, MB_YESNO | MB_HELP);
        if (answer != IDYES) return false;
        // The old address is detached only after a Yes answer.
        Detach(it->second.Get());
        it->second = std::move(address);
    } else {
        m_addresses.emplace(name, std::move(address));
    }
    SetModified();
    return true;
}

bool CDocumentStores::RenameAddress(const WString& oldName, const WString& newName) {
    auto it = m_addresses.find(oldName);
    if (it == m_addresses.end()) return false;
    // Renaming to the same name succeeds but does not mark the document modified.
    if (oldName == newName) return true;
    CRefPtr<CAddress> address = std::move(it->second);
    m_addresses.erase(it);
    auto& slot = m_addresses[newName];
    // An address already filed under newName is detached and overwritten without asking, unlike in
    // ReplaceAddress.
    Detach(slot.Get());
    slot = std::move(address);
    SetModified();
    return true;
}

bool CDocumentStores::DeleteAddress(const WString& name) {
    auto it = m_addresses.find(name);
    if (it == m_addresses.end()) return false;
    Detach(it->second.Get());
    m_addresses.erase(it);
    SetModified();
    return true;
}

void CDocumentStores::SetAddressAt(const WString& name, CRefPtr<CAddress> address) {
    auto& slot = m_addresses[name];
    Detach(slot.Get());
    // The document is not marked modified, because loading should not dirty it.
    slot = std::move(address);
}

// ---- Signet averages ---------------------------------------------------------------------------

WString CDocumentStores::SignetKey(int year, int32_t sex) {
    return FormatW("%d%s", year, sex == 1 ? "R" : "E");
}

CSignetData* CDocumentStores::GetSignetAverages(bool bornOnFarm, const COleDateTime& dateOfBirth,
                                                int32_t sex) const {
    if (!bornOnFarm || dateOfBirth.GetStatus() != COleDateTime::valid) return nullptr;
    auto it = m_signet.find(SignetKey(dateOfBirth.GetYear(), sex));
    return it == m_signet.end() ? nullptr : it->second.Get();
}

void CDocumentStores::SetSignetAverages(int year, int32_t sex, CRefPtr<CSignetData> averages) {
    auto& slot = m_signet[SignetKey(year, sex)];
    // Storing the same object again must not detach it.
    if (slot != averages) Detach(slot.Get());
    slot = std::move(averages);
}

// ---- page setups -------------------------------------------------------------------------------

CPageSetup* CDocumentStores::GetPageSetup(int kind) {
    if (kind < 0) throw std::invalid_argument("page setup of a view of no known kind");
    const size_t index = static_cast<size_t>(kind);
    // A larger kind grows the vector. Kind 7 with five entries resizes it to eight, and index 5
    // stays null until it is asked for.
    if (index >= m_pageSetups.size()) m_pageSetups.resize(index + 1);
    if (!m_pageSetups[index]) m_pageSetups[index] = MakeRef<CPageSetup>();
    return m_pageSetups[index].Get();
}

// ---- parse errors ------------------------------------------------------------------------------

WString FormatParseError(const WString* fileName, const CXmlParseErrorInfo& error) {
    WString text = FormatCvlString(IDS_FAILED_TO_LOAD, {fileName ? *fileName : WString(u"Application Data")});
    if (!error.reason.empty()) {
        // The format comes from a resource, so its placeholders must take the URL, code, reason,
        // line and column in that order.
        const std::string format = WToUtf8(LoadCvlString(IDS_PARSE_ERROR));
        text += FormatW(format.c_str(), WToUtf8(error.url).c_str(), static_cast<unsigned>(error.code),
                        WToUtf8(error.reason).c_str(), error.line, error.column);
    }
    return text;
}
