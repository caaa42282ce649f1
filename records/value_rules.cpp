#include "records/value_rules.h"

#include <cmath>

#include "records/signet.h"

bool ParseWholeInRange(WStringView text, const CWholeRange& range, int64_t& value) {
    long long n = 0;
    if (!ParseInt(text, n) || !InRange(range, n)) return false;
    value = n;
    return true;
}

std::string WholeRangeRefusal(const CWholeRange& range, WStringView text) {
    return "the " + std::string(range.field) + " '" + WToUtf8(WString(text)) + "' is not a whole number from " +
           std::to_string(range.min) + " to " + std::to_string(range.max);
}

bool IsStorableTattoo(WStringView tattoo) {
    return !IsBlankText(tattoo);
}

bool IsStorableFigure(double value) {
    return IsNotEntered(value) || std::fabs(value) < kFigureLimit;
}

std::string FigureRefusal(const std::string& field, WStringView text) {
    return "the " + field + " '" + WToUtf8(WString(text)) + "' is not a number between -1000000000000000 and " +
           "1000000000000000";
}
