/*
 * Converts weight text between the forms it is typed, stored and shown in, and keeps the
 * application-wide decimal places and image folder list behind one mutex. A typed weight is
 * checked by PlainWeight, re-expressed in the user's unit with the one factor and written by
 * StoredWeightText. A stored text is read back by ScanMeasurement and printed by FormatMeasurement
 * with the current decimal places. The services object is built on the first Get, which reads the
 * decimal-places setting; the image folders are built on the first GetImageSearchPath unless
 * SetImageSearchPath came first.
 */
#include "records/app_services.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/settings.h"

namespace {

const char16_t kSettingsKey[] = u"Settings";

// The number of decimals a format can take without running into the double's noise.
constexpr int kMaxDecimalPlaces = 15;

// A setting outside 0 to 15 never reaches the printf format: -3 prints as "%.0f" and 40 as
// "%.15f".
int ClampDecimals(int places) {
    if (places < 0) return 0;
    if (places > kMaxDecimalPlaces) return kMaxDecimalPlaces;
    return places;
}

}  // namespace

// Leading blanks (space, tab to carriage return) are skipped, a '-' goes into s, and the digits
// are copied with the first '.' or ',' as '.'. The parse starts after the sign, which is applied
// at the end. Example: " -3,5e2 kg" builds "-3.5e2" and gives -350; "12.5.3" stops at the second
// point and gives 12.5; "4e" drops the bare 'e' and gives 4; ".5" gives 0.5.
float ScanMeasurement(WStringView text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    std::string s;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') s += '-';
        ++i;
    }
    // 1 when a '-' was kept, 0 otherwise; the parse begins at this offset.
    const size_t start = s.size();
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            s += static_cast<char>(c);
            digits = true;
        } else if ((c == u'.' || c == u',') && !point) {
            s += '.';
            point = true;
        } else {
            break;
        }
    }
    // "abc", "-" and "." end here with 0, before any parse.
    if (!digits) return 0.0f;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) e += static_cast<char>(text[j++]);
        bool expDigits = false;
        for (; j < text.size() && text[j] >= u'0' && text[j] <= u'9'; ++j) {
            e += static_cast<char>(text[j]);
            expDigits = true;
        }
        if (expDigits) s += e;
    }
    float value = 0.0f;
    const char* first = s.data() + start;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    // So "1e60" reads as an infinite value through strtof, which IsStorableWeight then refuses.
    if (ec == std::errc::result_out_of_range) {
        // The C library gives +-HUGE_VALF or 0 here; from_chars leaves the value alone.
        value = std::strtof(first, nullptr);
    }
    (void)ptr;
    // Applying the sign here keeps "-0" as negative zero.
    return start == 1 ? -value : value;
}

// Uses the number grammar of ScanMeasurement, but with no '-', and the whole trimmed text must be
// the number. "4,5" and "+1e3" pass; "-4.5" fails at its first character; "12 kg" stops at the
// blank; "1e50" has the right shape but reads as infinity in single precision.
bool IsStorableWeight(WStringView stored) {
    const WString text = Trim(stored);
    size_t i = 0;
    if (i < text.size() && text[i] == u'+') ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if ((c == u'.' || c == u',') && !point)
            point = true;
        else
            break;
    }
    if (!digits) return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
        const size_t first = j;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
        // Unlike ScanMeasurement, which drops a bare 'e', "3e" or "3e+" refuses the whole text.
        if (j == first) return false;
        i = j;
    }
    // Every reader takes the figure in single precision.
    return i == text.size() && std::isfinite(ScanMeasurement(text));
}

std::string WeightRefusal(WStringView text) {
    return "the weight '" + WToUtf8(WString(text)) + "' is not a number of 0 or more";
}

// A function-local static: built once, on the first call from any thread, and kept to program end.
CSheepAppServices& CSheepAppServices::Get() {
    static CSheepAppServices app;
    return app;
}

// The setting is read as a signed 32-bit number, so a stored value with its top bit set becomes
// negative; ClampDecimals turns that into 0 places when formatting.
CSheepAppServices::CSheepAppServices() {
    m_nDecimalPlaces = static_cast<int>(static_cast<int32_t>(
        CRegistrySettings::GetDWord(HKEY_CURRENT_USER, kSettingsKey, u"Decimal Places", 2)));
}

int CSheepAppServices::GetDecimalPlaces() const {
    std::lock_guard lock(m_mutex);
    return m_nDecimalPlaces;
}

// Stored as given, with no range check: the clamp is applied where the places are used.
void CSheepAppServices::SetDecimalPlaces(int places) {
    std::lock_guard lock(m_mutex);
    m_nDecimalPlaces = places;
}

