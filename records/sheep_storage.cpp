// The animal's archive record, its Dedov element and the lookups over its lambing and tupping
// records.
#include <algorithm>
#include <stdexcept>

#include "platform/archive.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/electronic_id.h"
#include "records/record_xml.h"
#include "records/scan.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "records/value_rules.h"

using namespace record_xml;

namespace {
// String resource loaded by AppendXML as the folder name placed in front of each picture's file
// name when a picture map is given.
constexpr unsigned IDS_IMAGES = 177;
constexpr unsigned HELP_TOO_FEW_FIELDS = 127;
constexpr unsigned HELP_TWO_LAMBINGS_ON_A_DAY = 153;
// The two help ids are passed to CvlPromptHelpId by the message boxes in FindLambingByCreatedDay
// and AcceptReadEvent.
CVL_MESSAGE_HELP(HELP_TOO_FEW_FIELDS, HELP_TWO_LAMBINGS_ON_A_DAY);

// The figures in the archive's order.
constexpr SignetFigure kArchiveFigures[] = {
    FIG_LEAN_INDEX,
    FIG_EIGHT_WEEK_WEIGHT_EBV,
    FIG_FAT_DEPTH_EBV,
    FIG_LITTER_EBV,
    FIG_MATERNAL_EBV,
    FIG_MATURE_EBV,
    FIG_MUSCLE_DEPTH_EBV,
    FIG_SCAN_WEIGHT_EBV,
    FIG_MATERNAL_ACTUAL,
    FIG_MUSCLE_DEPTH_ACTUAL,
    FIG_SCAN_WEIGHT_ACTUAL,
    FIG_FAT_DEPTH_ACTUAL,
    FIG_AWT,
};

// The figures of the Signet element, in its order, with their element names.
struct FigureElement {
    const char* name;
    SignetFigure figure;
};
// Drives both directions: AppendXML writes the figures in this order, and OnEndElement matches
// element names against these names case-insensitively and stores into the paired figure.
constexpr FigureElement kXmlFigures[] = {
    {"AWT", FIG_AWT},
    {"LeanIndex", FIG_LEAN_INDEX},
    {"EightWeekWeightEBV", FIG_EIGHT_WEEK_WEIGHT_EBV},
    {"FatDepthEBV", FIG_FAT_DEPTH_EBV},
    {"LitterEBV", FIG_LITTER_EBV},
    {"MaternalEBV", FIG_MATERNAL_EBV},
    {"MatureEBV", FIG_MATURE_EBV},
    {"MuscleDepthEBV", FIG_MUSCLE_DEPTH_EBV},
    {"ScanWeightEBV", FIG_SCAN_WEIGHT_EBV},
    {"Maternal", FIG_MATERNAL_ACTUAL},
    {"MuscleDepth", FIG_MUSCLE_DEPTH_ACTUAL},
    {"ScanWeight", FIG_SCAN_WEIGHT_ACTUAL},
    {"FatDepth", FIG_FAT_DEPTH_ACTUAL},
};

// The index is the stored depart reason: the reader assigns the matching word's index, and the
// writer indexes this array with m_nDepartReason.
const char* const kDepartWords[] = {"Sold", "Died", "Killed"};

// The scanf reading of a leading decimal number in the C locale; a decimal comma from a machine
// that wrote one is read as the point.
bool ScanDouble(WStringView text, double& out) {
    // Only the ASCII prefix is copied: the first character at or above 0x80 ends the text, so
    // "12.5 kg" and "12.5" followed by any non-ASCII character both read 12.5.
    std::string narrow;
    for (char16_t c : text) {
        if (c >= 0x80) break;
        narrow.push_back(static_cast<char>(c));
    }
    // A comma becomes the point only when no point is present: "12,5" reads 12.5, but in "1.234,5"
    // the comma stays and the number ends at it, giving 1.234.
    if (narrow.find('.') == std::string::npos) {
        if (size_t comma = narrow.find(','); comma != std::string::npos) narrow[comma] = '.';
    }
    char* end = nullptr;
    const double v = StrToDoubleC(narrow.c_str(), &end);
    // Nothing consumed means no leading number, e.g. "abc" or "", and `out` is left untouched.
    if (end == narrow.c_str()) return false;
    // The digits actually consumed are passed along with the parsed value, so the stored figure is
    // derived from the text as written and not only from its binary double.
    out = StoredFigure(FigureOfDecimal(std::string_view(narrow.c_str(), size_t(end - narrow.c_str())), v));
    return true;
}

// With no object stack the mode is 0, which never matches the mode AcceptReadEvent asks about
// before prompting.
int ReadMode(CXMLContentHandler* handler) {
    CXMLObjectStack* stack = ObjectStack(handler);
    return stack ? stack->GetMode() : 0;
}

void ReplaceAll(WString& s, char16_t from, char16_t to) {
    for (char16_t& c : s)
        if (c == from) c = to;
}

template <class T>
T* At(const std::vector<CRefPtr<T>>& records, int index) {
    // Both negative and past-the-end indexes throw std::out_of_range, so callers get an exception
    // instead of reading outside the vector.
    if (index < 0 || index >= static_cast<int>(records.size())) throw std::out_of_range("record index");
    return records[static_cast<size_t>(index)].Get();
}
}  // namespace

