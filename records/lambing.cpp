/*
 * Implements the two lambing record types: CLambData holds one lamb, and CEweLambingData holds one
 * ewe's lambing, owning its lambs through references in m_lambs. Each record can be built from an
 * XML element's attributes, fill its text fields from child end tags, write itself back as XML and
 * store or load itself in an archive. When an XML document is read, OnStartChildElement builds
 * each Lamb and pushes it on the handler, and the matching OnEndElement takes the finished lamb
 * back and appends it. Any lamb that leaves or is replaced in m_lambs is passed to MarkDetached
 * first. Methods convert between numbers and words through kMethodWords.
 */
#include "records/lambing.h"

#include <stdexcept>

#include "platform/archive.h"
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/record_xml.h"

using namespace record_xml;

IMPLEMENT_SERIAL(CLambData, CXMLObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CEweLambingData, CXMLObject, VERSIONABLE_SCHEMA | 1)

namespace {
constexpr unsigned IDS_TREE_DATE_FORMAT = 34;
constexpr unsigned IDS_TUPPED_BY = 1019;

// Indexed by LambingMethod: 0 to 3, in enum order.
constexpr const char* kMethodWords[] = {"Tupped", "Normal", "Cesarian", "Failed"};

// Null equals null; an invalid date never equals anything.
bool SameDate(const COleDateTime& a, const COleDateTime& b) {
    // Statuses are compared first. Two invalid dates therefore pass this test and then fail the
    // valid check below, so SetDate treats invalid-to-invalid as a change.
    if (a.GetStatus() != b.GetStatus()) return false;
    if (a.GetStatus() == COleDateTime::null) return true;
    if (a.GetStatus() != COleDateTime::valid) return false;
    return a.m_dt == b.m_dt;
}
}  // namespace

const char* LambingMethodWord(int32_t method) {
    // For example, 2 gives "Cesarian", while -1 (LAMBING_METHOD_NOT_SET) and 4 give "".
    if (method < 0 || method > 3) return "";
    return kMethodWords[method];
}

// Case is ignored, so "normal" and "NORMAL" both give 1; the loop bound 4 matches the four words.
int32_t LambingMethodFromWord(WStringView word) {
    for (int32_t i = 0; i < 4; ++i)
        if (EqualsNoCase(word, Utf8ToW(kMethodWords[i]))) return i;
    return -1;
}

// ---- CLambData ---------------------------------------------------------------------------------

CLambData::CLambData() : m_dtCreated(COleDateTime::GetCurrentTime()) {
    EnableAutomation();
}

// Delegates so Created is stamped and automation enabled before the tattoo is set.
CLambData::CLambData(const WString& tattoo) : CLambData() {
    m_strTattoo = tattoo;
}

// Copies every field, Created and Edited included, so a copy keeps the source's dates; its base
// and app lock are new.
CLambData::CLambData(const CLambData& other)
    : CLambDataAutomation(),
      m_strTattoo(other.m_strTattoo),
      m_strBirthWeight(other.m_strBirthWeight),
      m_strComments(other.m_strComments),
      m_nSex(other.m_nSex),
      m_dtEdited(other.m_dtEdited),
      m_dtCreated(other.m_dtCreated) {
    EnableAutomation();
}

CLambData::CLambData(CXMLContentHandler* handler, const WString& elementName,
                     const CXMLAttributes& attributes, bool* ok)
    : CLambDataAutomation(handler, elementName, attributes, ok), m_dtCreated(COleDateTime::GetCurrentTime()) {
    EnableAutomation();
    // An unknown attribute sets ok false but the loop goes on, so the other attributes are still
    // read.
    for (const auto& [name, value] : attributes) {
        if (Is(name, u"Weight")) {
            m_strBirthWeight = value;
        } else if (Is(name, u"Sex")) {
            // A Sex value that ReadXmlSex refuses becomes 0, not LAMB_SEX_NOT_SET.
            if (!ReadXmlSex(value, m_nSex)) m_nSex = 0;
        } else if (Is(name, u"Created")) {
            if (!ParseXMLDate(handler, name, value, &m_dtCreated)) *ok = false;
        } else if (Is(name, u"Edited")) {
            if (!ParseXMLDate(handler, name, value, &m_dtEdited)) *ok = false;
        } else {
            ReportUnknownAttribute(handler, name, elementName);
            *ok = false;
        }
    }
}

CLambData::~CLambData() = default;

void CLambData::StampEdited() {
    m_dtEdited = COleDateTime::GetCurrentTime();
}

void CLambData::SetTattoo(const WString& tattoo) {
    // Stamps before storing, on every call, even when the value is unchanged.
    StampEdited();
    m_strTattoo = tattoo;
}

