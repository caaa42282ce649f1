/*
 * Stores dates as a count of days from 30 December 1899 with the time of day as the fraction,
 * where before that day the fraction's sign follows the day's. It converts these values to and
 * from calendar fields, strftime text and parsed text. Field reads go through whole seconds:
 * SecondsOf turns the stored double into a chronological second count, refusing anything outside
 * the years 100..9999, and BreakDownSeconds splits that count into fields, while writes go back
 * through EncodeSeconds or SetDateTime. Zone shifts read a per-thread cache of the UTC offset,
 * which CUtcOffsetHold objects can pin for a stretch of calls. Parsing first tries the exact ISO
 * forms, then tokenises the text and places its numbers by the locale's date order.
 */
#include "platform/oledate.h"

#include <langinfo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kEpochFromUnix = 25569;  // 30 December 1899 counted from 1 January 1970

// Proleptic Gregorian calendar <-> days since 1 January 1970.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March so that 29 February is the last day of the year, and era is the
    // 400-year cycle of 146097 days, floored for negative years. Traced for 1 January 1970: y
    // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 = 719468, so the
    // subtraction makes that day 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    // The inverse of DaysFromCivil: it moves day 0 back to 1 March of year 0 and splits off whole
    // eras (floored for earlier days), then derives the year, the day of the year and the
    // March-based month from the cycle lengths. January and February belong to the next civil
    // year, hence m <= 2 added at the end.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Serial day of a civil date, with 0 for 30 December 1899: 1 January 1970 gives 0 + 25569.
long long SerialFromCivil(int y, int m, int d) {
    return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kEpochFromUnix;
}

// Bounds of the range that every read, shift and parse accepts; the first one is negative, being
// before 1899.
const long long kMinSerial = SerialFromCivil(100, 1, 1);
const long long kMaxSerial = SerialFromCivil(9999, 12, 31);

bool FieldsValid(int y, int mo, int d, int h, int mi, int s) {
    // Rejects a second of 60 and any day past the month's end, e.g. 29 February 2100, since 2100
    // is not a leap year.
    return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 &&
           h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// The stored encoding of a day and a time of day, computed as the framework does.
double Encode(long long serial, long long secondOfDay) {
    // Before day 0 the time is subtracted: 29 December 1899 at 06:00 is serial -1 and stores
    // -1.25, not the chronological -0.75. Serial 0 counts as non-negative, so 30 December 1899 at
    // 06:00 stores 0.25.
    const double t = static_cast<double>(secondOfDay) / 86400.0;
    return static_cast<double>(serial) + (serial >= 0 ? t : -t);
}

// Whole seconds since the epoch (chronological), rounded to the nearest second; nothing when the
// value is not a date of the years 100..9999.
std::optional<long long> SecondsOf(double dt) {
    if (!std::isfinite(dt)) return std::nullopt;
    // Makes the value chronological first, so -1.25 becomes -0.75 before rounding. The loose
    // bounds only keep llround away from overflow; the exact range test is on the rounded day
    // below.
    const double c = COleDateTime::DoubleFromDate(dt);
    if (c < static_cast<double>(kMinSerial - 1) || c > static_cast<double>(kMaxSerial + 2))
        return std::nullopt;
    const long long secs = std::llround(c * 86400.0);
    // Floor division: -1 second gives day -1, not the truncated 0, so instants before 30 December
    // 1899 land in the right day.
    const long long day =
        secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    if (day < kMinSerial || day > kMaxSerial) return std::nullopt;
    return secs;
}

std::optional<double> EncodeSeconds(long long secs) {
    const long long day =
        secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    if (day < kMinSerial || day > kMaxSerial) return std::nullopt;
    // The remainder is the second of the day, 0..86399, which Encode turns into the stored form.
    return Encode(day, secs - day * kSecondsPerDay);
}

// Calendar fields of one instant plus its floored serial day; every field getter reads its answer
// from this.
struct Broken {
    int year, month, day, hour, minute, second;
    long long serial;
};

Broken BreakDownSeconds(long long secs) {
    Broken b{};
    b.serial = secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    // Thanks to the floored serial, sod is 0..86399: -1 second gives serial -1 and sod 86399, i.e.
    // 23:59:59 on 29 December 1899.
    const long long sod = secs - b.serial * kSecondsPerDay;
    CivilFromDays(b.serial - kEpochFromUnix, b.year, b.month, b.day);
    b.hour = static_cast<int>(sod / 3600);
    b.minute = static_cast<int>(sod / 60 % 60);
    b.second = static_cast<int>(sod % 60);
    return b;
}

std::optional<Broken> BreakDown(const COleDateTime& date) {
    // Gives nothing for a null or invalid status, or for a stored value outside the years
    // 100..9999; the getters map that to error.
    if (date.GetStatus() != COleDateTime::valid) return std::nullopt;
    const auto secs = SecondsOf(date.m_dt);
    if (!secs) return std::nullopt;
    return BreakDownSeconds(*secs);
}

// The zone's offset. An export converts millions of stamps: the offset is kept for the second it
// was asked in and the zone it was asked for (TZ, and what tzset made of it); while a hold is on, the
// first one taken in it stays.
struct UtcOffsetCache {
    // -1 matches no real second, so the first call always computes.
    time_t now = -1;
    std::string tz;
    bool hasTz = false;
    // tzname, timezone and daylight are compared as well, so a tzset that changes them without
    // touching TZ still refreshes the offset.
    const char* names[2] = {nullptr, nullptr};
    long standard = 0;
    int daylight = 0;
    long offset = 0;
    // holds counts this thread's live CUtcOffsetHold objects; while held is set, the cached offset
    // is returned without any check.
    int holds = 0;
    bool held = false;
};
// Kept per thread, so a hold pins the offset only for the thread that made it.
thread_local UtcOffsetCache t_utcOffset;

long CurrentUtcOffsetSeconds() {
    UtcOffsetCache& cache = t_utcOffset;
    if (cache.held) return cache.offset;
    // Inside a hold, this call's answer is pinned: held is set now, and the offset computed below
    // stays until the last hold ends.
    cache.held = cache.holds > 0;
    const time_t now = time(nullptr);
    const char* tz = getenv("TZ");
    // Any change of the second, of TZ or of the zone globals leads to a recomputation.
    if (now == cache.now && (tz != nullptr) == cache.hasTz && (!tz || cache.tz == tz) &&
        tzname[0] == cache.names[0] && tzname[1] == cache.names[1] && timezone == cache.standard &&
        daylight == cache.daylight)
        return cache.offset;
    struct tm local {};
    localtime_r(&now, &local);
    cache.now = now;
    cache.hasTz = tz != nullptr;
    cache.tz = tz ? tz : "";
    cache.names[0] = tzname[0];
    cache.names[1] = tzname[1];
    cache.standard = timezone;
    cache.daylight = daylight;
    // tm_gmtoff is seconds east of UTC, e.g. 3600 for one hour ahead, which is why LocalToUtc
    // subtracts it.
    cache.offset = local.tm_gmtoff;
    return local.tm_gmtoff;
}

COleDateTime FromTm(const struct tm& t) {
    // A tm second of 60 is clamped to 59, since SetDateTime accepts only 0..59.
    return COleDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                        t.tm_sec > 59 ? 59 : t.tm_sec);
}

