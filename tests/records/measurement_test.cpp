#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>

#include "records/app_services.h"

namespace {

struct MeasurementCase {
    const char* stored;
    int32_t pounds;
    int decimals;
    const char* shown;
};

void PrintTo(const MeasurementCase& c, std::ostream* os) {
    *os << '"' << c.stored << "\" pounds " << c.pounds << " decimals " << c.decimals;
}

class MeasurementTest : public ::testing::TestWithParam<MeasurementCase> {};

TEST_P(MeasurementTest, ShowsStoredFigure) {
    const MeasurementCase& c = GetParam();
    CSheepAppServices& app = CSheepAppServices::Get();
    const int saved = app.GetDecimalPlaces();
    app.SetDecimalPlaces(c.decimals);
    EXPECT_EQ(WToUtf8(app.FormatMeasurement(&c.pounds, W(c.stored))), c.shown);
    app.SetDecimalPlaces(saved);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeasurementTest,
    ::testing::Values(MeasurementCase{"", 1, 2, ""},         // empty stays empty
                      MeasurementCase{"10", 1, 2, "4.72"},   // divided by 2.12 in single precision
                      MeasurementCase{"10", 0, 2, "10.00"},  // kg: unchanged
                      MeasurementCase{"abc", 1, 2, "0.00"},  // not a number reads as 0
                      MeasurementCase{"21.2", 1, 0, "10"},   // decimal places from the application
                      MeasurementCase{"21.2", 1, 3, "10.000"},
                      MeasurementCase{"21,2", 1, 3, "10.000"},   // a comma from a Windows locale
                      MeasurementCase{" 35.5kg", 0, 1, "35.5"},  // leading blanks, trailing text
                      MeasurementCase{"-4.24", 1, 2, "-2.00"},
                      MeasurementCase{"0.1", 0, 10, "0.1000000015"}),  // the single-precision figure shows
    [](const ::testing::TestParamInfo<MeasurementCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(MeasurementShort, MultipliesEnteredFigureBackInPlainDecimal) {
    const int32_t pounds = 1, kilos = 0;
    EXPECT_EQ(FormatMeasurementShort(&pounds, u""), u"");
    EXPECT_EQ(FormatMeasurementShort(&pounds, u"4.72"), u"10.0064");
    EXPECT_EQ(FormatMeasurementShort(&kilos, u"4.72"), u"4.72");
    EXPECT_EQ(FormatMeasurementShort(&pounds, u"1000"), u"2120");
    EXPECT_EQ(FormatMeasurementShort(&kilos, u"123456"), u"123456");  // never an exponent
    EXPECT_EQ(FormatMeasurementShort(&pounds, u"152"), u"322.24");
    EXPECT_EQ(FormatMeasurementShort(&kilos, u"0.001"), u"0.001");
    EXPECT_EQ(FormatMeasurementShort(&kilos, u"x"), u"0");
}

TEST(MeasurementShort, StoredTextIsPlainDecimal) {
    const struct {
        double figure;
        const char* text;
    } cases[] = {{0, "0"},           {-0.0, "0"},          {322.24000000000001, "322.24"}, {314.608, "314.608"},
                 {71.698113207547, "71.6981132"}, {1e20, "100000000000000000000"}, {0.044944, "0.044944"},
                 {12345678.9, "12345678.9"}};
    for (const auto& c : cases) EXPECT_EQ(WToUtf8(StoredWeightText(c.figure)), c.text) << c.figure;
}

TEST(MeasurementShort, InvertsTheShownFigure) {
    const int32_t pounds = 1;
    CSheepAppServices& app = CSheepAppServices::Get();
    for (const char16_t* stored : {u"10.6", u"21.2", u"4.24"}) {
        const WString shown = app.FormatMeasurement(&pounds, stored);
        EXPECT_EQ(ScanMeasurement(FormatMeasurementShort(&pounds, shown)), ScanMeasurement(stored))
            << WToUtf8(stored);
    }
}

// One weight typed in lb or in kg stores the same figure under the user's unit, by the one factor
// of every page; the stored figure under the user's own unit keeps the rule above.
TEST(WeightInEitherUnit, StoresTheSameFigure) {
    const struct {
        int32_t user;
        int32_t typedPounds;
        const char16_t* typed;
        const char16_t* stored;
    } cases[] = {
        {1, 1, u"9.54", u"20.2248"},  // lb as the user: the rule of the user's unit alone
        {1, 0, u"4.5", u"20.2248"},   // 4.5 kg = 9.54 lb
        {0, 0, u"4.5", u"4.5"},
        {0, 1, u"9.54", u"4.5"},
        {1, 1, u"152", u"322.24"},
        {1, 0, u"70", u"314.608"},
        {1, 0, u"", u""},  // nothing typed, nothing stored
        {0, 1, u"", u""},
        {1, 0, u"x", u"0"},  // not a number: as the rule reads it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WToUtf8(c.typed) + (c.typedPounds ? " lb" : " kg") + (c.user ? " user lb" : " user kg"));
        EXPECT_EQ(StoredWeightFromEntry(c.user, c.typedPounds, c.typed), c.stored);
    }
    EXPECT_EQ(ShownWeightInUnit(1, 0, u""), u"");
}

// Every figure the pages take (two decimals shown), typed in either unit under either user unit,
// shows again as typed in the unit it was typed in, and the same weight in the other unit.
TEST(WeightInEitherUnit, ATypedWeightComesBackAsTyped) {
    CSheepAppServices& app = CSheepAppServices::Get();
    const int saved = app.GetDecimalPlaces();
    app.SetDecimalPlaces(2);
    int checked = 0;
    for (int hundredths = 0; hundredths <= 150000; hundredths += (hundredths < 2000 ? 1 : 37)) {
        const WString typed = FormatW("%d.%02d", hundredths / 100, hundredths % 100);
        for (int32_t user : {0, 1})
            for (int32_t unit : {0, 1}) {
                const WString stored = StoredWeightFromEntry(user, unit, typed);
                ASSERT_EQ(stored.find_first_of(u"eE,"), WString::npos) << WToUtf8(stored);
                ASSERT_EQ(ShownWeightInUnit(user, unit, stored), typed)
                    << WToUtf8(typed) << (unit ? " lb" : " kg") << (user ? " user lb" : " user kg")
                    << " stored " << WToUtf8(stored);
                ++checked;
            }
    }
    EXPECT_GT(checked, 0);
    // The figures the audit found changed.
    EXPECT_EQ(app.FormatMeasurement(std::array<int32_t, 1>{1}.data(), StoredWeightFromEntry(1, 1, u"150.5")),
              u"150.50");
    EXPECT_EQ(ShownWeightInUnit(1, 0, StoredWeightFromEntry(1, 0, u"42.5")), u"42.50");
    EXPECT_EQ(ShownWeightInUnit(1, 1, StoredWeightFromEntry(1, 0, u"42.5")), u"90.10");  // one factor
    app.SetDecimalPlaces(saved);
}

// Where the locale writes a decimal comma, a figure typed without a leading digit is converted from
// the other unit as the same figure with one.
TEST(WeightInEitherUnit, ADecimalCommaLocaleConvertsEveryFormOfAFigure) {
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    for (const char16_t* typed : {u".5", u",5", u"0,5", u"0.5"}) {
        EXPECT_EQ(StoredWeightFromEntry(1, 0, typed), u"2.2472") << WToUtf8(typed);
        EXPECT_EQ(StoredWeightFromEntry(0, 1, typed), u"0.235849057") << WToUtf8(typed);
    }
    std::setlocale(LC_NUMERIC, old.c_str());
}

// Files written before keep reading as they did.
TEST(WeightInEitherUnit, OlderStoredTextsReadAsBefore) {
    CSheepAppServices& app = CSheepAppServices::Get();
    const int32_t pounds = 1;
    EXPECT_EQ(app.FormatMeasurement(&pounds, u"322.2"), u"151.98");
    EXPECT_EQ(app.FormatMeasurement(&pounds, u"1.235e+05"), u"58254.72");
    EXPECT_EQ(app.FormatMeasurement(&pounds, u"21,2"), u"10.00");
}

TEST(WeightInEitherUnit, TheTypedFigureIsReExpressed) {
    EXPECT_EQ(ConvertTypedWeight(false, u"9.54"), u"4.50");
    EXPECT_EQ(ConvertTypedWeight(true, u"4.5"), u"9.54");
    EXPECT_EQ(ConvertTypedWeight(false, u""), u"");           // no "0.00" in an empty edit
    EXPECT_EQ(ConvertTypedWeight(true, u"heavy"), u"heavy");  // left for the check to name
}

TEST(ImageSearchPath, ReplacedListIsKept) {
    CSheepAppServices& app = CSheepAppServices::Get();
    app.SetImageSearchPath({u"/a", u"/b"});
    EXPECT_EQ(app.GetImageSearchPath(), (std::vector<WString>{u"/a", u"/b"}));
}

}  // namespace