void CLambData::SetAll(const WString& tattoo, int32_t sex, const WString& comments,
                       const WString& birthWeight) {
    StampEdited();
    m_strTattoo = tattoo;
    m_nSex = sex;
    m_strComments = comments;
    m_strBirthWeight = birthWeight;
}

void CLambData::SetComments(const WString& comments) {
    StampEdited();
    m_strComments = comments;
}

void CLambData::SetBirthWeight(const WString& birthWeight) {
    StampEdited();
    m_strBirthWeight = birthWeight;
}

void CLambData::SetSex(int32_t sex) {
    StampEdited();
    m_nSex = sex;
}

std::string CLambData::WriteXml() const {
    // Two blanks before Created: readers of the format have always seen it so.
    std::string s = std::string("<Lamb Sex=\"") + XmlSexWord(m_nSex) + "\"  Created=\"" +
                    FormatXMLDateUTC(m_dtCreated) + "\"";
    // Created is always written; Edited is left out while it is null, for example on a lamb never
    // edited after creation.
    if (m_dtEdited.GetStatus() != COleDateTime::null) s += " Edited=\"" + FormatXMLDateUTC(m_dtEdited) + "\"";
    if (!m_strBirthWeight.empty()) s += " Weight=\"" + EncodeAttributeUTF8(m_strBirthWeight) + "\"";
    s += ">\r\n";
    if (!m_strTattoo.empty()) s += EscapedLine("LambTattoo", m_strTattoo);
    if (!m_strComments.empty()) s += CDataLine("Comment", m_strComments);
    s += "</Lamb>\r\n";
    return s;
}

void CLambData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Store and load must keep this exact field order, or every later field is read into the
        // wrong member.
        ar << m_dtEdited << m_dtCreated << m_strTattoo << m_strBirthWeight << m_strComments << m_nSex;
    } else {
        ar >> m_dtEdited >> m_dtCreated >> m_strTattoo >> m_strBirthWeight >> m_strComments >> m_nSex;
    }
}

bool CLambData::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    if (Is(name, u"LambTattoo")) {
        m_strTattoo = text;
        return true;
    }
    if (Is(name, u"Comment")) {
        m_strComments = text;
        return true;
    }
    // Any other end tag goes to FinishOrIgnore, which may end this element's reading.
    return FinishOrIgnore(*this, handler, name, text);
}

// ---- CEweLambingData ---------------------------------------------------------------------------

CEweLambingData::CEweLambingData() : m_dtCreated(COleDateTime::GetCurrentTimeUtc()) {
    EnableAutomation();
}

// The default constructor stamps Created, but operator= then overwrites it with the source's date.
CEweLambingData::CEweLambingData(const CEweLambingData& other) : CEweLambingData() {
    *this = other;
}

CEweLambingData::CEweLambingData(CXMLContentHandler* handler, const WString& elementName,
                                 const CXMLAttributes& attributes, bool* ok)
    : CEweLambingDataAutomation(handler, elementName, attributes, ok), m_dtEdited(0.0), m_dtCreated(0.0) {
    EnableAutomation();
    for (const auto& [name, value] : attributes) {
        if (Is(name, u"Method")) {
            // A method without a word is written empty.
            const int32_t method = value.empty() ? LAMBING_METHOD_NOT_SET : LambingMethodFromWord(value);
            if (method < 0 && !value.empty()) {
                ReportBadValue(handler, name, value);
                *ok = false;
            } else {
                m_nMethod = method;
            }
        } else if (Is(name, u"Created")) {
            if (!ParseXMLDate(handler, name, value, &m_dtCreated)) *ok = false;
        } else if (Is(name, u"Edited")) {
            if (!ParseXMLDate(handler, name, value, &m_dtEdited)) *ok = false;
        } else {
            ReportUnknownAttribute(handler, name, elementName);
            *ok = false;
        }
    }
}

CEweLambingData& CEweLambingData::operator=(const CEweLambingData& other) {
    // Without this check, RemoveAllLambs would empty other.m_lambs before it is copied, leaving
    // the record with no lambs.
    if (this == &other) return *this;
    m_strComments = other.m_strComments;
    m_strTup = other.m_strTup;
    m_nMethod = other.m_nMethod;
    m_dtDate = other.m_dtDate;
    m_dtCreated = other.m_dtCreated;
    m_dtEdited = other.m_dtEdited;
    RemoveAllLambs();
    // Each lamb is a new CLambData copied from the source's, so the two records share no lamb
    // object.
    for (const auto& lamb : other.m_lambs) m_lambs.push_back(MakeRef<CLambData>(*lamb));
    return *this;
}