COleDateTime Shifted(const COleDateTime& date, long long seconds) {
    // Null and invalid dates come back unchanged. A valid one whose shift leaves the years
    // 100..9999 comes back invalid but keeps its old stored value.
    if (date.GetStatus() != COleDateTime::valid) return date;
    COleDateTime result = date;
    const auto secs = SecondsOf(date.m_dt);
    const auto dt = secs ? EncodeSeconds(*secs + seconds) : std::nullopt;
    if (dt)
        result.m_dt = *dt;
    else
        result.SetStatus(COleDateTime::invalid);
    return result;
}

// ---- Formatting ----

std::string StrFTime(const std::string& format, const struct tm& t) {
    // strftime returns 0 both for an empty result and for a buffer that is too small, so the
    // buffer grows through 256, 1024, 4096 and 16384 before the result is taken as empty.
    if (format.empty()) return {};
    for (size_t size = 256; size <= 16384; size *= 4) {
        std::string buf(size, '\0');
        const size_t n = strftime(buf.data(), buf.size(), format.c_str(), &t);
        if (n > 0) {
            buf.resize(n);
            return buf;
        }
    }
    return {};  // the conversion really is empty (an empty AM/PM text, say)
}

// One conversion of a strftime format starting at format[i] == '%': its flags, modifiers and
// conversion character. Returns the length (0 when the format ends).
size_t DirectiveLength(const std::string& format, size_t i) {
    // Skips flags and width digits; a '0' after a digit also matches, so widths such as 10 pass.
    // At most one E or O modifier follows. For "%-d" at i the result is 3.
    size_t j = i + 1;
    while (j < format.size() &&
           (format[j] == '#' || format[j] == '-' || format[j] == '_' || format[j] == '0' ||
            format[j] == '^' || (format[j] >= '1' && format[j] <= '9')))
        ++j;
    if (j < format.size() && (format[j] == 'E' || format[j] == 'O')) ++j;
    return j < format.size() ? j - i + 1 : 0;
}

