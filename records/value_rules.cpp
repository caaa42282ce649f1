/*
 * Implements the field rules: whole numbers within a range, the Signet figure limit and the tattoo
 * checks, each paired with a refusal text that quotes the field and what was typed. RefusalMessage
 * turns any of those texts into a sentence. FigureOfDecimal relies on DecimalBelowLimit to judge,
 * from the digits alone, whether a number that strtod rounded onto the limit was really below it.
 */
#include "records/value_rules.h"

#include <algorithm>
#include <cmath>

#include "abi/breed_abi.h"
#include "records/event.h"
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
    // Only a lowercase ASCII first letter is raised. Every refusal in this file begins with "the"
    // or "an", so "the tattoo ..." becomes "The tattoo ...." with one closing full stop.
    if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = char16_t(text[0] - u'a' + u'A');
    return text + u".";
}

int32_t WrittenLitterSize(int32_t stored) {
    // With an int32_t input and a maximum of INT32_MAX, only negative sizes become 0.
    return InRange(kLitterSizeRange, stored) ? stored : 0;
}

std::string TattooFault(WStringView tattoo) {
    // Blanks alone first: a tattoo of tabs and line ends has no tattoo before it has control characters.
    if (IsBlankText(tattoo)) return kNoTattooRefusal;
    for (size_t i = 0; i < tattoo.size(); ++i) {
        const char16_t c = tattoo[i];
        // A line end would come back from the exchange file as another one, a NUL ends the name.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return kControlInTattooRefusal;
        // A high surrogate followed by a low one is a single character, and both are passed over.
        // A lone half of either kind is refused, so U+D83D U+DE00 is kept while U+DE00 alone is
        // not.
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < tattoo.size() && tattoo[i + 1] >= 0xDC00 && tattoo[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (high || low || c == 0xFFFE || c == 0xFFFF) return kNotCharacterInTattooRefusal;
    }
    return {};
}

bool IsStorableTattoo(WStringView tattoo) {
    return TattooFault(tattoo).empty();
}

bool BreedRefusesTattoo(IFlockDocument* doc, WStringView tattoo) {
    auto isValid = reinterpret_cast<PFN_CVLIsTattooValid>(GetScopedBreedProc(doc, "CVLIsTattooValid"));
    return isValid && !isValid(WString(tattoo).c_str());
}

std::string TattooRefusal(WStringView tattoo) {
    return "the tattoo '" + WToUtf8(WString(tattoo)) + "' is not in this breed's standard format";
}

std::string ParameterCountRefusal(size_t count) {
    return "an event holds at most " + std::to_string(kMaxEventParameters) + " parameters, not " +
           std::to_string(count);
}

namespace {

// Whether the decimal's value is below 10^15 in size, read from its digits: [sign] digits [. digits]
// [e [sign] digits]. False for any other text.
bool DecimalBelowLimit(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int64_t whole = 0, digits = 0, firstNonZero = -1;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (s[i] < '0' || s[i] > '9') break;
        // firstNonZero counts digits only, leaving points out, and whole counts the digits before
        // the point; for "0.05" they are 2 and 1.
        if (s[i] != '0' && firstNonZero < 0) firstNonZero = digits;
        if (!point) ++whole;
        ++digits;
    }
    if (digits == 0) return false;
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size()) return false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000);
        if (negative) exponent = -exponent;
    }
    if (i != s.size()) return false;
    // All zeros is a value of 0. Otherwise, "999999999999999.99" gives whole 15, firstNonZero 0
    // and exponent 0, so 15, which is below the limit; "0.5e16" gives 1 - 1 + 16 = 16, which is
    // above it.
    if (firstNonZero < 0) return true;
    // The value is 0.d... times ten to this power; 10^15 is 0.1 times 10^16.
    return whole - firstNonZero + exponent <= 15;
}

}  // namespace

double FigureOfDecimal(std::string_view decimal, double read) {
    // strtod passed over the white space before the number.
    while (!decimal.empty() && (decimal[0] == ' ' || (decimal[0] >= '\t' && decimal[0] <= '\r')))
        decimal.remove_prefix(1);
    // Near 10^15, doubles are 0.125 apart, so strtod reads 999999999999999.99 as exactly 10^15.
    // Its digits say it is below, so it becomes 999999999999999.875, the next double toward zero,
    // with its sign kept.
    if (std::fabs(read) == kFigureLimit && DecimalBelowLimit(decimal)) return std::nextafter(read, 0.0);
    return read;
}

bool IsStorableFigure(double value) {
    // Exactly 10^15 and the infinities fail the strict test, while NaN (not entered) passes.
    return IsNotEntered(value) || std::fabs(value) < kFigureLimit;
}

bool IsExchangedFigure(double value) {
    return IsStorableFigure(value) || std::isinf(value);
}

std::string FigureRefusal(const std::string& field, WStringView text) {
    return "the " + field + " '" + WToUtf8(WString(text)) + "' is not a number between -1000000000000000 and " +
           "1000000000000000";
}