int ParseExcludedXMLEvents(WStringView text, CExcludedCodes& codes) {
    // The map is cleared first, so an empty text leaves no codes and returns 0.
    codes.clear();
    if (text.empty()) return 0;
    const std::vector<WString> pieces = Split(text, u',');
    // Each piece becomes a key with value 0; AppendXML skips an event whose code is present unless
    // its value is 1. Duplicates collapse: "3,7,3" gives keys 3 and 7 but returns 3, the count of
    // pieces, not of codes.
    for (const WString& piece : pieces) codes[static_cast<uint32_t>(WToLongLenient(piece))] = 0;
    return static_cast<int>(pieces.size());
}

int GetExcludedXMLEvents(CExcludedCodes& codes) {
    // The list is read from the current user's settings each call, defaulting to empty, so a
    // change takes effect on the next export.
    return ParseExcludedXMLEvents(
        CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"XML Excluded Events", u""), codes);
}

// ---- lambing and tupping records ---------------------------------------------------------------

CEweLambingData* CSheep::GetLambingAt(int index) const {
    return At(m_lambingRecords, index);
}
CRamLambingData* CSheep::GetTuppingAt(int index) const {
    return At(m_tuppingRecords, index);
}

void CSheep::MarkRemoved(bool removed) {
    // Detaching or attaching is applied to the animal, each lambing record and each lamb in it,
    // and each tupping record, so the whole tree changes state together.
    const auto mark = [removed](CCmdTarget* target) {
        if (removed)
            target->MarkDetached();
        else
            target->MarkAttached();
    };
    mark(this);
    for (const CRefPtr<CEweLambingData>& lambing : m_lambingRecords) {
        mark(lambing.Get());
        for (int i = 0; i < lambing->GetLambCount(); ++i) mark(lambing->GetLambAt(i));
    }
    for (const CRefPtr<CRamLambingData>& tupping : m_tuppingRecords) mark(tupping.Get());
}

void CSheep::AddLambingRecord(CRefPtr<CEweLambingData> record) {
    // A null record is ignored rather than stored.
    if (record) m_lambingRecords.push_back(std::move(record));
}

void CSheep::AddTuppingRecord(CRefPtr<CRamLambingData> record) {
    if (record) m_tuppingRecords.push_back(std::move(record));
}

void CSheep::InsertLambingRecord(int index, CRefPtr<CEweLambingData> record) {
    if (!record) return;
    // The index is clamped instead of checked: with 3 records, index 10 appends at position 3 and
    // index -2 inserts at the front.
    index = std::clamp(index, 0, GetLambingCount());
    m_lambingRecords.insert(m_lambingRecords.begin() + index, std::move(record));
}

void CSheep::InsertTuppingRecord(int index, CRefPtr<CRamLambingData> record) {
    if (!record) return;
    index = std::clamp(index, 0, GetTuppingCount());
    m_tuppingRecords.insert(m_tuppingRecords.begin() + index, std::move(record));
}

void CSheep::RemoveLambingAt(int index) {
    // Called only for its bounds check: an invalid index throws std::out_of_range before RemoveAt
    // is reached.
    GetLambingAt(index);
    m_lambingRecords.RemoveAt(static_cast<size_t>(index));
}