// The locale's short date with the year always in four digits.
std::string LocaleDateFormat() {
    const char* raw = nl_langinfo(D_FMT);
    // An empty or missing locale format falls back to month/day/two-digit year, which the loop
    // then widens.
    const std::string f = raw && *raw ? raw : "%m/%d/%y";
    std::string out;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        const size_t len = DirectiveLength(f, i);
        if (len == 0) {
            // A trailing '%' or an unfinished conversion is copied as it stands.
            out += f.substr(i);
            break;
        }
        const char conv = f[i + len - 1];
        // Any flags or modifier on %y are dropped with it, so "%-y" also becomes "%Y".
        if (conv == 'y')
            out += "%Y";
        else if (conv == 'D')
            out += "%m/%d/%Y";
        else
            out += f.substr(i, len);
        i += len;
    }
    return out;
}

// ---- Parsing ----

struct Token {
    bool number;
    long long value;  // numbers
    int digits;
    bool colonAfter;
    WString word;  // words
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsSeparator(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0' || c == u'\u202F' ||
           (c < 0x80 && c > 0x20 &&
            !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')));
}

// Splits the text into numbers and words. Separators (white space, no-break spaces, ASCII
// punctuation) only end tokens and are dropped. Letters beyond ASCII never separate, so a word may
// run across them.
std::vector<Token> Tokenise(WStringView s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (IsDigit(c)) {
            Token t{true, 0, 0, false, {}};
            while (i < s.size() && IsDigit(s[i])) {
                // Only the first nine digits enter value, which keeps it far from overflow. digits
                // still counts every digit, so FullYear and Small can reject long numbers.
                if (t.digits < 9) t.value = t.value * 10 + (s[i] - u'0');
                ++t.digits;
                ++i;
            }
            size_t k = i;
            while (k < s.size() && (s[k] == u' ' || s[k] == u'\t')) ++k;
            // Spaces or tabs may stand before the colon: in "10 :30" the 10 is still marked as
            // followed by one.
            t.colonAfter = k < s.size() && s[k] == u':';
            tokens.push_back(t);
        } else if (IsSeparator(c)) {
            ++i;
        } else {
            Token t{false, 0, 0, false, {}};
            while (i < s.size() && !IsDigit(s[i]) && !IsSeparator(s[i])) t.word += s[i++];
            tokens.push_back(t);
        }
    }
    return tokens;
}

// The words of a text, as the tokeniser sees them.
std::vector<WString> WordsOf(const char* text) {
    std::vector<WString> words;
    // A null langinfo result gives no words.
    if (!text) return words;
    for (auto& t : Tokenise(Utf8ToW(text)))
        if (!t.number) words.push_back(t.word);
    return words;
}

// Literal words of a strftime format (outside its conversions).
std::vector<WString> LiteralWordsOf(const char* format) {
    std::string literal;
    const std::string f = format ? format : "";
    for (size_t i = 0; i < f.size();) {
        if (f[i] == '%') {
            const size_t len = DirectiveLength(f, i);
            // Each conversion becomes a space so that the literal text on its two sides does not
            // join; a dangling '%' ends the scan.
            literal += ' ';
            i += len ? len : f.size();
        } else {
            literal += f[i++];
        }
    }
    return WordsOf(literal.c_str());
}

int MonthOfWord(const WString& word) {
    static const char* const english[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    static const nl_item full[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                   MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static const nl_item abbr[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                   ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
#ifdef ALTMON_1
    static const nl_item alt[] = {ALTMON_1, ALTMON_2, ALTMON_3, ALTMON_4,  ALTMON_5,  ALTMON_6,
                                  ALTMON_7, ALTMON_8, ALTMON_9, ALTMON_10, ALTMON_11, ALTMON_12};
#endif
    // Compares case-insensitively with the first word of each name: the English name and its first
    // three letters, then the locale's full, abbreviated and, where the platform defines them,
    // alternative forms. Returns 1..12, or 0 when no month matches.
    auto matches = [&](const char* name) {
        const auto words = WordsOf(name);
        return !words.empty() && EqualsNoCase(words.front(), word);
    };
    for (int m = 0; m < 12; ++m) {
        const std::string en = english[m];
        if (matches(en.c_str()) || matches(en.substr(0, 3).c_str()) || matches(nl_langinfo(full[m])) ||
            matches(nl_langinfo(abbr[m])))
            return m + 1;
#ifdef ALTMON_1
        if (matches(nl_langinfo(alt[m]))) return m + 1;
#endif
    }
    return 0;
}

// Positions of day, month and year in the locale's short date, as "DMY", "MDY", "YMD"...
std::string LocaleDateOrder() {
    const char* raw = nl_langinfo(D_FMT);
    const std::string f = raw ? raw : "";
    std::string order;
    auto add = [&](char part) {
        if (order.find(part) == std::string::npos) order += part;
    };
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        const size_t len = DirectiveLength(f, i);
        if (len == 0) break;
        const char conv = f[i + len - 1];
        // For example, "%d.%m.%Y" gives "DMY". A part that repeats is added only once.
        if (conv == 'd' || conv == 'e') add('D');
        if (conv == 'm' || conv == 'b' || conv == 'B' || conv == 'h') add('M');
        if (conv == 'y' || conv == 'Y') add('Y');
        // %D and %F bypass add, so any other date part next to them makes the order longer than
        // three letters, and the check below then gives "MDY".
        if (conv == 'D') order += "MDY";
        if (conv == 'F') order += "YMD";
        // Skips the rest of the conversion; the loop's ++i passes its last character.
        i += len - 1;
    }
    // Anything that is not an arrangement of D, M and Y, including a format with no date parts,
    // gives MDY.
    if (order.size() != 3 || order.find('D') == std::string::npos || order.find('M') == std::string::npos ||
        order.find('Y') == std::string::npos)
        return "MDY";
    return order;
}

int FullYear(const Token& t) {
    // More than four digits gives -1, which FieldsValid rejects, and three or four digits are
    // taken as written. One or two digits pivot at 30: 29 gives 2029 and 30 gives 1930.
    if (t.digits > 2) return t.digits > 4 ? -1 : static_cast<int>(t.value);
    return static_cast<int>(t.value < 30 ? 2000 + t.value : 1900 + t.value);
}

int Small(const Token& t) {
    // Day, month and time parts have at most two digits; a longer number gives -1, which the later
    // range checks reject.
    return t.digits > 2 ? -1 : static_cast<int>(t.value);
}

}  // namespace

// ---- COleDateTime ----

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::Null() {
    COleDateTime d;
    d.m_status = null;
    return d;
}

COleDateTime COleDateTime::GetCurrentTime() {
    // As GetCurrentTimeUtc, for the zone asked for (TZ).
    thread_local time_t last = -1;
    // Recomputed only when the second or TZ changes. An empty lastTz means TZ was unset at the
    // last computation.
    thread_local std::optional<std::string> lastTz;
    thread_local COleDateTime lastDate;
    const time_t now = time(nullptr);
    const char* tz = getenv("TZ");
    if (now != last || (tz != nullptr) != lastTz.has_value() || (tz && *lastTz != tz)) {
        struct tm t {};
        localtime_r(&now, &t);
        lastDate = FromTm(t);
        last = now;
        lastTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    return lastDate;
}

COleDateTime COleDateTime::GetCurrentTimeUtc() {
    // A record made as a file is read takes the time first: a million records in the same few
    // seconds convert each second once.
    thread_local time_t last = -1;
    thread_local COleDateTime lastDate;
    const time_t now = time(nullptr);
    if (now != last) {
        struct tm t {};
        gmtime_r(&now, &t);
        lastDate = FromTm(t);
        last = now;
    }
    return lastDate;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // On invalid fields the stored value is left as it was and 1 is returned; success returns 0.
    if (!FieldsValid(year, month, day, hour, minute, second)) {
        m_status = invalid;
        return 1;
    }
    // The time of day goes in as whole seconds, e.g. 13:30:15 is 48615.
    m_dt = Encode(SerialFromCivil(year, month, day), hour * 3600LL + minute * 60LL + second);
    m_status = valid;
    return 0;
}

int COleDateTime::GetYear() const {
    const auto b = BreakDown(*this);
    return b ? b->year : error;
}
int COleDateTime::GetMonth() const {
    const auto b = BreakDown(*this);
    return b ? b->month : error;
}
int COleDateTime::GetDay() const {
    const auto b = BreakDown(*this);
    return b ? b->day : error;
}
int COleDateTime::GetHour() const {
    const auto b = BreakDown(*this);
    return b ? b->hour : error;
}
int COleDateTime::GetMinute() const {
    const auto b = BreakDown(*this);
    return b ? b->minute : error;
}
int COleDateTime::GetSecond() const {
    const auto b = BreakDown(*this);
    return b ? b->second : error;
}
int COleDateTime::GetDayOfWeek() const {
    const auto b = BreakDown(*this);
    // Day 0 gives 7 and day 1 gives 1, so 1 is Sunday and 7 is Saturday. Adding 7 first turns
    // C++'s negative remainders positive: serial -1 gives 6, a Friday.
    if (!b) return error;
    // Day 0 was a Saturday.
    return static_cast<int>(((b->serial % 7) + 7 + 6) % 7) + 1;
}
int COleDateTime::GetDayOfYear() const {
    const auto b = BreakDown(*this);
    // 1 January gives 1, and 31 December of a leap year gives 366.
    return b ? static_cast<int>(b->serial - SerialFromCivil(b->year, 1, 1)) + 1 : error;
}

bool COleDateTime::GetAsTm(struct tm& out) const {
    const auto b = BreakDown(*this);
    if (!b) return false;
    out = tm{};
    out.tm_year = b->year - 1900;
    out.tm_mon = b->month - 1;
    out.tm_mday = b->day;
    out.tm_hour = b->hour;
    out.tm_min = b->minute;
    out.tm_sec = b->second;
    // tm counts weekdays from 0 for Sunday, one less than GetDayOfWeek.
    out.tm_wday = GetDayOfWeek() - 1;
    out.tm_yday = GetDayOfYear() - 1;
    out.tm_isdst = -1;  // no zone: "%Z" stays empty
    return true;
}

COleDateTime COleDateTime::LocalToUtc() const {
    // Subtracts the offset: at 3600 seconds east, 10:00 local becomes 09:00 UTC. Results out of
    // range turn invalid through Shifted.
    return Shifted(*this, -CurrentUtcOffsetSeconds());
}
COleDateTime COleDateTime::UtcToLocal() const {
    return Shifted(*this, CurrentUtcOffsetSeconds());
}
COleDateTime COleDateTime::LocalToUtc(long offsetSeconds) const {
    return Shifted(*this, -offsetSeconds);
}
COleDateTime COleDateTime::UtcToLocal(long offsetSeconds) const {
    return Shifted(*this, offsetSeconds);
}
long COleDateTime::UtcOffsetNow() {
    return CurrentUtcOffsetSeconds();
}

CUtcOffsetHold::CUtcOffsetHold() {
    // The first hold unpins, so the next CurrentUtcOffsetSeconds computes afresh and pins that
    // answer; nested holds change nothing.
    if (t_utcOffset.holds++ == 0) t_utcOffset.held = false;
}

CUtcOffsetHold::CUtcOffsetHold(long offsetSeconds) {
    UtcOffsetCache& cache = t_utcOffset;
    // Only the outermost hold sets an offset; inside another hold this one just adds to the count
    // and keeps whatever the outer one has pinned or will pin.
    if (cache.holds++ != 0) return;
    cache.held = true;
    cache.offset = offsetSeconds;
    cache.now = -1;  // the offset of no second: asked again once the hold ends
}

CUtcOffsetHold::~CUtcOffsetHold() {
    // Only the last hold to end unpins; the next call then checks the second and the zone again.
    if (--t_utcOffset.holds == 0) t_utcOffset.held = false;
}

namespace {
// strftime writes a year below 1000 without leading zeros: those go through Format.
bool AppendIsoOf(std::string& out, const std::optional<Broken>& b, bool withTime) {
    // Returns false and appends nothing when there are no fields; the years 1000..9999 fill
    // exactly four digits.
    if (!b || b->year < 1000) return false;
    char text[20];
    const auto two = [&](int at, int value) {
        text[at] = char('0' + value / 10);
        text[at + 1] = char('0' + value % 10);
    };
    // The year is written as two pairs: 2024 gives "20" and then "24".
    two(0, b->year / 100);
    two(2, b->year % 100);
    text[4] = '-';
    two(5, b->month);
    text[7] = '-';
    two(8, b->day);
    if (withTime) {
        text[10] = 'T';
        two(11, b->hour);
        text[13] = ':';
        two(14, b->minute);
        text[16] = ':';
        two(17, b->second);
    }
    out.append(text, withTime ? 19 : 10);
    return true;
}
}  // namespace

bool COleDateTime::AppendIso(std::string& out, bool withTime) const {
    return AppendIsoOf(out, BreakDown(*this), withTime);
}

bool COleDateTime::AppendIsoShifted(std::string& out, long shiftSeconds) const {
    // Null or invalid dates append nothing and return false.
    if (m_status != valid) return false;
    const auto secs = SecondsOf(m_dt);
    if (!secs) return false;
    // The stored form of the shifted stamp gives back the same whole seconds: the day's range is
    // what would make it invalid.
    const long long shifted = *secs + shiftSeconds;
    if (!EncodeSeconds(shifted)) return false;
    return AppendIsoOf(out, BreakDownSeconds(shifted), true);
}

WString COleDateTime::Format(const char* format) const {
    // Null formats to empty text and an invalid date to a fixed text, so the caller always gets a
    // string.
    if (m_status == null) return {};
    struct tm t {};
    if (m_status != valid || !GetAsTm(t)) return u"Invalid DateTime";
    const std::string f = format ? format : "";
    std::string out;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        const size_t len = DirectiveLength(f, i);
        if (len == 0) {
            out += f.substr(i);
            break;
        }
        // The directive includes any flags, width and modifier, so they reach strftime along with
        // the conversion.
        std::string directive = f.substr(i, len);
        i += len;
        const char conv = directive.back();
        if (conv == 'x') {
            // %x and %c use the locale date with a four-digit year instead of strftime's own; any
            // flags on them are dropped.
            out += StrFTime(LocaleDateFormat(), t);
        } else if (conv == 'c') {
            out += StrFTime(LocaleDateFormat() + " %X", t);
        } else {
            // The '#' flag (no leading zeros) is spelt '-' here.
            for (char& ch : directive)
                if (ch == '#') ch = '-';
            out += StrFTime(directive, t);
        }
    }
    return Utf8ToW(out);
}

namespace {

// "YYYY-MM-DD" or that with " hh:mm:ss" or "Thh:mm:ss", exactly: the fields, as the general parser
// reads them (a four-digit year is taken as it is); false for any other text.
bool IsoFields(WStringView text, int f[6]) {
    // A 'd' place needs a digit, '?' needs a space or 'T', and every other place needs the same
    // character. A ten-character text is checked against the first ten places only.
    static constexpr char kForm[] = "dddd-dd-dd?dd:dd:dd";
    if (text.size() != 10 && text.size() != 19) return false;
    int at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (kForm[i] == 'd') {
            if (c < u'0' || c > u'9') return false;
            continue;
        }
        if (kForm[i] == '?' ? (c != u' ' && c != u'T') : c != char16_t(kForm[i])) return false;
    }
    const auto number = [&](size_t from, size_t digits) {
        int n = 0;
        for (size_t i = from; i < from + digits; ++i) n = n * 10 + (text[i] - u'0');
        return n;
    };
    // The fields are not range-checked here; callers pass them on to FieldsValid or SetDateTime.
    f[at++] = number(0, 4);
    f[at++] = number(5, 2);
    f[at++] = number(8, 2);
    const bool time = text.size() == 19;
    f[at++] = time ? number(11, 2) : 0;
    f[at++] = time ? number(14, 2) : 0;
    f[at++] = time ? number(17, 2) : 0;
    return true;
}

}  // namespace

bool COleDateTime::ParseIsoDateTime(WStringView text, long shiftSeconds) {
    int f[6];
    // On any failure the object is left as it was, unlike ParseDateTime.
    if (!IsoFields(text, f) || !FieldsValid(f[0], f[1], f[2], f[3], f[4], f[5])) return false;
    // In whole seconds, encoded once: the value SetDateTime and then Shifted would give.
    const long long seconds =
        SerialFromCivil(f[0], f[1], f[2]) * kSecondsPerDay + f[3] * 3600LL + f[4] * 60LL + f[5] + shiftSeconds;
    const auto dt = EncodeSeconds(seconds);
    if (!dt) return false;
    m_dt = *dt;
    m_status = valid;
    return true;
}

bool COleDateTime::ParseDateTime(WStringView text, uint32_t flags) {
    auto fail = [this] {
        // A failure leaves zero and invalid status, not the previous value.
        m_dt = 0.0;
        m_status = invalid;
        return false;
    };
    // The exchange file's own forms skip the locale's parser, read a million times in an import.
    if (int f[6]; IsoFields(text, f)) {
        // VAR_DATEVALUEONLY drops the time and VAR_TIMEVALUEONLY moves it onto day 0, 30 December
        // 1899; with both set, the result is that day at midnight.
        if (flags & VAR_DATEVALUEONLY) f[3] = f[4] = f[5] = 0;
        if (flags & VAR_TIMEVALUEONLY) {
            f[0] = 1899;
            f[1] = 12;
            f[2] = 30;
        }
        if (SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]) != 0) return fail();
        return true;
    }
    const auto tokens = Tokenise(text);
    std::vector<Token> numbers;
    int monthWord = 0;
    int ampm = 0;  // 1 AM, 2 PM
    // Words that the locale's own date and time formats write literally are skipped, so text in
    // those formats can be read back.
    std::vector<WString> ignorable = LiteralWordsOf(nl_langinfo(D_FMT));
    for (auto& w : LiteralWordsOf(nl_langinfo(T_FMT))) ignorable.push_back(w);
    const auto amWords = WordsOf(nl_langinfo(AM_STR));
    const auto pmWords = WordsOf(nl_langinfo(PM_STR));
    for (const auto& t : tokens) {
        if (t.number) {
            numbers.push_back(t);
            continue;
        }
        const bool am = EqualsNoCase(t.word, u"AM") || (!amWords.empty() && EqualsNoCase(t.word, amWords[0]));
        const bool pm = EqualsNoCase(t.word, u"PM") || (!pmWords.empty() && EqualsNoCase(t.word, pmWords[0]));
        // Only the first AM or PM word sets ampm; a second one goes through the checks below like
        // any other word.
        if ((am || pm) && ampm == 0) {
            ampm = am ? 1 : 2;
            continue;
        }
        // A lone T, as between a date and a time, is skipped.
        if (EqualsNoCase(t.word, u"T")) continue;
        bool literal = false;
        for (const auto& w : ignorable) literal = literal || EqualsNoCase(w, t.word);
        if (literal) continue;
        const int m = MonthOfWord(t.word);
        // An unknown word, or a second month word, fails the parse.
        if (m == 0 || monthWord != 0) return fail();
        monthWord = m;
    }
    // Text without any number, such as a month name alone, fails.
    if (numbers.empty()) return fail();

    int year = 1899, month = 12, day = 30;
    size_t timeStart = 0;
    // A first number followed by a colon, with no month word, starts a time alone, which keeps day
    // 0.
    if (numbers[0].colonAfter && monthWord == 0) {
        timeStart = 0;  // a time alone
    } else {
        const size_t dateCount = monthWord ? 2 : 3;
        if (numbers.size() < dateCount) return fail();
        timeStart = dateCount;
        if (monthWord) {
            month = monthWord;
            const Token& a = numbers[0];
            const Token& b = numbers[1];
            bool dayFirst;
            // With a month word, two numbers remain, and one of more than two digits is the year:
            // "5 March 2021" and "2021 March 5" both give day 5. Two short numbers follow the
            // locale order, e.g. MDY has D before Y, so "March 5 21" is the 5th of 2021.
            if (a.digits > 2)
                dayFirst = false;
            else if (b.digits > 2)
                dayFirst = true;
            else {
                const std::string order = LocaleDateOrder();
                dayFirst = order.find('D') < order.find('Y');
            }
            day = Small(dayFirst ? a : b);
            year = FullYear(dayFirst ? b : a);
        } else {
            // A first number of three or more digits means year first, as in "2021/3/5"; otherwise
            // the locale order places the three numbers.
            const std::string order = numbers[0].digits > 2 ? std::string("YMD") : LocaleDateOrder();
            for (size_t k = 0; k < 3; ++k) {
                const Token& n = numbers[k];
                if (order[k] == 'Y') year = FullYear(n);
                if (order[k] == 'M') month = Small(n);
                if (order[k] == 'D') day = Small(n);
            }
        }
    }
    const size_t timeCount = numbers.size() - timeStart;
    int hour = 0, minute = 0, second = 0;
    // A single time number needs AM or PM, so "1/2/2020 7 PM" gives 19:00 while a bare trailing 7
    // fails. Four or more time numbers fail as well.
    if (timeCount == 1 && ampm != 0) {
        hour = Small(numbers[timeStart]);
    } else if (timeCount == 2 || timeCount == 3) {
        hour = Small(numbers[timeStart]);
        minute = Small(numbers[timeStart + 1]);
        second = timeCount == 3 ? Small(numbers[timeStart + 2]) : 0;
    } else if (timeCount != 0) {
        return fail();
    }
    if (ampm != 0) {
        // AM or PM needs a time with an hour of 1..12: 12 AM becomes 0, 1 PM becomes 13, and 12 PM
        // stays 12.
        if (timeCount == 0 || hour < 1 || hour > 12) return fail();
        if (ampm == 1 && hour == 12) hour = 0;
        if (ampm == 2 && hour < 12) hour += 12;
    }
    if (flags & VAR_DATEVALUEONLY) hour = minute = second = 0;
    if (flags & VAR_TIMEVALUEONLY) {
        year = 1899;
        month = 12;
        day = 30;
    }
    // SetDateTime range-checks every field, so a -1 from FullYear or Small fails here.
    if (SetDateTime(year, month, day, hour, minute, second) != 0) return fail();
    return true;
}

