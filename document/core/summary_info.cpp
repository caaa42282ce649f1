/*
 * Holds the fields of the standard SummaryInformation property set and turns them into, and back
 * from, its stream in a compound file. Encode writes the named fields and then every property
 * Decode did not recognise, so reading and writing again keeps them. Times are FILETIME counts of
 * 100 ns ticks since 1601, taken from the m_now clock. Edit time grows between StartEditTimeCount
 * and AddCountToEditTime, and StampSave runs both, in that order, at each save. Static helpers
 * turn counts, durations and dates into display text.
 */
#include "document/core/summary_info.h"

#include <algorithm>
#include <chrono>

#include "platform/compound_file.h"
#include "platform/oledate.h"
#include "platform/property_set.h"
#include "platform/strings.h"

namespace {

// One tick is 100 ns, so there are 10^7 in a second.
constexpr uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDifference = 11'644'473'600;
// Days from 1601-01-01 to the date type's day 0 (1899-12-30).
constexpr double kDaysTo1899 = 109'205;

}  // namespace

uint64_t CSummaryInfo::CurrentFileTime() {
    auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Nanoseconds since 1970 become ticks, then 11,644,473,600 s × 10^7 = 116,444,736,000,000,000
    // ticks move the origin to 1601.
    return uint64_t(since1970.count() / 100) + kEpochDifference * kTicksPerSecond;
}

std::vector<uint8_t> CSummaryInfo::Encode() const {
    // Each helper fills only the value member that matches its type, leaving the rest empty or
    // zero.
    auto text = [](uint32_t id, const std::string& s) { return CProperty{id, VT_LPSTR, 0, s, 0, {}}; };
    auto i4 = [](uint32_t id, int32_t v) { return CProperty{id, VT_I4, v, {}, 0, {}}; };
    auto time = [](uint32_t id, uint64_t t) { return CProperty{id, VT_FILETIME, 0, {}, t, {}}; };
    std::vector<CProperty> props = {
        text(PID_TITLE, m_title),
        text(PID_SUBJECT, m_subject),
        text(PID_AUTHOR, m_author),
        text(PID_KEYWORDS, m_keywords),
        text(PID_COMMENTS, m_comments),
        text(PID_TEMPLATE, m_template),
        text(PID_LASTAUTHOR, m_lastAuthor),
        text(PID_APPNAME, m_appName),
        text(PID_REVNUMBER, m_revNum),
        i4(PID_WORDCOUNT, m_wordCount),
        i4(PID_PAGECOUNT, m_pageCount),
        i4(PID_CHARCOUNT, m_charCount),
        time(PID_LASTPRINTED, m_lastPrinted),
        time(PID_CREATE_DTM, m_created),
        time(PID_LASTSAVE_DTM, m_lastSaved),
        time(PID_EDITTIME, m_editTime),
        i4(PID_SECURITY, m_security),
    };
    // Properties kept by Decode go after the named ones.
    props.insert(props.end(), m_otherProperties.begin(), m_otherProperties.end());
    return EncodePropertySet(FMTID_SummaryInformation, props);
}

bool CSummaryInfo::Decode(std::span<const uint8_t> stream) {
    std::vector<CProperty> props;
    // A stream that fails to decode leaves every field as it was. Otherwise all are reset first,
    // so a property missing from the stream reads as empty or zero, not as the old value.
    if (!DecodePropertySet(stream, FMTID_SummaryInformation, props)) return false;
    m_title.clear(), m_subject.clear(), m_author.clear(), m_keywords.clear(), m_comments.clear();
    m_template.clear(), m_lastAuthor.clear(), m_appName.clear(), m_revNum.clear();
    m_wordCount = m_pageCount = m_charCount = m_security = 0;
    m_editTime = m_lastPrinted = m_created = m_lastSaved = 0;
    m_otherProperties.clear();
    for (auto& p : props) {
        std::string* text = nullptr;
        int32_t* number = nullptr;
        uint64_t* time = nullptr;
        switch (p.id) {
            case PID_TITLE:
                text = &m_title;
                break;
            case PID_SUBJECT:
                text = &m_subject;
                break;
            case PID_AUTHOR:
                text = &m_author;
                break;
            case PID_KEYWORDS:
                text = &m_keywords;
                break;
            case PID_COMMENTS:
                text = &m_comments;
                break;
            case PID_TEMPLATE:
                text = &m_template;
                break;
            case PID_LASTAUTHOR:
                text = &m_lastAuthor;
                break;
            case PID_APPNAME:
                text = &m_appName;
                break;
            case PID_REVNUMBER:
                text = &m_revNum;
                break;
            case PID_WORDCOUNT:
                number = &m_wordCount;
                break;
            case PID_PAGECOUNT:
                number = &m_pageCount;
                break;
            case PID_CHARCOUNT:
                number = &m_charCount;
                break;
            case PID_SECURITY:
                number = &m_security;
                break;
            case PID_EDITTIME:
                time = &m_editTime;
                break;
            case PID_LASTPRINTED:
                time = &m_lastPrinted;
                break;
            case PID_CREATE_DTM:
                time = &m_created;
                break;
            case PID_LASTSAVE_DTM:
                time = &m_lastSaved;
                break;
            default:
                // Kept whole for Encode to write back; continue skips the type checks below.
                m_otherProperties.push_back(std::move(p));
                continue;
        }
        // A property of another type than this set writes counts as missing.
        if (text && p.type == VT_LPSTR) *text = p.text;
        if (number && p.type == VT_I4) *number = p.i4;
        if (time && p.type == VT_FILETIME) *time = p.filetime;
    }
    return true;
}