CEweLambingData::~CEweLambingData() {
    // Detaches each lamb before its reference is released.
    RemoveAllLambs();
}

void CEweLambingData::StampEdited() {
    SetEditedNow();
}

bool CEweLambingData::SetEditedNow() {
    m_dtEdited = COleDateTime::GetCurrentTimeUtc();
    // True only when the clock gave a valid time.
    return m_dtEdited.GetStatus() == COleDateTime::valid;
}

bool CEweLambingData::SetDate(const COleDateTime& date) {
    // SameDate makes null-to-null count as unchanged, so nothing is stamped then.
    if (SameDate(m_dtDate, date)) return false;
    m_dtDate = date;
    StampEdited();
    return true;
}

bool CEweLambingData::SetComments(const WString& comments) {
    if (m_strComments == comments) return false;
    m_strComments = comments;
    StampEdited();
    return true;
}

bool CEweLambingData::SetMethod(int32_t method) {
    if (m_nMethod == method) return false;
    m_nMethod = method;
    StampEdited();
    return true;
}

bool CEweLambingData::SetTup(const WString& tup) {
    if (m_strTup == tup) return false;
    m_strTup = tup;
    StampEdited();
    return true;
}

CLambData* CEweLambingData::GetLambAt(int index) const {
    // Valid indexes are 0 to count-1; with 3 lambs, 3 throws.
    if (index < 0 || index >= GetLambCount()) throw std::out_of_range("lamb index");
    return m_lambs[static_cast<size_t>(index)].Get();
}

void CEweLambingData::AddLamb(CRefPtr<CLambData> lamb) {
    if (lamb) m_lambs.push_back(std::move(lamb));
}

void CEweLambingData::SetLambAt(int index, CRefPtr<CLambData> lamb) {
    // A null lamb or a negative index is ignored.
    if (!lamb || index < 0) return;
    if (index >= GetLambCount()) {
        // Past the end appends: with 2 lambs, index 5 lands at index 2, not 5.
        m_lambs.push_back(std::move(lamb));
        return;
    }
    // The lamb being replaced is detached before its reference is dropped.
    m_lambs[size_t(index)]->MarkDetached();
    m_lambs[size_t(index)] = std::move(lamb);
}

void CEweLambingData::RemoveLambAt(int index) {
    // GetLambAt checks the index first, so a bad index throws before anything is detached or
    // erased.
    CLambData* lamb = GetLambAt(index);
    lamb->MarkDetached();
    m_lambs.erase(m_lambs.begin() + index);
}

void CEweLambingData::RemoveAllLambs() {
    for (auto& lamb : m_lambs) lamb->MarkDetached();
    m_lambs.clear();
}

void CEweLambingData::AddToTree(CLambingTreeSink& tree) {
    WString text;
    // A null date means not yet lambed: the root shows "Tupped by" and no lambs are listed under
    // it.
    const bool lambed = m_dtDate.GetStatus() != COleDateTime::null;
    if (lambed)
        text = m_dtDate.Format(WToUtf8(LoadCvlString(IDS_TREE_DATE_FORMAT)).c_str()) + u": " + m_strTup;
    else
        text = FormatCvlString(IDS_TUPPED_BY, {m_strTup});
    // Both the root and the lamb items carry this record as their data.
    void* root = tree.InsertItem(nullptr, text, 0, 0, this);
    if (!lambed) return;
    for (const auto& lamb : m_lambs) {
        // Sex 1 uses image 1; any other value, not set included, uses image 2.
        const int image = lamb->GetSex() == 1 ? 1 : 2;
        tree.InsertItem(root, lamb->GetTattoo(), image, image, this);
    }
}

