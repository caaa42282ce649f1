/*
 * Reads, shows and stores the optional Signet figures. ReadOptionalNumber does the parsing that
 * ReadOptionalDouble and DDX_OptionalDouble share. ReadOptionalDouble then applies the figure
 * limit, while the dialog exchange checks the two failures separately so that each gets its own
 * message. CSignetData holds one sex and year's averages, all starting as not entered, and writes
 * them to an archive in a fixed order.
 */
#include "records/signet.h"

#include <locale.h>

#include <bit>
#include <clocale>
#include <cstdlib>

#include "platform/host.h"
#include "records/value_rules.h"

IMPLEMENT_SERIAL(CSignetData, CCmdTarget, VERSIONABLE_SCHEMA | 1)

namespace {
constexpr unsigned IDS_ENTER_NUMBER_OR_BLANK = 156;
constexpr size_t kFieldChars = 31;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

double StrToDoubleC(const char* s, char** end) {
    // The C locale is made once, on the first call, and kept. With it, "1.5" reads as one and a
    // half even where the user's locale writes a decimal comma.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(s, end, c);
}

double NotEnteredDouble() {
    return std::bit_cast<double>(uint64_t{0xFFF8000000000000u});
}

namespace {

// ReadOptionalDouble without the figures' limit.
bool ReadOptionalNumber(WStringView text, double* value) {
    // The field's text ends at its first NUL, as a C string would.
    if (size_t nul = text.find(u'\0'); nul != WStringView::npos) text = text.substr(0, nul);
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) {
        *value = NotEnteredDouble();
        return true;
    }
    // Only a decimal number is taken ("nan", "inf" and hex are not figures a user types).
    auto decimalChar = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E';
    };
    std::string narrow;
    // Only the leading run of decimal characters is copied, so the cast to char never meets a
    // wider character. For "1.2.3" the run is all five characters, strtod takes "1.2", and the
    // check below refuses the second point.
    for (size_t j = i; j < text.size() && decimalChar(text[j]); ++j) narrow.push_back(static_cast<char>(text[j]));
    char* end = nullptr;
    const double v = StrToDoubleC(narrow.c_str(), &end);
    // strtod gives 0 both for a zero and for no number at all, so "abc" or "e5" reach here as 0
    // and are refused.
    if (v == 0.0 && text[i] != u'0') return false;
    const size_t taken = static_cast<size_t>(end - narrow.c_str());
    size_t k = i + taken;
    while (k < text.size() && IsBlank(text[k])) ++k;
    if (k != text.size()) return false;
    *value = StoredFigure(FigureOfDecimal(std::string_view(narrow).substr(0, taken), v));
    return true;
}

}  // namespace

bool ReadOptionalDouble(WStringView text, double* value) {
    double read = 0.0;
    if (!ReadOptionalNumber(text, &read) || !IsStorableFigure(read)) return false;
    *value = read;
    return true;
}

WString FormatOptionalDouble(double value) {
    if (IsNotEntered(value)) return WString();
    return DoubleToW(value, "%0.2f");
}

bool DDX_OptionalDouble(bool saveAndValidate, WString& text, double& value, std::string_view field) {
    if (!saveAndValidate) {
        text = FormatOptionalDouble(value);
        return true;
    }
    double read = 0.0;
    // Characters past the 31st are never looked at, so they neither refuse the text nor change the
    // number.
    const WStringView typed = WStringView(text).substr(0, kFieldChars);
    if (!ReadOptionalNumber(typed, &read)) {
        CvlMessageBox(IDS_ENTER_NUMBER_OR_BLANK, MB_OK);
        return false;
    }
    // A text like "1e23" is a number, so it passes the first check and is refused only here, with
    // the rule naming the field; a label "AWT:" is named as "AWT".
    if (!IsStorableFigure(read)) {
        if (field.ends_with(':')) field.remove_suffix(1);
        CvlMessageBoxText(RefusalMessage(FigureRefusal(std::string(field), Trim(typed))),
                          MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    value = read;
    return true;
}

// m_dtEdited copies m_dtCreated, which is declared before it and so is already set; both stamps
// hold the same moment.
CSignetData::CSignetData()
    : m_dblAWT(NotEnteredDouble()),
      m_dblEightWeekWeightEBV(NotEnteredDouble()),
      m_dblLitterEBV(NotEnteredDouble()),
      m_dblMatureEBV(NotEnteredDouble()),
      m_dblMaternalEBV(NotEnteredDouble()),
      m_dblMuscleDepthEBV(NotEnteredDouble()),
      m_dblScanWeightEBV(NotEnteredDouble()),
      m_dblFatDepthEBV(NotEnteredDouble()),
      m_dblLeanIndex(NotEnteredDouble()),
      m_dtCreated(COleDateTime::GetCurrentTime()),
      m_dtEdited(m_dtCreated) {
    EnableAutomation();
}

CSignetData::~CSignetData() = default;

void CSignetData::Serialize(CArchive& ar) {
    // The archive order is this array's, not the members' declared order. Storing and loading
    // share it, so reordering it would misread every file already written.
    double* const figures[] = {&m_dblLeanIndex,      &m_dblEightWeekWeightEBV, &m_dblFatDepthEBV,
                               &m_dblLitterEBV,      &m_dblMaternalEBV,        &m_dblMatureEBV,
                               &m_dblMuscleDepthEBV, &m_dblScanWeightEBV,      &m_dblAWT};
    if (ar.IsStoring()) {
        for (double* f : figures) ar << *f;
        ar << m_dtCreated << m_dtEdited;
    } else {
        for (double* f : figures) ar >> *f;
        ar >> m_dtCreated >> m_dtEdited;
    }
}