double COleDateTime::DoubleFromDate(double dt) {
    // Chronological reading of a stored value: for -1.25, ceil gives -1, and the -0.25 past it is
    // taken off again, giving -0.75. Non-negative and non-finite values pass through unchanged.
    if (dt >= 0 || !std::isfinite(dt)) return dt;
    const double whole = std::ceil(dt);
    return whole - (dt - whole);
}

double COleDateTime::DateFromDouble(double days) {
    // The inverse: -0.75 floors to -1, and the 0.25 into that day is subtracted once more, giving
    // -1.25.
    if (days >= 0 || !std::isfinite(days)) return days;
    const double whole = std::floor(days);
    return whole + (whole - days);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    COleDateTime result;
    // Null on either side gives null before invalid is considered.
    if (m_status == null || span.GetStatus() == COleDateTimeSpan::null) {
        result.m_status = null;
        return result;
    }
    if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
        result.m_status = invalid;
        return result;
    }
    // The addition happens on the chronological scale: -1.25 plus a quarter day is -0.5, which is
    // stored as -1.5.
    result.m_dt = DateFromDouble(DoubleFromDate(m_dt) + span.m_span);
    // Results outside the years 100..9999 turn invalid but keep the computed value.
    if (!SecondsOf(result.m_dt)) result.m_status = invalid;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
    return *this + (-span);
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span) {
    return *this = *this + span;
}
COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span) {
    return *this = *this - span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    // Null on either side gives a null span; otherwise the span is the difference of the
    // chronological values, in days.
    COleDateTimeSpan span;
    if (m_status == null || other.m_status == null)
        span.SetStatus(COleDateTimeSpan::null);
    else if (m_status != valid || other.m_status != valid)
        span.SetStatus(COleDateTimeSpan::invalid);
    else
        span.m_span = DoubleFromDate(m_dt) - DoubleFromDate(other.m_dt);
    return span;
}