WString CEweLambingData::DescribeTreeItem(bool isRoot, int lambIndex) const {
    const std::string dateFormat = WToUtf8(LoadCvlString(IDS_TREE_DATE_FORMAT));
    // The date is blank unless valid, so a null date shows as an empty string in the texts below.
    const std::string date =
        m_dtDate.GetStatus() == COleDateTime::valid ? WToUtf8(m_dtDate.Format(dateFormat.c_str())) : "";
    const std::string tup = WToUtf8(m_strTup);
    if (!isRoot) {
        // A lamb index outside the list gives empty text rather than throwing.
        if (lambIndex < 0 || lambIndex >= GetLambCount()) return WString();
        const CLambData& lamb = *m_lambs[size_t(lambIndex)];
        // 1 shows "Ram", 0 shows "Ewe", and any other value, such as -1, shows blank.
        const char* sex = lamb.GetSex() == 1 ? "Ram" : lamb.GetSex() == 0 ? "Ewe" : "";
        return FormatW("Tattoo: %s\r\nSex: %s\r\nBirth Weight: %s\r\nComment: %s",
                       WToUtf8(lamb.GetTattoo()).c_str(), sex,
                       WToUtf8(ShownWeightWithUnit(lamb.GetBirthWeight())).c_str(),
                       WToUtf8(lamb.GetComments()).c_str());
    }
    WString text;
    // Tupped and Failed return early, so only Normal and Cesarian get the comment line. Any other
    // value, such as -1 read from an empty Method, gives "Corrupted Data".
    switch (m_nMethod) {
        case LAMBING_TUPPED:
            return FormatW("Tupped by %s", tup.c_str());
        case LAMBING_NORMAL:
            text = FormatW("Lambed normally on %s\r\nTupped by %s\r\n", date.c_str(), tup.c_str());
            break;
        case LAMBING_CESARIAN:
            text = FormatW("Lambed by cesarian on %s\r\nTupped by %s\r\n", date.c_str(), tup.c_str());
            break;
        case LAMBING_FAILED:
            return u"Failed to lamb";
        default:
            return u"Corrupted Data";
    }
    if (!m_strComments.empty()) text += FormatW("Comment: %s", WToUtf8(m_strComments).c_str());
    return text;
}

std::string CEweLambingData::WriteXML() const {
    // Method is written as LambingMethodWord gives it, so -1 is written empty, which the reader
    // turns back into LAMBING_METHOD_NOT_SET.
    std::string s = std::string("<LambingData Method=\"") + LambingMethodWord(m_nMethod) + "\" Created=\"" +
                    FormatXMLDateUTC(m_dtCreated) + "\" Edited=\"" + FormatXMLDateUTC(m_dtEdited) + "\">\r\n";
    // Date is written only when valid, whereas Created and Edited are always written.
    if (m_dtDate.GetStatus() == COleDateTime::valid) s += "<Date>" + FormatXMLDate(m_dtDate) + "</Date>\r\n";
    if (!m_strTup.empty()) s += EscapedLine("Tup", m_strTup);
    if (!m_strComments.empty()) s += CDataLine("Comment", m_strComments);
    // Lambs are written in list order inside the LambingData element.
    for (const auto& lamb : m_lambs) s += lamb->WriteXml();
    s += "</LambingData>\r\n";
    return s;
}

void CEweLambingData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_dtEdited << m_dtCreated << m_strComments << m_strTup << m_nMethod << m_dtDate;
    } else {
        ar >> m_dtEdited >> m_dtCreated >> m_strComments >> m_strTup >> m_nMethod >> m_dtDate;
        // On load the current lambs are detached and dropped before the lamb array is read.
        RemoveAllLambs();
    }
    SerializeObjectArray(ar, m_lambs);
}

void CEweLambingData::PrefetchForStoring(int depth) const {
    // Depth 0 covers the lamb list buffer and the two texts, depth 1 each lamb object, and depth 2
    // each lamb's texts; any other depth does nothing.
    switch (depth) {
        case 0:
            __builtin_prefetch(m_lambs.data());
            __builtin_prefetch(m_strComments.data());
            __builtin_prefetch(m_strTup.data());
            break;
        case 1:
            for (const auto& lamb : m_lambs) PrefetchMemory(lamb.Get(), sizeof(CLambData));
            break;
        case 2:
            for (const auto& lamb : m_lambs)
                if (lamb) lamb->PrefetchForStoring(0);
            break;
        default:
            break;
    }
}

bool CEweLambingData::OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                                          const CXMLAttributes& attributes) {
    // Other child elements such as Date, Tup and Comment need nothing at start; they are taken in
    // OnEndElement.
    if (!Is(name, u"Lamb")) return true;
    bool ok = true;
    auto lamb = MakeRef<CLambData>(handler, name, attributes, &ok);
    // A lamb that was refused must stop the reading: its end tag would otherwise take this
    // record off the reader's stack in its place.
    if (!ok) return false;
    return PushChild(handler, std::move(lamb));
}

bool CEweLambingData::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    if (Is(name, u"Tup")) {
        m_strTup = text;
        return true;
    }
    if (Is(name, u"Comment")) {
        m_strComments = text;
        return true;
    }
    // The parse result is returned, so an unreadable date ends the reading.
    if (Is(name, u"Date")) return ParseDateOnly(text, m_dtDate);
    if (Is(name, u"Lamb")) {
        CRefPtr<CLambData> lamb = TakeFinished<CLambData>(handler);
        // No finished lamb on the handler is a failure, which stops the reading.
        if (!lamb) return false;
        m_lambs.push_back(std::move(lamb));
        return true;
    }
    return FinishOrIgnore(*this, handler, name, text);
}