// Empty stays empty rather than "0.00". With a null or zero flag the figure is printed as read;
// otherwise it is divided in single precision. Example: stored "21.2", flag 1, two places gives
// "10.00".
WString CSheepAppServices::FormatMeasurement(const int32_t* unitFlag, WStringView stored) const {
    if (stored.empty()) return WString();
    const float value = ScanMeasurement(stored);
    const float shown = (unitFlag && *unitFlag != 0) ? value / float(kPoundsPerKilogram) : value / 1.0f;
    const std::string format = "%." + std::to_string(ClampDecimals(GetDecimalPlaces())) + "f";
    return DoubleToW(static_cast<double>(shown), format.c_str());
}

// Text that ReadTypedWeight refuses still yields its leading number through ScanMeasurement, so "5
// kg" gives 5, "-4" gives -4 and "abc" gives 0. Typed "10" with a nonzero flag becomes 21.2,
// stored as "21.2".
WString FormatMeasurementShort(const int32_t* unitFlag, WStringView entered) {
    if (entered.empty()) return WString();
    double value = 0;
    if (!ReadTypedWeight(entered, value)) value = ScanMeasurement(entered);
    return StoredWeightText((unitFlag && *unitFlag != 0) ? value * kPoundsPerKilogram : value);
}

// Decimals are chosen so the figure keeps nine significant digits. 21.2 has magnitude 1, so 7
// decimals print "21.2000000", trimmed to "21.2"; 0.001 gets 11 decimals; 1e12 gets 0 and prints
// all its digits. Infinity or NaN becomes "0".
WString StoredWeightText(double figure) {
    if (!std::isfinite(figure)) figure = 0;
    // Nine significant figures: the exact product of any typed figure of up to two decimals and the
    // factor, and more than a single-precision reader takes in. Fixed notation, whatever the size.
    constexpr int kSignificant = 9;
    const int magnitude = figure == 0 ? 0 : int(std::floor(std::log10(std::fabs(figure))));
    const int decimals = std::clamp(kSignificant - 1 - magnitude, 0, kMaxDecimalPlaces);
    std::string text = WToUtf8(DoubleToW(figure, ("%." + std::to_string(decimals) + "f").c_str()));
    // Zeros are trimmed only after a point, so "100" keeps them.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // -0.0 prints "-0.00000000", which is trimmed to "-0." and then "-0", and is written as "0".
    if (text == "-0") text = "0";
    return Utf8ToW(text);
}

// Any other text, "kg" or "KG" for instance, means kilograms.
bool IsUserUnitPounds() {
    return EqualsNoCase(CRegistrySettings::GetString(HKEY_CURRENT_USER, kSettingsKey, u"Unit", u"lb"), u"lb");
}

// Stored "21.2" for a pounds user shows "10.00 lb" with two places; an empty stored text gives
// empty, with no unit.
WString ShownWeightWithUnit(WStringView stored) {
    const int32_t pounds = IsUserUnitPounds() ? 1 : 0;
    const WString shown = CSheepAppServices::Get().FormatMeasurement(&pounds, stored);
    return shown.empty() ? shown : shown + (pounds ? u" lb" : u" kg");
}

namespace {

// 10 kg gives 21.2 lb, and 21.2 lb gives 10 kg.
double InUnit(bool toPounds, double figure) {
    return toPounds ? figure * kPoundsPerKilogram : figure / kPoundsPerKilogram;
}

// Stored figures are single precision and a typed weight may be multiplied by up to 4.7 on its way
// there: anything larger would be stored as "inf".
constexpr double kLargestWeight = std::numeric_limits<float>::max() / 8;

// A typed weight in plain form (digits, at most one '.'), or nothing when the text is no weight or
// below zero. The decimal mark is the locale's or '.', which the program's own figures carry.
std::optional<std::string> PlainWeight(WStringView typed, double* value = nullptr) {
    const WString text = Trim(typed);
    // nl_langinfo gives the mark of the current numeric locale, "." in the C locale; a mark of
    // more than one byte is matched as a whole substring below.
    const char* radix = nl_langinfo(RADIXCHAR);
    const WString mark = radix && *radix ? Utf8ToW(radix) : WString(u".");
    std::string plain;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain += char(c);
            digits = true;
            ++i;
            continue;
        }
        // Only one point of either kind is taken: "1.2.3" is refused, as is "1.2,3" where ',' is
        // the mark.
        if (point) return std::nullopt;
        if (c == u'.')
            ++i;
        else if (WStringView(text).substr(i, mark.size()) == mark)
            i += mark.size();
        else
            return std::nullopt;
        // Whichever mark was typed, the plain form carries '.', and it never carries the sign.
        plain += '.';
        point = true;
    }
    // A lone sign or point has no digits and is refused.
    if (!digits) return std::nullopt;
    double figure = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), figure);
    // A digit string too long for a double, or any figure above kLargestWeight, is refused here.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(figure) ||
        std::fabs(figure) > kLargestWeight)
        return std::nullopt;
    // No animal weighs less than nothing.
    if (negative && figure != 0) return std::nullopt;
    // Set only on success, so a refused text leaves the caller's value as it was; "-0" passes as
    // 0.
    if (value) *value = figure;
    return plain;
}

}  // namespace

