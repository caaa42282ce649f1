/*
 * Tests COleDateTime, whose m_dt counts whole days from 1899-12-30 and whose fraction is the time
 * of day: -1.25 is 29 Dec 1899 06:00, not 18:00. It covers building from fields, validation, null
 * and invalid status in arithmetic and comparison, locale-dependent Format and ParseDateTime, and
 * conversion between local time and UTC. TimeLocale and TimeZone swap LC_TIME or TZ for one scope
 * and restore them in their destructors, so they must be declared before the calls that depend on
 * them. Each fast path (AppendIso, AppendIsoShifted, ParseIsoDateTime, the ISO branch of
 * ParseDateTime) is checked by giving it and a general path the same input and requiring equal
 * results, failures included.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/oledate.h"

namespace {

// Switches LC_TIME for one test and puts the old one back.
class TimeLocale {
public:
    // The current name is copied into a std::string because setlocale may overwrite the returned
    // buffer on its next call, which happens on the very next line.
    explicit TimeLocale(const char* name) : m_old(setlocale(LC_TIME, nullptr)) {
        // On an unknown name setlocale returns null and leaves LC_TIME unchanged, so a failed
        // switch only clears m_ok.
        m_ok = setlocale(LC_TIME, name) != nullptr;
    }
    // Restoring also runs after a failed switch, which is harmless because LC_TIME was never
    // changed.
    ~TimeLocale() { setlocale(LC_TIME, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

// Declares a local named locale_, so it can be used once per scope. GTEST_SKIP returns from the
// test body, so a missing locale skips the test instead of failing it, unlike the loops below,
// which use ADD_FAILURE.
#define USE_LOCALE(name)      \
    TimeLocale locale_(name); \
    if (!locale_.ok()) GTEST_SKIP() << name << " is not installed (locales-all)";

// Sets TZ for one test and puts the old one back.
class TimeZone {
public:
    // m_had separates "TZ unset" from "TZ set to something", so the destructor can unset it rather
    // than set it empty. tzset makes the C library read the new TZ before any conversion in the
    // test.
    explicit TimeZone(const char* tz) {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // tzset is called again after restoring, so later tests convert with the original zone and not
    // a cached one.
    ~TimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Expected broken-down fields: year, month, day, hour, minute, second.
struct Fields {
    int y, mo, d, h, mi, s;
};

// ASSERT_EQ in a void helper returns only from the helper, so the field checks are skipped when
// the status is not valid, and the calling test goes on.
void ExpectFields(const COleDateTime& dt, Fields f) {
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(dt.GetYear(), f.y);
    EXPECT_EQ(dt.GetMonth(), f.mo);
    EXPECT_EQ(dt.GetDay(), f.d);
    EXPECT_EQ(dt.GetHour(), f.h);
    EXPECT_EQ(dt.GetMinute(), f.mi);
    EXPECT_EQ(dt.GetSecond(), f.s);
}

}  // namespace

// Each row is checked both ways, fields to m_dt and m_dt back to fields. The day-of-week column
// uses 1 for Sunday to 7 for Saturday: 1899-12-30 gives 7 and 1899-12-31 gives 1. Day of year
// counts from 1, so 2004-12-31 is 366 in a leap year. Example: 2003-07-15 09:30 is day 37817 plus
// 9.5/24 for the time.
TEST(Dates, EncodingMatchesTheFrameworkIncludingDaysBeforeTheEpoch) {
    struct Case {
        Fields f;
        double dt;
        int dayOfWeek;
        int dayOfYear;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0, 7, 364},
        {{1899, 12, 31, 12, 0, 0}, 1.5, 1, 365},
        {{1900, 1, 1, 0, 0, 0}, 2.0, 2, 1},
        {{1899, 12, 29, 6, 0, 0}, -1.25, 6, 363},  // the fraction is the time, taken positive
        {{1899, 12, 29, 18, 0, 0}, -1.75, 6, 363},
        {{1800, 1, 1, 0, 0, 0}, -36522.0, 4, 1},
        {{2003, 7, 15, 9, 30, 0}, 37817.0 + 9.5 / 24.0, 3, 196},
        {{2004, 12, 31, 0, 0, 0}, 38352.0, 6, 366},
        {{100, 1, 1, 0, 0, 0}, -657434.0, 6, 1},
        {{9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399.0 / 86400.0, 6, 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.f.y) + "-" + std::to_string(c.f.mo) + "-" + std::to_string(c.f.d));
        COleDateTime made(c.f.y, c.f.mo, c.f.d, c.f.h, c.f.mi, c.f.s);
        ASSERT_EQ(made.GetStatus(), COleDateTime::valid);
        // EXPECT_DOUBLE_EQ allows a few ULPs, needed because fractions such as 9.5/24 and
        // 86399/86400 are not exact in binary.
        EXPECT_DOUBLE_EQ(made.m_dt, c.dt);
        COleDateTime read(c.dt);
        ExpectFields(read, c.f);
        EXPECT_EQ(read.GetDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(read.GetDayOfYear(), c.dayOfYear);
    }
    // The default is the framework's: valid, 0.0.
    COleDateTime def;
    EXPECT_EQ(def.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(def.m_dt, 0.0);
    // Times are rounded to the nearest second, over midnight too.
    ExpectFields(COleDateTime(1.0 - 0.4 / 86400.0), {1899, 12, 31, 0, 0, 0});
    // -1.0 minus a small amount keeps day part -1 (29 Dec) with a 0.4 s time, which rounds to
    // 00:00:00 on the same day.
    ExpectFields(COleDateTime(-1.0 - 0.4 / 86400.0), {1899, 12, 29, 0, 0, 0});
}

TEST(Dates, ArithmeticCrossesTheEpochChronologically) {
    // DoubleFromDate gives a value that runs straight through time: 29 Dec 06:00 is 18 hours
    // before the epoch, so -1.25 maps to -0.75, and DateFromDouble maps it back.
    EXPECT_DOUBLE_EQ(COleDateTime::DoubleFromDate(-1.25), -0.75);
    EXPECT_DOUBLE_EQ(COleDateTime::DateFromDouble(-0.75), -1.25);
    COleDateTime evening(1899, 12, 29, 18, 0, 0);
    // 29 Dec 18:00 is -0.25 on the straight timeline, and adding 12 hours gives 0.25, which is 30
    // Dec 06:00. Adding 0.5 to the stored -1.75 would give -1.25, which is 06:00 of the 29th.
    COleDateTime morning = evening + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_DOUBLE_EQ(morning.m_dt, 0.25);
    // 0.25 minus one day is -0.75 on the straight timeline, which is stored again as -1.25.
    COleDateTime back = morning - COleDateTimeSpan(1.0);
    EXPECT_DOUBLE_EQ(back.m_dt, -1.25);
    ExpectFields(back, {1899, 12, 29, 6, 0, 0});
    // The span is the straight difference: 0.25 - (-0.25) = 0.5 days, which is 12 hours.
    COleDateTimeSpan gap = morning - evening;
    EXPECT_DOUBLE_EQ(gap.GetTotalHours(), 12.0);
    EXPECT_EQ(gap.GetHours(), 12);
    EXPECT_TRUE(evening < morning);
    EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.5));  // 06:00 before 12:00 on the same day

    // Null and invalid operands carry over; leaving the years 100..9999 gives an invalid date.
    EXPECT_EQ((COleDateTime::Null() + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    // A default date is valid, so it is made invalid by hand to check that the status survives
    // addition.
    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    // The last day of year 9999 plus one day, and the first second of year 100 minus one second,
    // both leave the range.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(),
              COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(100, 1, 1, 0, 0, 0) - COleDateTimeSpan(0, 0, 0, 1)).GetStatus(),
              COleDateTime::invalid);
}

TEST(Dates, BadFieldsMakeAnInvalidDate) {
    // Rejected in turn: a non-leap 29 Feb, years 10000 and 99, month 13, 31 April, day 0, hour 24,
    // minute 60, second 60, and 29 Feb 1900, because 1900 is a century not divisible by 400.
    const Fields bad[] = {{2023, 2, 29, 0, 0, 0}, {10000, 1, 1, 0, 0, 0}, {99, 12, 31, 0, 0, 0},
                          {2003, 13, 1, 0, 0, 0}, {2003, 4, 31, 0, 0, 0}, {2003, 1, 0, 0, 0, 0},
                          {2003, 1, 1, 24, 0, 0}, {2003, 1, 1, 0, 60, 0}, {2003, 1, 1, 0, 0, 60},
                          {1900, 2, 29, 0, 0, 0}};
    for (const auto& f : bad) {
        SCOPED_TRACE(std::to_string(f.y) + "-" + std::to_string(f.mo) + "-" + std::to_string(f.d));
        // Each case starts from a valid date, so the checks show SetDateTime overwriting the
        // status on failure. It returns nonzero for failure and 0 for success.
        COleDateTime dt(2000, 1, 1, 0, 0, 0);
        EXPECT_NE(dt.SetDateTime(f.y, f.mo, f.d, f.h, f.mi, f.s), 0);
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(dt.GetYear(), -1);
        EXPECT_EQ(dt.GetDayOfWeek(), -1);
        EXPECT_EQ(dt.Format("%Y-%m-%d"), u"Invalid DateTime");
    }
    COleDateTime leap;
    // 2024 is divisible by 4 and 2000 by 400, so both 29 Febs are accepted.
    EXPECT_EQ(leap.SetDate(2024, 2, 29), 0);
    EXPECT_EQ(leap.SetDate(2000, 2, 29), 0);
    EXPECT_EQ(leap.GetStatus(), COleDateTime::valid);

    // A valid status around an out-of-range or NaN value still formats as invalid.
    EXPECT_EQ(COleDateTime(3.0e6).Format("%x"), u"Invalid DateTime");
    EXPECT_EQ(COleDateTime(std::nan("")).GetYear(), -1);
    COleDateTime null = COleDateTime::Null();
    EXPECT_EQ(null.GetStatus(), COleDateTime::null);
    // Null keeps m_dt at 0.0 but formats as an empty string, unlike the text for invalid dates.
    EXPECT_EQ(null.m_dt, 0.0);
    EXPECT_EQ(null.Format("%x"), u"");
}

TEST(Dates, FixedFormatsIgnoreTheLocale) {
    // Under German LC_TIME the numeric directives must still give these fixed digits and
    // separators.
    USE_LOCALE("de_DE.UTF-8");
    COleDateTime dt(2003, 7, 5, 9, 3, 7);
    EXPECT_EQ(dt.Format("%Y-%m-%d"), u"2003-07-05");
    EXPECT_EQ(dt.Format("%d/%m/%Y"), u"05/07/2003");
    EXPECT_EQ(dt.Format("%H:%M:%S"), u"09:03:07");
    EXPECT_EQ(dt.Format(u"%Y-%m-%dT%H:%M:%S"), u"2003-07-05T09:03:07");
    // %#d and %#m drop the leading zero (5 and 7), and %% gives a literal percent sign. Format
    // accepts narrow and char16_t format strings alike.
    EXPECT_EQ(dt.Format("%#d.%#m. 100%%"), u"5.7. 100%");
    EXPECT_EQ(COleDateTime(-1.25).Format("%Y-%m-%dT%H:%M:%S"), u"1899-12-29T06:00:00");
}

// For each locale, %x and %c must give the expected text with a four-digit year, and both must
// parse back. The %x text is read with VAR_DATEVALUEONLY, so the result is midnight of the same
// day.
TEST(Dates, ShortDateAlwaysHasFourDigitYears) {
    COleDateTime dt(2003, 7, 15, 21, 30, 5);
    struct Case {
        const char* locale;
        const char16_t* x;
        const char16_t* c;
    } cases[] = {
        {"C", u"07/15/2003", u"07/15/2003 21:30:05"},
        {"en_GB.UTF-8", u"15/07/2003", u"15/07/2003 21:30:05"},
        {"en_US.UTF-8", u"07/15/2003", u"07/15/2003 09:30:05 PM"},
        {"de_DE.UTF-8", u"15.07.2003", u"15.07.2003 21:30:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Declared inside the loop, so LC_TIME is restored at the end of every pass, including
        // passes left through continue.
        TimeLocale locale(c.locale);
        if (!locale.ok()) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/install-deps.sh installs locales-all)";
            continue;
        }
        EXPECT_EQ(dt.Format("%x"), c.x);
        EXPECT_EQ(dt.Format("%c"), c.c);
        // What is shown can be read back, with and without the time.
        COleDateTime back;
        ASSERT_TRUE(back.ParseDateTime(dt.Format("%c")));
        EXPECT_EQ(back, dt);
        ASSERT_TRUE(back.ParseDateTime(dt.Format("%x"), VAR_DATEVALUEONLY));
        EXPECT_EQ(back, COleDateTime(2003, 7, 15, 0, 0, 0));
    }
}

// Day/month order follows LC_TIME: in en_GB, 07/15/2003 fails because 15 is no month. Two-digit
// years 29 and below go to the 2000s and 30 and above to the 1900s. Month names are read in the
// locale's language ("Juli") and in any case ("jul"), and a time alone lands on day 0, 1899-12-30.
TEST(Dates, ParsesInTheLocalesOrderAndIsoEverywhere) {
    struct Case {
        const char* locale;
        const char16_t* text;
        bool ok;
        Fields f;
    } cases[] = {
        {"en_GB.UTF-8", u"15/07/2003", true, {2003, 7, 15, 0, 0, 0}},
        {"en_GB.UTF-8", u" 15/07/2003 09:30:05 ", true, {2003, 7, 15, 9, 30, 5}},
        {"en_GB.UTF-8", u"15/7/03 9:30", true, {2003, 7, 15, 9, 30, 0}},
        {"en_GB.UTF-8", u"1/2/29", true, {2029, 2, 1, 0, 0, 0}},
        {"en_GB.UTF-8", u"1/2/30", true, {1930, 2, 1, 0, 0, 0}},
        {"en_GB.UTF-8", u"15 July 2003", true, {2003, 7, 15, 0, 0, 0}},
        {"en_GB.UTF-8", u"15 jul 2003 10:00 pm", true, {2003, 7, 15, 22, 0, 0}},
        {"en_GB.UTF-8", u"07/15/2003", false, {}},
        {"en_GB.UTF-8", u"29/02/2023", false, {}},
        {"en_GB.UTF-8", u"15/07/10000", false, {}},
        {"en_GB.UTF-8", u"15/07", false, {}},
        {"en_GB.UTF-8", u"15/07/2003 25:00", false, {}},
        {"en_GB.UTF-8", u"15/07/2003 13:00 PM", false, {}},
        {"en_GB.UTF-8", u"15/07/2003 x", false, {}},
        {"en_GB.UTF-8", u"", false, {}},
        {"en_US.UTF-8", u"7/15/2003 12:15:00 AM", true, {2003, 7, 15, 0, 15, 0}},
        {"en_US.UTF-8", u"7/15/2003 12:15 PM", true, {2003, 7, 15, 12, 15, 0}},
        {"en_US.UTF-8", u"Jul 15, 2003", true, {2003, 7, 15, 0, 0, 0}},
        {"en_US.UTF-8", u"15/07/2003", false, {}},
        {"de_DE.UTF-8", u"15.07.2003 09:30:05", true, {2003, 7, 15, 9, 30, 5}},
        {"de_DE.UTF-8", u"15. Juli 2003", true, {2003, 7, 15, 0, 0, 0}},
        {"C", u"09:30", true, {1899, 12, 30, 9, 30, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + WToUtf8(c.text));
        TimeLocale locale(c.locale);
        if (!locale.ok()) {
            ADD_FAILURE() << c.locale << " is not installed (scripts/install-deps.sh installs locales-all)";
            continue;
        }
        // Starts from a valid nonzero date, so a failed parse is seen to reset the status to
        // invalid and m_dt to 0.0.
        COleDateTime dt(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(dt.ParseDateTime(c.text), c.ok);
        if (c.ok) {
            ExpectFields(dt, c.f);
        } else {
            EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
            EXPECT_EQ(dt.m_dt, 0.0);
        }
    }
    // The locale's ok() is not checked here, because ISO text is expected to parse whatever
    // LC_TIME is.
    for (const char* name : {"C", "en_GB.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(name);
        TimeLocale locale(name);
        COleDateTime dt;
        ASSERT_TRUE(dt.ParseDateTime(u"2003-07-15"));
        ExpectFields(dt, {2003, 7, 15, 0, 0, 0});
        ASSERT_TRUE(dt.ParseDateTime(u"2003-07-15T09:30:05"));
        ExpectFields(dt, {2003, 7, 15, 9, 30, 5});
        ASSERT_TRUE(dt.ParseDateTime(u"2003-07-15 09:30:05"));
        ExpectFields(dt, {2003, 7, 15, 9, 30, 5});
        ASSERT_TRUE(dt.ParseDateTime(u"2003-07-15T09:30:05", VAR_DATEVALUEONLY));
        // VAR_DATEVALUEONLY drops the time, leaving exactly 37817.0, the same day as in the first
        // test.
        EXPECT_EQ(dt.m_dt, 37817.0);
        ASSERT_TRUE(dt.ParseDateTime(u"2003-07-15T09:30:05", VAR_TIMEVALUEONLY));
        // VAR_TIMEVALUEONLY keeps only the time, placed on day 0.
        ExpectFields(dt, {1899, 12, 30, 9, 30, 5});
        // ISO text is still validated: 2003 has no 29 Feb.
        EXPECT_FALSE(dt.ParseDateTime(u"2003-02-29"));
    }
}

// Null sorts before everything, invalid and NaN included, and two nulls are equal whatever their
// m_dt. Invalid dates are ordered by their stored value like valid ones, so status alone makes no
// difference (later equals invalidSame). NaN sorts after every number and equals itself, which
// gives a total order that a raw < on doubles does not.
TEST(Dates, CompareDatesPutsNullFirstAndOrdersByStoredValue) {
    const COleDateTime null = COleDateTime::Null();
    COleDateTime nullOther = COleDateTime::Null();
    nullOther.m_dt = 5.0;  // a null read from a file keeps its value; it is still just null
    const COleDateTime jan1900(1900, 1, 1, 0, 0, 0);
    const COleDateTime later(2003, 7, 15, 0, 0, 0);
    COleDateTime invalidEarly(-10.0);
    invalidEarly.SetStatus(COleDateTime::invalid);
    COleDateTime invalidSame = later;
    invalidSame.SetStatus(COleDateTime::invalid);
    COleDateTime nan(std::numeric_limits<double>::quiet_NaN());
    nan.SetStatus(COleDateTime::invalid);
    struct Case {
        COleDateTime a, b;
        int expected;
    } cases[] = {
        {null, nullOther, 0},
        {null, jan1900, -1},
        {jan1900, null, 1},
        {null, invalidEarly, -1},
        {jan1900, jan1900, 0},
        {jan1900, later, -1},
        {later, jan1900, 1},
        {COleDateTime(-1.25), COleDateTime(-1.5), -1},  // 29 Dec 1899 06:00 before 12:00
        {invalidEarly, jan1900, -1},
        {later, invalidSame, 0},
        {nan, later, 1},
        {later, nan, -1},
        {nan, nan, 0},
        {null, nan, -1},
    };
    // The trace shows the index of the failing row.
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(CompareDates(c.a, c.b), c.expected);
    }
}

// In POSIX TZ the sign is reversed, so "<+05>-5" is 5 hours east of UTC and 03:30 local becomes
// 22:30 UTC on the previous day.
TEST(Dates, LocalAndUtcUseTheOffsetInForceNow) {
    {
        TimeZone tz("<+05>-5");
        COleDateTime local(2003, 7, 15, 3, 30, 0);
        COleDateTime utc = local.LocalToUtc();
        ExpectFields(utc, {2003, 7, 14, 22, 30, 0});
        EXPECT_EQ(utc.UtcToLocal(), local);
        const double diff =
            (COleDateTime::GetCurrentTime() - COleDateTime::GetCurrentTimeUtc()).GetTotalSeconds();
        // The 2 s tolerance covers the clock moving on between the two calls.
        EXPECT_NEAR(diff, 5 * 3600, 2);
        EXPECT_EQ(COleDateTime::Null().LocalToUtc().GetStatus(), COleDateTime::null);
        // 100-01-01 01:00 minus 5 hours falls before year 100, so the result is invalid.
        EXPECT_EQ(COleDateTime(100, 1, 1, 1, 0, 0).LocalToUtc().GetStatus(), COleDateTime::invalid);
    }
    {
        // Winter and summer dates move by the same amount, whatever the season is today.
        TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
        const COleDateTime winter(2003, 1, 15, 12, 0, 0), summer(2003, 7, 15, 12, 0, 0);
        const double w = (winter - winter.LocalToUtc()).GetTotalSeconds();
        const double s = (summer - summer.LocalToUtc()).GetTotalSeconds();
        EXPECT_NEAR(w, s, 0.5);
        EXPECT_TRUE(std::fabs(w - 3600) < 0.5 || std::fabs(w - 7200) < 0.5) << w;
    }
}

// The writer's fast forms are what Format gives for the same formats.
TEST(Dates, IsoFormsAreFormatsOwnText) {
    // Among the edges, 45000.999994 is 86399.48 s into the day and rounds to 23:59:59, and the
    // last date is one second after the epoch.
    const COleDateTime dates[] = {
        COleDateTime(1000, 1, 1, 0, 0, 0),  COleDateTime(9999, 12, 31, 23, 59, 59), COleDateTime(2026, 3, 29, 1, 59, 59),
        COleDateTime(2003, 7, 5, 9, 3, 7),  COleDateTime(-1.25),                    COleDateTime(45000.999994),
        COleDateTime(1899, 12, 30, 0, 0, 1),
    };
    for (const COleDateTime& date : dates) {
        SCOPED_TRACE(date.m_dt);
        for (bool withTime : {false, true}) {
            // The "x" prefix checks that AppendIso appends to the text and does not replace it.
            std::string text = "x";
            ASSERT_TRUE(date.AppendIso(text, withTime));
            EXPECT_EQ(Utf8ToW(text), u"x" + date.Format(withTime ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d"));
        }
    }
    // Years below 1000 (strftime writes them short), null and invalid dates are left to Format.
    COleDateTime invalid(2003, 2, 30, 0, 0, 0);
    // Each of these returns false and appends nothing.
    for (const COleDateTime& date : {COleDateTime(999, 12, 31, 0, 0, 0), COleDateTime(100, 1, 1, 0, 0, 0),
                                     COleDateTime::Null(), invalid}) {
        std::string text;
        EXPECT_FALSE(date.AppendIso(text, true));
        EXPECT_TRUE(text.empty());
    }
}

// The writer's shifted stamp is the shifted date's own form, over the whole range, both encodings
// of the days before 1899-12-30, and the edges where the shift leaves the range or the four-digit
// years (those are left to the slow path, appending nothing).
TEST(Dates, AShiftedStampIsTheShiftedDatesIsoForm) {
    // Each date must give the same success flag and the same text from AppendIsoShifted as from
    // the slow path, which moves the date with LocalToUtc given -shift and then appends its ISO
    // form.
    std::vector<COleDateTime> dates = {
        COleDateTime(1000, 1, 1, 0, 0, 0),   COleDateTime(1000, 1, 1, 2, 59, 59), COleDateTime(9999, 12, 31, 23, 59, 59),
        COleDateTime(9999, 12, 31, 20, 0, 0), COleDateTime(100, 1, 1, 0, 0, 0),  COleDateTime(1899, 12, 30, 0, 0, 0),
        COleDateTime(1899, 12, 29, 23, 59, 59), COleDateTime(-1.25),              COleDateTime(-0.999994),
        COleDateTime(45000.999994),          COleDateTime(2024, 2, 29, 22, 30, 0), COleDateTime::Null(),
        COleDateTime(2003, 2, 30, 0, 0, 0)};
    // Seconds spread over the years 100..9999, in both directions from the epoch of the encoding.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i) {
        // The unsigned multiply-and-add wraps modulo 2^64, so the sequence is fixed and each run
        // tests the same dates.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits over 2^53 give a fraction in [0, 1). It is scaled from -657434
        // (100-01-01) to 2958465 (9999-12-31) on the straight timeline.
        const double days = -657434.0 + double(seed >> 11) / double(1ull << 53) * (2958465.0 + 657434.0);
        // Rounding to whole seconds and then DateFromDouble gives the stored encoding, so dates
        // before the epoch get their negative form.
        dates.push_back(COleDateTime(COleDateTime::DateFromDouble(std::round(days * 86400.0) / 86400.0)));
    }
    // Shifts of ±3 h, -14 h, +13 h and ±1 s push the edge dates across midnight, out of the years
    // 100..9999, or below the four-digit years.
    for (const long shift : {0L, 10800L, -10800L, -50400L, 46800L, 1L, -1L}) {
        for (const COleDateTime& date : dates) {
            std::string fast = "x", slow = "x";
            const bool made = date.AppendIsoShifted(fast, shift);
            const bool madeSlowly = date.LocalToUtc(-shift).AppendIso(slow, true);
            ASSERT_EQ(made, madeSlowly) << date.m_dt << " shifted " << shift;
            ASSERT_EQ(fast, slow) << date.m_dt << " shifted " << shift;
        }
    }
}

// The conversion keeps no offset of a zone that has been changed since, even within one second,
// and even where the zones' names and standard offsets are the same.
TEST(Dates, TheOffsetFollowsEachChangeOfZone) {
    // Two zones share a name but not an offset, and the two CET zones share a standard offset but
    // not their rules. The second round repeats each change, so an offset kept from a zone seen
    // earlier would also show.
    const char* zones[] = {
        "<+05>-5",
        "<+05>-6",
        "CET-1CEST,M3.5.0,M10.5.0/3",
        "CET-1CEST,J1/0,J365/25",  // summer time all year
        "UTC0",
        "<-03>3",
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* zone : zones) {
            SCOPED_TRACE(zone);
            TimeZone tz(zone);
            // The expected offset is the C library's tm_gmtoff for the current moment, in seconds
            // east of UTC.
            const time_t now = time(nullptr);
            struct tm local {};
            localtime_r(&now, &local);
            const COleDateTime date(2003, 7, 15, 12, 0, 0);
            // Both directions must use the current offset, even for a July date in a zone whose
            // summer rules differ from today's.
            EXPECT_NEAR((date - date.LocalToUtc()).GetTotalSeconds(), double(local.tm_gmtoff), 0.5);
            EXPECT_NEAR((date.UtcToLocal() - date).GetTotalSeconds(), double(local.tm_gmtoff), 0.5);
        }
    }
}

// A hold keeps the first offset taken in it, not one cached before it, until the last hold ends.
TEST(Dates, AHoldKeepsTheFirstOffsetTakenInIt) {
    TimeZone east("<+05>-5");
    // UtcOffsetNow gives seconds east of UTC: +05 is 18000.
    EXPECT_EQ(COleDateTime::UtcOffsetNow(), 5 * 3600);
    const COleDateTime date(2003, 7, 15, 12, 0, 0);
    {
        // The hold starts while the east zone is in force but before any offset is taken in it, so
        // the first value taken is the western -3 h on the next lines.
        CUtcOffsetHold hold;
        TimeZone west("<-03>3");
        EXPECT_EQ(COleDateTime::UtcOffsetNow(), -3 * 3600);
        {
            TimeZone north("UTC0");
            // The inner hold starts after the switch to UTC0, but the outer hold is still active,
            // so -3 h stays in force for both conversions.
            CUtcOffsetHold inner;
            EXPECT_EQ(COleDateTime::UtcOffsetNow(), -3 * 3600);
            EXPECT_NEAR((date.UtcToLocal() - date).GetTotalSeconds(), -3 * 3600.0, 0.5);
            EXPECT_NEAR((date - date.LocalToUtc()).GetTotalSeconds(), -3 * 3600.0, 0.5);
        }
        EXPECT_EQ(COleDateTime::UtcOffsetNow(), -3 * 3600);
    }
    // west was declared inside the block, so TZ is already back to east when the outer hold ends,
    // and the offset is read again as +5 h.
    EXPECT_EQ(COleDateTime::UtcOffsetNow(), 5 * 3600);
    TimeZone north("UTC0");
    // With no hold active, the change to UTC0 shows at once.
    EXPECT_EQ(COleDateTime::UtcOffsetNow(), 0);
}

// The ISO forms are read without the locale's parser; with a blank in front the same text goes the
// general way, and both must give the same date.
TEST(Dates, IsoFormsParseAsTheGeneralParserReadsThem) {
    // The list mixes valid forms with invalid ones (year 0099, 24:00, minute and second 60, months
    // 13 and 00, all zeros), so the two paths must also agree on failures, statuses and the stored
    // value.
    const char16_t* texts[] = {
        u"2003-07-15",          u"2003-07-15T09:30:05", u"2003-07-15 09:30:05", u"2004-02-29",
        u"2003-02-29",          u"0099-01-01",          u"0100-01-01T00:00:00", u"9999-12-31T23:59:59",
        u"2003-07-15T24:00:00", u"2003-07-15T23:60:00", u"2003-07-15T23:59:60", u"2003-13-01",
        u"2003-00-10",          u"1899-12-29T06:00:00", u"0000-00-00T00:00:00",
    };
    for (const char* name : {"C", "de_DE.UTF-8"}) {
        TimeLocale locale(name);
        for (const char16_t* text : texts) {
            for (uint32_t flags : {0u, VAR_DATEVALUEONLY, VAR_TIMEVALUEONLY}) {
                SCOPED_TRACE(std::string(name) + " " + WToUtf8(text) + " " + std::to_string(flags));
                COleDateTime fast(2000, 1, 1, 0, 0, 0), general(2000, 1, 1, 0, 0, 0);
                // The leading blank keeps the text off the ISO fast path, while the flags are the
                // same for both calls.
                EXPECT_EQ(fast.ParseDateTime(text, flags), general.ParseDateTime(u" " + WString(text), flags));
                EXPECT_EQ(fast.GetStatus(), general.GetStatus());
                EXPECT_EQ(fast.m_dt, general.m_dt);
            }
        }
    }
}

// The exchange file's stamps are read and moved to local time in one step: the same value as the
// general parser followed by UtcToLocal, and no value at all where either would fail.
TEST(Dates, IsoStampsReadAndMovedAsParseThenShift) {
    // ParseIsoDateTime must succeed exactly when the text has 10 or 19 characters with '-' at
    // index 4, the general parse is valid, and UtcToLocal with the same shift stays valid.
    // Otherwise it must leave the date untouched.
    const char16_t* texts[] = {
        u"2003-07-15T09:30:05", u"2003-07-15 09:30:05", u"2003-07-15",          u"1899-12-29T06:00:00",
        u"1850-06-01T00:00:00", u"0100-01-01T00:00:30", u"9999-12-31T23:59:59", u"2003-02-29T10:00:00",
        u"2003-07-15T24:00:00", u"15/07/2003 09:30:05", u"2003-07-15T09:30",    u"",
    };
    for (const char16_t* text : texts) {
        for (long shift : {0L, 3600L, -3600L, 19800L, -43200L}) {
            SCOPED_TRACE(WToUtf8(text) + " " + std::to_string(shift));
            COleDateTime general;
            const bool parsed = general.ParseDateTime(text) && general.GetStatus() == COleDateTime::valid;
            // UtcToLocal also runs after a failed parse, but its status counts only when parsed is
            // true.
            const COleDateTime moved = general.UtcToLocal(shift);
            const size_t size = WStringView(text).size();
            // The && stops before text[4] for shorter strings such as "". "2003-07-15T09:30" has
            // 16 characters and "15/07/2003 09:30:05" has '7' at index 4, so both must be refused.
            const bool isoForm = (size == 10 || size == 19) && text[4] == u'-';
            const bool expected = isoForm && parsed && moved.GetStatus() == COleDateTime::valid;
            // Starts from a known valid date, so a refusal is seen to leave both m_dt and the
            // status as they were.
            COleDateTime fast(2000, 1, 1, 0, 0, 0);
            const COleDateTime before = fast;
            ASSERT_EQ(fast.ParseIsoDateTime(text, shift), expected);
            if (expected) {
                EXPECT_EQ(fast.GetStatus(), COleDateTime::valid);
                EXPECT_EQ(fast.m_dt, moved.m_dt);
            } else {
                EXPECT_EQ(fast.m_dt, before.m_dt);
                EXPECT_EQ(fast.GetStatus(), before.GetStatus());
            }
        }
    }
}