bool COleDateTime::operator==(const COleDateTime& other) const {
    // Null dates are equal whatever they store. Otherwise both status and stored value must match,
    // so two invalid dates with different values are unequal.
    return m_status == other.m_status && (m_status == null || m_dt == other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const {
    // False when either side is not valid, so these operators give no total order; CompareDates
    // does.
    return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) < DoubleFromDate(other.m_dt);
}

bool COleDateTime::operator<=(const COleDateTime& other) const {
    return m_status == valid && other.m_status == valid && DoubleFromDate(m_dt) <= DoubleFromDate(other.m_dt);
}

// ---- COleDateTimeSpan ----

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds) {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
    // Each part may be negative or exceed its usual range: 0 days and 25 hours gives 25/24 days.
    // The status is always set to valid.
    m_span =
        static_cast<double>(days) + hours / 24.0 + minutes / (24.0 * 60.0) + seconds / (24.0 * 60.0 * 60.0);
    m_status = valid;
}

namespace {
long long SpanSeconds(double span) {
    // Rounds to whole seconds; NaN or infinity counts as zero.
    return std::isfinite(span) ? std::llround(span * 86400.0) : 0;
}
}  // namespace

long COleDateTimeSpan::GetDays() const {
    // C++ division truncates toward zero, so every part of a negative span is negative: -1.5 days
    // gives -1 day and -12 hours.
    return static_cast<long>(SpanSeconds(m_span) / kSecondsPerDay);
}
long COleDateTimeSpan::GetHours() const {
    return static_cast<long>(SpanSeconds(m_span) % kSecondsPerDay / 3600);
}
long COleDateTimeSpan::GetMinutes() const {
    return static_cast<long>(SpanSeconds(m_span) % 3600 / 60);
}
long COleDateTimeSpan::GetSeconds() const {
    return static_cast<long>(SpanSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
    COleDateTimeSpan result;
    // A null status on either side wins over invalid.
    if (m_status == null || other.m_status == null)
        result.m_status = null;
    else if (m_status != valid || other.m_status != valid)
        result.m_status = invalid;
    else
        result.m_span = m_span + other.m_span;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
    return *this + (-other);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan result = *this;
    // The status is copied, so negating a null or invalid span keeps that status.
    result.m_span = -m_span;
    return result;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const {
    return m_status == other.m_status && (m_status == null || m_span == other.m_span);
}

bool COleDateTimeSpan::operator<(const COleDateTimeSpan& other) const {
    return m_status == valid && other.m_status == valid && m_span < other.m_span;
}

int CompareDates(const COleDateTime& a, const COleDateTime& b) {
    const bool aNull = a.GetStatus() == COleDateTime::null;
    const bool bNull = b.GetStatus() == COleDateTime::null;
    // Null sorts before every other date, and two nulls are equal. Only the null status is looked
    // at: an invalid date is ordered by its stored value.
    if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const double x = COleDateTime::DoubleFromDate(a.m_dt);
    const double y = COleDateTime::DoubleFromDate(b.m_dt);
    // A NaN read from a damaged file sorts after every date, so the order stays total.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? 1 : -1);
    return x == y ? 0 : (x < y ? -1 : 1);
}
