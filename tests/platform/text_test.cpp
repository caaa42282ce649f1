/*
 * Tests the text helpers: conversion between UTF-8, UTF-16 and Windows-1252, locale collation and
 * case-insensitive comparison, number parsing and formatting, and placeholder, split and trim
 * utilities. The collation test changes the process-wide LC_COLLATE and restores it before it
 * returns.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <vector>

TEST(Text, Utf8RoundTripKeepsAstralAndMarksBadBytes) {
    std::string s = "Ewe \xC3\xA9 \xF0\x9F\x90\x91";  // é and a sheep emoji
    WString w = Utf8ToW(s);
    // "Ewe " is 4 units, é is 1, the space is 1 and the astral emoji is a surrogate pair of 2, so
    // 8 in all.
    EXPECT_EQ(w.size(), 8u);
    EXPECT_EQ(WToUtf8(w), s);
    EXPECT_EQ(Utf8ToW("\xC3"), u"\uFFFD");
    // An overlong sequence yields one replacement character per byte, not one for the whole
    // sequence.
    EXPECT_EQ(Utf8ToW("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong NUL
    // A lone surrogate cannot be encoded, so it becomes the UTF-8 bytes of U+FFFD.
    EXPECT_EQ(WToUtf8(WString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// The user's collation for shown texts; the C locale keeps code point order.
TEST(Text, CollatedTextSortsAsTheLocaleReadsItWithoutRegardToCase) {
    // Kept so that the locale can be put back at the end of the test.
    const std::string saved = std::setlocale(LC_COLLATE, nullptr);
    ASSERT_NE(std::setlocale(LC_COLLATE, "en_GB.UTF-8"), nullptr) << "locales-all is not installed";
    std::vector<WString> names = {u"Zed",   u"\u00c9mile",       u"adam", u"Eve", u"\u00e9mile",
                                  u"EMILE", WString(u"a\0b", 3), u"a"};
    std::stable_sort(names.begin(), names.end(),
                     [](const WString& a, const WString& b) { return CompareCollated(a, b) < 0; });
    // Case is ignored, and the embedded NUL counts, so "a" < "a\0b" < "adam". Émile and émile
    // compare equal, so stable_sort keeps them in their input order.
    EXPECT_EQ(names, (std::vector<WString>{u"a", WString(u"a\0b", 3), u"adam", u"EMILE", u"\u00c9mile",
                                           u"\u00e9mile", u"Eve", u"Zed"}));
    EXPECT_EQ(CompareCollated(u"\u00c9mile", u"\u00e9MILE"), 0);
    for (const WString& a : names)
        for (const WString& b : names) {
            const int c = CollationKey(a).compare(CollationKey(b));
            // CompareCollated must give the sign of a comparison of the two collation keys, for
            // every pair.
            EXPECT_EQ(CompareCollated(a, b), (c > 0) - (c < 0));
        }
    std::setlocale(LC_COLLATE, "C");
    // In the C locale, É (U+00C9) sorts after 'Z' (0x5A) by code point.
    EXPECT_GT(CompareCollated(u"\u00c9mile", u"Zed"), 0);
    std::setlocale(LC_COLLATE, saved.c_str());
}

TEST(Text, CompareNoCaseIsSimpleUpperCaseOrder) {
    EXPECT_EQ(CompareNoCase(u"abc", u"ABC"), 0);
    EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
    EXPECT_GT(CompareNoCase(u"b", u"A"), 0);
    EXPECT_EQ(CompareNoCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
    // '_' (0x5F) sorts after upper-case letters once both sides are upper-cased
    EXPECT_LT(CompareNoCase(u"a", u"_"), 0);
    // Ordinal order compares raw code units, and 'A' (0x41) is less than 'a' (0x61).
    EXPECT_LT(CompareOrdinal(u"A", u"a"), 0);
}

TEST(Text, AnsiIsWindows1252WhateverTheLocale) {
    EXPECT_EQ(WToAnsi(u"\u20ac\u00e9"), std::string("\x80\xE9"));
    EXPECT_EQ(AnsiToW(std::string("\x80\xE9")), u"\u20ac\u00e9");
    // A character with no Windows-1252 byte becomes '?'.
    EXPECT_EQ(WToAnsi(u"\u4e2d"), "?");
}

TEST(Text, WellFormedUtf8AndWhatFitsWindows1252) {
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x90\x91", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC3", false},             // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},  // overlong
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xEB", false},              // Windows-1252
        {"\xC3\xAB\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_TRUE(FitsAnsi(u"Zo\u00EB \u20AC \u0178"));
    EXPECT_FALSE(FitsAnsi(u"\u03A9"));
    EXPECT_FALSE(FitsAnsi(u"\U0001F411"));
}

TEST(Text, NumbersUseAPointAndReadAComma) {
    double d = 0;
    EXPECT_TRUE(ParseDouble(u"21,2", d));
    EXPECT_DOUBLE_EQ(d, 21.2);
    EXPECT_TRUE(ParseDouble(u" 3.5 ", d));
    // Trailing text makes the parse fail, while surrounding spaces are allowed.
    EXPECT_FALSE(ParseDouble(u"3.5kg", d));
    EXPECT_FALSE(ParseDouble(u"", d));
    EXPECT_EQ(DoubleToW(4.5, "%0.2f"), u"4.50");
    // The lenient reader takes the leading number and ignores the rest, and gives 0 when there is
    // none.
    EXPECT_EQ(WToLongLenient(u"  -12abc"), -12);
    EXPECT_EQ(WToLongLenient(u"x"), 0);
}

TEST(Text, Placeholders) {
    // A placeholder with no matching argument is left as written.
    EXPECT_EQ(FormatPlaceholders(u"%1 weighed %2 (%3)", {u"A1", u"10"}), u"A1 weighed 10 (%3)");
    EXPECT_EQ(Split(u"a,,b", u','), (std::vector<WString>{u"a", u"", u"b"}));
    EXPECT_EQ(Trim(u"\t x \r\n"), u"x");
}