int CSummaryInfo::WriteToStorage(CCompoundFileWriter* storage) const {
    // Null storage writes nothing, and 0 is returned either way.
    if (storage) storage->SetStream(kSummaryInformationStream, Encode());
    return 0;
}

bool CSummaryInfo::ReadFromStorage(const CCompoundFileReader* storage) {
    std::vector<uint8_t> stream;
    // Null storage or a missing stream gives false and leaves the fields unchanged.
    if (!storage || !storage->ReadStream(kSummaryInformationStream, stream)) return false;
    return Decode(stream);
}

uint64_t CSummaryInfo::Elapsed() const {
    // A count that never started adds nothing (not the time since 1601).
    if (m_editStarted == 0) return 0;
    uint64_t now = m_now();
    // A clock that reads earlier than the start gives 0 rather than wrapping.
    return now > m_editStarted ? now - m_editStarted : 0;
}

void CSummaryInfo::StartEditTimeCount() {
    // Calling this again before AddCountToEditTime discards the span counted so far.
    m_editStarted = m_now();
}
void CSummaryInfo::AddCountToEditTime() {
    // Does not restart the count; StampSave restarts it straight after.
    m_editTime += Elapsed();
}
void CSummaryInfo::RecordCreateDate() {
    m_created = m_now();
}
void CSummaryInfo::RecordPrintDate() {
    m_lastPrinted = m_now();
}
void CSummaryInfo::RecordSaveDate() {
    m_lastSaved = m_now();
}

void CSummaryInfo::StampSave(int32_t animalCount, const std::string& lastSavedBy) {
    // The span is added before the count restarts, so at a save no time is lost or counted twice.
    RecordSaveDate();
    IncrRevNum();
    AddCountToEditTime();
    StartEditTimeCount();
    m_pageCount = animalCount;
    m_lastAuthor = lastSavedBy;
}

void CSummaryInfo::IncrRevNum() {
    // "%lu" into a 32-bit unsigned long: leading blanks, optional sign, digits; too large a number
    // stays at the largest value, a negative one is taken modulo 2^32.
    size_t i = m_revNum.find_first_not_of(" \t\n\v\f\r");
    bool negative = false;
    if (i != std::string::npos && (m_revNum[i] == '+' || m_revNum[i] == '-')) negative = m_revNum[i++] == '-';
    uint64_t digits = 0;
    for (; i < m_revNum.size() && m_revNum[i] >= '0' && m_revNum[i] <= '9'; ++i)
        digits = std::min<uint64_t>(digits * 10 + uint64_t(m_revNum[i] - '0'), UINT32_MAX + uint64_t(1));
    // Examples: "  7" gives "8", "-3" gives 4294967293 + 1 = "4294967294", and text without digits
    // gives "1". A value clamped to 4294967295 wraps to "0" when 1 is added.
    uint32_t value = digits > UINT32_MAX ? UINT32_MAX : uint32_t(digits);
    if (negative) value = digits > UINT32_MAX ? UINT32_MAX : 0u - value;
    m_revNum = std::to_string(uint32_t(value + 1));
}

WString CSummaryInfo::CountText(int32_t count) {
    // Zero shows as empty, and a negative count shows as its unsigned value, so -1 shows as
    // 4294967295.
    return count == 0 ? WString() : IntToW(uint32_t(count));
}

WString CSummaryInfo::EditTimeText(uint64_t seconds) {
    WString text;
    // Loads the format by string id and puts the number in place of its first "%d".
    auto piece = [&](unsigned stringId, uint64_t n) {
        WString format = LoadCvlString(stringId);
        WString number = IntToW(static_cast<long long>(n));
        size_t at = format.find(u"%d");
        text += at == WString::npos ? format : format.substr(0, at) + number + format.substr(at + 2);
    };
    // The tests are strict: 90061 s gives one piece each of 1 day, 1 hour, 1 minute and 1 second,
    // but exactly 3600 s gives 60 minutes.
    if (seconds > 86400) {
        piece(2, seconds / 86400);
        seconds %= 86400;
    }
    if (seconds > 3600) {
        piece(3, seconds / 3600);
        seconds %= 3600;
    }
    if (seconds > 60) {
        piece(4, seconds / 60);
        seconds %= 60;
    }
    if (seconds != 0) piece(5, seconds);
    // Removes two characters from the end of the last piece; zero seconds gives empty text.
    if (text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

WString CSummaryInfo::GetTotalEditTimeText() const {
    // Adds the running span so the text is current; ticks are cut down to whole seconds.
    return EditTimeText((m_editTime + Elapsed()) / kTicksPerSecond);
}

WString CSummaryInfo::TimeText(uint64_t fileTime) {
    if (fileTime == 0) return {};
    // Sub-second ticks are dropped, then whole days since 1601 minus 109205 give days since
    // 1899-12-30. A time exactly 109205 days after 1601 becomes 0.0, the date type's day 0.
    double days = double(fileTime / kTicksPerSecond) / 86400.0 - kDaysTo1899;
    return COleDateTime(COleDateTime::DateFromDouble(days)).Format("%c");
}