bool ReadTypedWeight(WStringView typed, double& value) {
    return PlainWeight(typed, &value).has_value();
}

// A refused text falls back to FormatMeasurementShort in the user's unit. Example for a pounds
// user: "10" typed in kg becomes 21.2 lb, then is stored as 21.2 × 2.12 = "44.944"; "10" typed in
// lb stores "21.2". For a kilogram user, "21.2" typed in lb stores "10".
WString StoredWeightFromEntry(int32_t userPounds, int32_t typedPounds, WStringView typed) {
    double figure = 0;
    if (!ReadTypedWeight(typed, figure)) return FormatMeasurementShort(&userPounds, typed);
    // The one conversion: from the unit typed into the user's, then the user's stored form.
    if ((userPounds != 0) != (typedPounds != 0)) figure = InUnit(userPounds != 0, figure);
    return StoredWeightText(userPounds != 0 ? figure * kPoundsPerKilogram : figure);
}

// The same unit, or an empty text, goes through FormatMeasurement. Otherwise the stored figure is
// brought into the user's unit in double precision and converted. Example: a pounds user's
// "44.944" shown in kg is 44.944 / 2.12 = 21.2 lb, then 10 kg, printed "10.00" with two places. No
// unit text is added.
WString ShownWeightInUnit(int32_t userPounds, int32_t shownPounds, WStringView stored) {
    if ((userPounds != 0) == (shownPounds != 0) || stored.empty())
        return CSheepAppServices::Get().FormatMeasurement(&userPounds, stored);
    // From the stored figure itself, never from a rounded figure shown in the user's unit.
    const double inUserUnit = double(ScanMeasurement(stored)) / (userPounds != 0 ? kPoundsPerKilogram : 1.0);
    const std::string format =
        "%." + std::to_string(ClampDecimals(CSheepAppServices::Get().GetDecimalPlaces())) + "f";
    return DoubleToW(InUnit(shownPounds != 0, inUserUnit), format.c_str());
}

// The plain form (sign dropped, locale mark turned to '.') is re-read in single precision and
// printed with two decimals whatever the setting: "10" to pounds gives "21.20". A refused text, a
// negative one included, comes back unchanged.
WString ConvertTypedWeight(bool toPounds, WStringView typed) {
    const std::optional<std::string> plain = PlainWeight(typed);
    if (!plain) return WString(typed);
    return DoubleToW(InUnit(toPounds, ScanMeasurement(Utf8ToW(*plain))), "%.2f");
}

// Built once under the lock; the returned reference is to the member that SetImageSearchPath later
// replaces.
const std::vector<WString>& CSheepAppServices::GetImageSearchPath() {
    std::lock_guard lock(m_mutex);
    if (!m_bImagePathBuilt) {
        // The setting lists folders separated by ';'; without it, the user's picture folder.
        const WString setting =
            CRegistrySettings::GetString(HKEY_CURRENT_USER, kSettingsKey, u"Image Search Path", u"");
        // "a; ;b" gives the folders "a" and "b": blank entries are dropped.
        for (WString& folder : Split(setting, u';')) {
            WString trimmed = Trim(folder);
            if (!trimmed.empty()) m_imageSearchPath.push_back(std::move(trimmed));
        }
        // Used only when the setting names no folder. The environment is read once, and when
        // neither variable is set the list stays empty but counts as built.
        if (m_imageSearchPath.empty()) {
            if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) {
                m_imageSearchPath.push_back(Utf8ToW(pictures));
            } else if (const char* home = std::getenv("HOME"); home && *home) {
                m_imageSearchPath.push_back(Utf8ToW(std::string(home) + "/Pictures"));
            }
        }
        m_bImagePathBuilt = true;
    }
    return m_imageSearchPath;
}

// Marks the list built, so neither the setting nor the environment is read afterwards, even for an
// empty list.
void CSheepAppServices::SetImageSearchPath(std::vector<WString> folders) {
    std::lock_guard lock(m_mutex);
    m_imageSearchPath = std::move(folders);
    m_bImagePathBuilt = true;
}