void CSheep::RemoveTuppingAt(int index) {
    // Same bounds check as RemoveLambingAt, through At's std::out_of_range.
    GetTuppingAt(index);
    m_tuppingRecords.RemoveAt(static_cast<size_t>(index));
}

CEweLambingData* CSheep::FindLambingByYear(const int& year) const {
    // Searched from the end, so when several lambings fall in the year the last one in the list is
    // returned; FindTuppingByYear, by contrast, returns the first match.
    for (auto it = m_lambingRecords.rbegin(); it != m_lambingRecords.rend(); ++it)
        if (DayOf((*it)->GetDate()).y == year) return it->Get();
    return nullptr;
}

CRamLambingData* CSheep::FindTuppingByYear(const int& year, int* index) const {
    // The first tupping whose date-in falls in the year wins; the optional index receives its
    // position, or -1 when none matches.
    for (size_t i = 0; i < m_tuppingRecords.size(); ++i) {
        if (DayOf(m_tuppingRecords[i]->GetDateIn()).y == year) {
            if (index) *index = static_cast<int>(i);
            return m_tuppingRecords[i].Get();
        }
    }
    if (index) *index = -1;
    return nullptr;
}

CEweLambingData* CSheep::FindLambingByCreatedDay(const COleDateTime& day, int& index) const {
    // An empty list returns at once without writing `index`, so the caller's value stands; every
    // other path sets it.
    if (m_lambingRecords.empty()) return nullptr;
    CEweLambingData* found = nullptr;
    int foundIndex = -1;
    for (size_t i = 0; i < m_lambingRecords.size(); ++i) {
        if (!SameDay(m_lambingRecords[i]->GetCreated(), day)) continue;
        // A second record created on the same day makes the lookup ambiguous: the user is told,
        // and the result is null with index -1 rather than either match.
        if (found) {
            CvlMessageBoxText(
                FormatPlaceholders(u"More than one lambing record was created for %1 on the same day. "
                                   u"The Corvalen was unable to retrieve the correct one.",
                                   {m_strTattoo}),
                MB_OK | MB_ICONEXCLAMATION | MB_HELP, CvlPromptHelpId(HELP_TWO_LAMBINGS_ON_A_DAY));
            index = -1;
            return nullptr;
        }
        found = m_lambingRecords[i].Get();
        foundIndex = static_cast<int>(i);
    }
    index = foundIndex;
    return found;
}

// ---- archive -----------------------------------------------------------------------------------

void CSheep::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strTattoo << m_nDepartReason << m_nSex << m_strSire << m_strDam << m_strName
           << m_strEartagColour << m_strEartagNumber << m_nOneOf << m_dtEdited << m_dtDateofBirth
           << m_dtDateofPurchase << m_dtDateofDepart << m_strComments;
        // The figures go out in kArchiveFigures order, which is not the XML order, and the load
        // branch reads them back in the same order; both branches must keep every field in step.
        for (SignetFigure f : kArchiveFigures) ar << m_figures[f];
        ar << m_nElectronicID << m_nGeneticScrapie << m_nFlags;
    } else {
        ar >> m_strTattoo >> m_nDepartReason >> m_nSex >> m_strSire >> m_strDam >> m_strName >>
            m_strEartagColour >> m_strEartagNumber >> m_nOneOf >> m_dtEdited >> m_dtDateofBirth >>
            m_dtDateofPurchase >> m_dtDateofDepart >> m_strComments;
        for (SignetFigure f : kArchiveFigures) ar >> m_figures[f];
        ar >> m_nElectronicID >> m_nGeneticScrapie >> m_nFlags;
        // After a load, the old event objects are detached and both record lists emptied before
        // SerializeObjectArray refills them, so loaded records never mix with the ones already
        // held.
        DetachEventObjects();
        m_tuppingRecords.RemoveAll();
        m_lambingRecords.RemoveAll();
    }
    // An event takes its tag, three dates of 12 bytes, its parameters' count and its code at least.
    constexpr uint64_t kLeastEventBytes = 2 + 3 * 12 + 2 + 4;
    SerializeValueArray(ar, m_events, RUNTIME_CLASS(CEvent), kLeastEventBytes);
    SerializeObjectArray(ar, m_tuppingRecords);
    SerializeObjectArray(ar, m_lambingRecords);
}

