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

WString RefusalMessage(const std::string& refusal) {
    WString text = Utf8ToW(refusal);
    if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = char16_t(text[0] - u'a' + u'A');
    return text + u".";
}

int32_t WrittenLitterSize(int32_t stored) {
    return InRange(kLitterSizeRange, stored) ? stored : 0;
}

bool IsStorableTattoo(WStringView tattoo) {
    return !IsBlankText(tattoo);
}

bool IsStorableFigure(double value) {
    return IsNotEntered(value) || std::fabs(value) < kFigureLimit;
}

bool IsExchangedFigure(double value) {
    return IsStorableFigure(value) || std::isinf(value);
}

std::string FigureRefusal(const std::string& field, WStringView text) {
    return "the " + field + " '" + WToUtf8(WString(text)) + "' is not a number between -1000000000000000 and " +
           "1000000000000000";
}
