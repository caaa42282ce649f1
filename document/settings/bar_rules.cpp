/*
 * Window-free rules for the bars: the zoom box's text, the criteria date control and its year
 * editing and spinning, the filter prompt, report hints and years, and the standard toolbar
 * catalogue and layout. Every year change goes through ReplaceYear, which keeps month, day and
 * time and leaves the date alone when the result is not a valid date.
 */
#include "document/settings/bar_rules.h"

#include <cstdlib>
#include <string>

#include "document/core/command_ids.h"
#include "document/core/doc_commands.h"
#include "platform/strings.h"
#include "records/criteria.h"

namespace {

constexpr unsigned IDS_INCLUDED = 119;
constexpr unsigned IDS_EXCLUDED = 120;

// The criteria date with another year, month and day kept; false when there is no such date.
bool ReplaceYear(COleDateTime& date, long year) {
    // Years outside 100..9999 are refused; 29 February 2024 moved to 2023 is invalid, so the
    // function returns false and the date is unchanged.
    if (year < 100 || year > 9999) return false;
    COleDateTime changed;
    changed.SetDateTime(int(year), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                        date.GetSecond());
    if (changed.GetStatus() != COleDateTime::valid) return false;
    date = changed;
    return true;
}

}  // namespace

WString FormatZoomText(int percent) {
    // -1 gives an empty box; 150 gives "150%".
    return percent == -1 ? WString() : Utf8ToW(std::to_string(percent) + "%");
}

// An optional trailing "%" then digits only, in 1..399: "150%" gives 150, "400" gives -1, and ""
// or "%" gives 0 and so -1; stopping above 399 keeps value from overflowing.
int ParseZoomText(const WString& text) {
    WString digits = text;
    if (!digits.empty() && digits.back() == u'%') digits.pop_back();
    int value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
        if (value > 399) return -1;
    }
    return value >= 1 ? value : -1;
}

CDateControl GetDateControl(int kind) {
    if (kind == CRITERIA_ON_FARM) return CDateControl::Date;
    if (kind == CRITERIA_ALL) return CDateControl::None;
    return CDateControl::Year;
}

WString FormatCriteriaYear(const CCriteria& criteria) {
    return criteria.m_dtDate.Format("%Y");
}

CYearResult SetCriteriaYear(CCriteria& criteria, long year) {
    // Years below 100 are caught first so they get their own result instead of NoSuchDate.
    if (year < 100) return CYearResult::NoCentury;
    return ReplaceYear(criteria.m_dtDate, year) ? CYearResult::Changed : CYearResult::NoSuchDate;
}

int GetLastSpinYear() {
    return COleDateTime::GetCurrentTime().GetYear();
}

bool SpinCriteriaYear(CCriteria& criteria, int position, int delta) {
    const long year = long(position) + delta;
    // The target year must lie in kFirstSpinYear..the current year; position 2020 with delta -1
    // tries 2019.
    if (year < kFirstSpinYear || year > GetLastSpinYear()) return false;
    return ReplaceYear(criteria.m_dtDate, year);
}

WString GetNoSuchDateText(long year) {
    return Utf8ToW("There is no such date in the year " + std::to_string(year) + ".");
}

WString GetFilterPrompt(const CCriteria& criteria, int command) {
    static constexpr unsigned kClassNames[] = {133, 134, 171, 172, 173};
    if (command < ID_FILTER_RAMS || command > ID_FILTER_LAMBS) return {};
    // Copied because GetFilterSwitch takes a non-const criteria; the caller's criteria is not
    // changed.
    CCriteria copy = criteria;
    const bool included = *GetFilterSwitch(copy, command) != FALSE;
    // The class name is picked by the command's offset from ID_FILTER_RAMS.
    return FormatCvlString(IDS_FILTER_PROMPT, {LoadCvlString(kClassNames[command - ID_FILTER_RAMS]),
                                               LoadCvlString(included ? IDS_INCLUDED : IDS_EXCLUDED)});
}

uint32_t GetReportHint(int parts) {
    // Year-only parts give 1; any other value gives 3.
    return parts == REPORT_PART_YEAR ? 1u : 3u;
}

int GetLastReportYear(const std::vector<WString>& years) {
    if (years.empty()) return -1;
    // Only the last entry is parsed; text that does not start with a number gives 0.
    return int(std::strtol(WToUtf8(years.back()).c_str(), nullptr, 10));
}

const std::array<CBarButton, 12> kStandardCatalogue = {{
    {ID_FILE_NEW, true, 6},
    {ID_FILE_OPEN, true, 7},
    {ID_FILE_SAVE, true, 8},
    {ID_FILE_PRINT, true, 14},
    {ID_FILE_PRINT_PREVIEW, true, 9},
    {ID_EDIT_CUT, true, 0},
    {ID_EDIT_COPY, true, 1},
    {ID_EDIT_PASTE, true, 2},
    {ID_SHEEP_GOTO, false, 1},
    {ID_ZOOM_BOX, false, 1},
    {ID_CONTEXT_HELP, true, 11},
    {ID_SHEEP_ADD, false, 0},
}};

// The 16 entries list command ids in bar order, with -1 between the groups.
const std::array<int, 16> kStandardLayout = {ID_FILE_NEW,
                                             ID_FILE_OPEN,
                                             ID_FILE_SAVE,
                                             -1,
                                             ID_FILE_PRINT,
                                             ID_FILE_PRINT_PREVIEW,
                                             -1,
                                             ID_EDIT_CUT,
                                             ID_EDIT_COPY,
                                             ID_EDIT_PASTE,
                                             -1,
                                             ID_SHEEP_GOTO,
                                             -1,
                                             ID_ZOOM_BOX,
                                             -1,
                                             ID_CONTEXT_HELP};