void CSheep::PrefetchForStoring(int depth) const {
    // The first events: later ones are fetched while the first are written.
    const size_t events = std::min<size_t>(m_events.size(), 24);
    // Each depth reaches one level further: 0 touches the string buffers and vector storage, 1 the
    // first events and each record object, 2 each of the first events' own data; from 2 up,
    // lambing records are prefetched at depth - 2, so depth 3 gives them depth 1.
    switch (depth) {
        case 0:
            for (const WString* s : {&m_strTattoo, &m_strSire, &m_strDam, &m_strName, &m_strEartagColour,
                                     &m_strEartagNumber, &m_strComments})
                __builtin_prefetch(s->data());
            __builtin_prefetch(m_events.data());
            __builtin_prefetch(m_tuppingRecords.data());
            __builtin_prefetch(m_lambingRecords.data());
            break;
        case 1:
            PrefetchMemory(m_events.data(), events * sizeof(CEventValue));
            for (const auto& r : m_lambingRecords) PrefetchMemory(r.Get(), sizeof(CEweLambingData));
            for (const auto& r : m_tuppingRecords) PrefetchMemory(r.Get(), sizeof(CRamLambingData));
            break;
        default:
            if (depth == 2)
                for (size_t i = 0; i < events; ++i) m_events[i].PrefetchForStoring();
            for (const auto& r : m_lambingRecords)
                if (r) r->PrefetchForStoring(depth - 2);
            break;
    }
}

// ---- XML ---------------------------------------------------------------------------------------

std::string CSheep::WriteXML(const CExcludedCodes& excluded, CAddressKeySet& addresses,
                             std::map<WString, WString>* pictures) {
    std::string s;
    AppendXML(s, excluded, addresses, pictures, nullptr);
    return s;
}

void CSheep::AppendXML(std::string& s, const CExcludedCodes& excluded, CAddressKeySet& addresses,
                       std::map<WString, WString>* pictures, CEventXmlNames* names) {
    s += "<Dedov Sex=\"";
    s += XmlSexWord(m_nSex);
    s += "\" Edited=\"";
    AppendXMLDateUTC(s, m_dtEdited);
    // Flags are written as a signed 32-bit number, so 0xFFFFFFFF appears as "-1"; the constructor
    // reads it as signed and casts back to the same bits.
    s += "\" Flags=\"" + std::to_string(static_cast<int32_t>(m_nFlags)) + "\">\r\n";
    s += EscapedLine("Tattoo", m_strTattoo);
    if (m_nElectronicID != 0)
        s += "<EID>" + WToUtf8(FormatElectronicID(m_nElectronicID)) + "</EID>\r\n";
    if (!m_strSire.empty()) s += EscapedLine("Sire", m_strSire);
    if (!m_strDam.empty()) s += EscapedLine("Dam", m_strDam);
    if (!m_strName.empty()) s += EscapedLine("Name", m_strName);
    // OneOf is always written, passed through WrittenLitterSize, even when the other optional
    // elements are skipped.
    s += "<OneOf>" + std::to_string(WrittenLitterSize(m_nOneOf)) + "</OneOf>\r\n";
    if (!m_strComments.empty()) s += CDataLine("Comment", m_strComments);
    if (!m_strEartagColour.empty() || !m_strEartagNumber.empty()) {
        s += "<Eartag>\r\n";
        if (!m_strEartagColour.empty()) s += EscapedLine("Colour", m_strEartagColour);
        if (!m_strEartagNumber.empty()) s += EscapedLine("Number", m_strEartagNumber);
        s += "</Eartag>\r\n";
    }
    const std::pair<const char*, const COleDateTime*> dates[] = {{"BirthDate", &m_dtDateofBirth},
                                                                 {"PurchaseDate", &m_dtDateofPurchase},
                                                                 {"DepartDate", &m_dtDateofDepart}};
    // An invalid date has no form the reader takes: it is left out and reads back as not set.
    for (const auto& [name, date] : dates) {
        // An invalid date has no form the reader takes, so it is skipped and reads back as not
        // set.
        if (date->GetStatus() == COleDateTime::valid)
            s += std::string("<") + name + ">" + FormatXMLDate(*date) + "</" + name + ">\r\n";
    }
    // Only reasons in the Sold to Killed range are written; any other value leaves the element
    // out, so it is not set when read back.
    if (m_nDepartReason >= DEPART_SOLD && m_nDepartReason <= DEPART_KILLED)
        s += std::string("<DepartReason>") + kDepartWords[m_nDepartReason] + "</DepartReason>\r\n";
    std::string signet;
    for (const FigureElement& f : kXmlFigures) {
        const double v = m_figures[f.figure];
        // `v != v` skips NaN, a missing figure, and IsExchangedFigure skips values outside the
        // exchange range; written values use two decimals, so 3.1 becomes "3.10".
        if (v != v || !IsExchangedFigure(v)) continue;
        signet += std::string("<") + f.name + ">" + WToUtf8(DoubleToW(v, "%0.2f")) + "</" + f.name + ">\r\n";
    }
    // The Signet wrapper is written only when at least one figure passed.
    if (!signet.empty()) s += "<Signet>\r\n" + signet + "</Signet>\r\n";
    // A code outside the allele table would be written as "/ARR", which no reader takes.
    if (WString first, second; m_nGeneticScrapie != SCRAPIE_UNKNOWN &&
                               ScrapieAlleleToText(m_nGeneticScrapie >> 3, first) &&
                               ScrapieAlleleToText(m_nGeneticScrapie & 7, second))
        s += "<Genetics>\r\n<Scrapie>" + EncodeUTF8(FormatScrapie(), false) + "</Scrapie>\r\n</Genetics>\r\n";
    for (size_t i = 0; i < m_events.size(); ++i) {
        // Prefetches the event four places ahead so its data is in cache by the time the loop
        // reaches it.
        if (i + 4 < m_events.size()) m_events[i + 4].PrefetchForStoring();
        const CEventValue& event = m_events[i];
        auto it = excluded.find(event.GetCode());
        // A code in the excluded map is skipped unless its value is 1.
        if (it != excluded.end() && it->second != 1) continue;
        event.AppendXML(m_pDocument, s, addresses, names);
    }
    // An animal of neither sex keeps both kinds.
    if (m_nSex != SEX_EWE)
        for (const auto& record : m_tuppingRecords) s += record->WriteXml();
    if (m_nSex != SEX_RAM)
        for (const auto& record : m_lambingRecords) s += record->WriteXML();
    int id = 0;
    // IDs number only the images written, from 0. With a picture map, "C:\pics\a.jpg" becomes the
    // IDS_IMAGES folder plus "\a.jpg" and the map records the original path; without one it
    // becomes "//C:\pics\a.jpg". Either way backslashes turn to forward slashes.
    for (const WString& path : FindImages()) {
        WString reference;
        if (pictures) {
            // A path with no slash keeps its whole text as the file name.
            const size_t slash = path.find_last_of(u"\\/");
            reference =
                LoadCvlString(IDS_IMAGES) + u"\\" + path.substr(slash == WString::npos ? 0 : slash + 1);
            (*pictures)[path] = reference;
        } else {
            reference = u"//" + path;
        }
        ReplaceAll(reference, u'\\', u'/');
        s += "<Image ID=\"" + std::to_string(id++) + "\">" + MakeCDATA(EncodeUTF8(reference, true)) +
             "</Image>\r\n";
    }
    s += "</Dedov>\r\n";
}

WString CSheep::GetXml() {
    CExcludedCodes excluded;
    // Each call reads the excluded events afresh and starts with an empty address set, and no
    // picture map, so images are written as "//" references.
    GetExcludedXMLEvents(excluded);
    CAddressKeySet addresses;
    // The element is UTF-8: read as such, non-ASCII text survives the property.
    return Utf8ToW(WriteXML(excluded, addresses, nullptr));
}

CSheep::CSheep(CXMLContentHandler* handler, const WString& elementName, const CXMLAttributes& attributes,
               bool* ok)
    : CSheep() {
    SetElementName(elementName);
    // A null handler is allowed here and leaves the document null, but `ok` is written through on
    // any bad attribute, so it must point somewhere.
    m_pDocument = handler ? handler->GetDocument() : nullptr;
    for (const auto& [name, value] : attributes) {
        if (Is(name, u"Edited")) {
            if (!ParseXMLDate(handler, name, value, &m_dtEdited)) *ok = false;
        } else if (Is(name, u"Sex")) {
            if (!ReadXmlSex(value, m_nSex)) {
                ReportBadValue(handler, name, value);
                *ok = false;
            }
        } else if (Is(name, u"Flags")) {
            long flags = 0;
            // An unreadable Flags value is ignored and leaves the flags unchanged without failing
            // the element; a readable one is narrowed to 32 bits, as written.
            if (ScanDecimalInt(value, flags)) m_nFlags = static_cast<uint32_t>(static_cast<int32_t>(flags));
        } else {
            // Any attribute other than Edited, Sex and Flags fails the element.
            ReportUnknownAttribute(handler, name, elementName);
            *ok = false;
        }
    }
}

bool CSheep::OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                                 const CXMLAttributes& attributes) {
    bool ok = true;
    CRefPtr<CXMLObject> child;
    // Only these three children get objects of their own; any other child returns true and its
    // text is handled in OnEndElement.
    if (Is(name, u"Event"))
        child = MakeRef<CEvent>(handler, name, attributes, &ok);
    else if (Is(name, u"TuppingData"))
        child = MakeRef<CRamLambingData>(handler, name, attributes, &ok);
    else if (Is(name, u"LambingData"))
        child = MakeRef<CEweLambingData>(handler, name, attributes, &ok);
    else
        return true;
    // A child that failed while reading its attributes fails the parent too and is never pushed.
    if (!ok) return false;
    return PushChild(handler, std::move(child));
}

bool CSheep::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    // Most elements of an animal are its events: their end is looked for first.
    if (Is(name, u"Event")) {
        CRefPtr<CEvent> event = TakeFinished<CEvent>(handler);
        // A null finished event, or one AcceptReadEvent refuses, ends the element with failure.
        return event && AcceptReadEvent(handler, std::move(event));
    }
    const std::pair<const char16_t*, WString*> texts[] = {
        {u"Tattoo", &m_strTattoo},    {u"Sire", &m_strSire},           {u"Dam", &m_strDam},
        {u"Comment", &m_strComments}, {u"Colour", &m_strEartagColour}, {u"Number", &m_strEartagNumber},
        {u"Name", &m_strName},
    };
    // Text elements overwrite the field with the raw text, so a repeated element keeps its last
    // value.
    for (const auto& [element, field] : texts) {
        if (Is(name, element)) {
            *field = text;
            return true;
        }
    }
    if (Is(name, u"EID")) return ParseElectronicID(text, m_nElectronicID);
    if (Is(name, u"OneOf")) {
        int64_t oneOf = 0;
        // A litter size outside kLitterSizeRange is reported and fails the read, leaving m_nOneOf
        // unchanged.
        if (!ParseWholeInRange(text, kLitterSizeRange, oneOf)) {
            ReportRefusedValue(handler, WholeRangeRefusal(kLitterSizeRange, text));
            return false;
        }
        m_nOneOf = static_cast<int32_t>(oneOf);
        return true;
    }
    const std::pair<const char16_t*, COleDateTime*> dates[] = {{u"BirthDate", &m_dtDateofBirth},
                                                               {u"PurchaseDate", &m_dtDateofPurchase},
                                                               {u"DepartDate", &m_dtDateofDepart}};
    for (const auto& [element, field] : dates)
        if (Is(name, element)) return ParseDateOnly(text, *field);
    // The wide names are built once on first use and reused by every later end element.
    static const std::vector<WString> figureNames = [] {
        std::vector<WString> names;
        for (const FigureElement& f : kXmlFigures) names.push_back(Utf8ToW(f.name));
        return names;
    }();
    for (size_t i = 0; i < figureNames.size(); ++i)
        if (EqualsNoCase(name, figureNames[i])) {
            double figure = 0;
            // A figure with no leading number fails without a report; one out of range is reported
            // with its element name.
            if (!ScanDouble(text, figure)) return false;
            if (!IsExchangedFigure(figure)) {
                ReportRefusedValue(handler, FigureRefusal(kXmlFigures[i].name, text));
                return false;
            }
            m_figures[kXmlFigures[i].figure] = figure;
            return true;
        }
    if (Is(name, u"TuppingData")) {
        CRefPtr<CRamLambingData> record = TakeFinished<CRamLambingData>(handler);
        if (!record) return false;
        // Records are appended in file order, after any already held.
        m_tuppingRecords.push_back(std::move(record));
        return true;
    }
    if (Is(name, u"LambingData")) {
        CRefPtr<CEweLambingData> record = TakeFinished<CEweLambingData>(handler);
        if (!record) return false;
        m_lambingRecords.push_back(std::move(record));
        return true;
    }
    if (Is(name, u"Eartag")) {
        // Marks that the file carried its own ear tag, so AcceptReadEvent keeps it when a re-tag
        // event arrives.
        m_bEarTagRead = true;
        return true;
    }
    if (Is(name, u"Signet") || Is(name, u"Genetics")) return true;
    if (Is(name, u"DepartReason")) {
        // Words match case-insensitively and their index becomes the reason; any other word fails.
        for (int32_t i = 0; i < 3; ++i) {
            if (EqualsNoCase(text, Utf8ToW(kDepartWords[i]))) {
                m_nDepartReason = i;
                return true;
            }
        }
        return false;
    }
    if (Is(name, u"Scrapie")) return ParseScrapie(text);
    // The animal's own closing tag resets the ear-tag mark and refuses the animal if its tattoo
    // has a fault.
    if (EqualsNoCase(name, GetElementName())) {
        m_bEarTagRead = false;
        if (const std::string fault = TattooFault(m_strTattoo); !fault.empty()) {
            ReportRefusedValue(handler, fault);
            return false;
        }
    }
    return FinishOrIgnore(*this, handler, name, text);
}

bool CSheep::AcceptReadEvent(CXMLContentHandler* handler, CRefPtr<CEvent> event) {
    // The owner is set before the checks, and each refusing path below clears it again.
    event->SetOwner(this);
    const int expected = event->GetParameterCount();
    const size_t read = event->GetParameterTexts().size();
    // A code that takes a list (-1) takes any number of parameters.
    if (expected != -1 && static_cast<size_t>(expected) != read && ReadMode(handler) == 2) {
        const WString question =
            FormatPlaceholders(u"Failed to import enough fields for Dedov %1's %2 Event. Continue?",
                               {m_strTattoo, event->GetEventName()});
        const int answer =
            CvlMessageBoxText(question, MB_YESNO | MB_HELP, CvlPromptHelpId(HELP_TOO_FEW_FIELDS));
        event->SetOwner(nullptr);
        return answer == IDYES;
    }
    // Earlier writers left out empty parameters at the end: a re-tag read without its colour or
    // number had them empty.
    if (event->GetCode() == EVENT_RETAG && event->GetParameterTexts().size() < 2) {
        std::vector<WString> parameters = event->GetParameters();
        // Pads to two parameters: a re-tag read with only a colour, e.g. {"Red"}, becomes {"Red",
        // ""}.
        parameters.resize(2);
        event->SetParameters(parameters);
    }
    // A weighing read from a file carries a weight, or none: an empty one is what an unweighed lamb's
    // birth weighing holds.
    if (event->GetCode() == EVENT_WEIGHED && !event->GetParameterTexts().empty()) {
        const WString weight(event->GetParameterTexts()[0]);
        // An empty weight passes as an unweighed lamb's birth weighing; a non-empty one must be
        // storable or the read fails.
        if (!weight.empty() && !IsStorableWeight(weight)) {
            event->SetOwner(nullptr);
            ReportRefusedValue(handler, WeightRefusal(weight));
            return false;
        }
    }
    WString why;
    if (!CanTakeEvent(*event, &why)) {
        event->SetOwner(nullptr);
        // A refused event is reported with the reason from CanTakeEvent and fails the read.
        ReportError(handler, why, 7);
        return false;
    }
    // The file's own tag is the one its writer showed: its tagging events do not replace it.
    if (m_bEarTagRead && event->GetCode() == EVENT_RETAG) {
        // The tag is copied before AddEvent and stored back after it, so the tag read from the
        // file stands whatever the re-tag event does to it.
        const WString colour = m_strEartagColour, number = m_strEartagNumber;
        AddEvent(event, false);
        StoreEarTag(colour, number);
        return true;
    }
    AddEvent(event, false);
    return true;
}
