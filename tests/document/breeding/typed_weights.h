// Weights as a farmer may type them, and what every page that takes a typed weight (the New Event
// dialog, the Multiple Data Entry grid, the lambing wizard's lamb page) must make of them: one rule,
// a decimal number as the locale writes it, not below zero, that stays finite once stored.
#pragma once

#include <clocale>
#include <string>

#include "platform/text.h"

struct TypedWeight {
    const char16_t* typed;
    bool commaLocale;        // typed where the locale writes a decimal comma
    const char16_t* stored;  // the stored figure with the user's unit kg; null when refused
};

inline constexpr TypedWeight kTypedWeights[] = {
    {u"4.5", false, u"4.5"},
    {u" 4.5 ", false, u"4.5"},
    {u"4,5", true, u"4.5"},
    {u"4.5", true, u"4.5"},  // the program's own figures carry '.'
    {u"4,5", false, nullptr},
    {u"0x10", false, nullptr},
    {u"nan", false, nullptr},
    {u"inf", false, nullptr},
    {u"1e400", false, nullptr},
    {u"1e2", false, nullptr},
    {u"5kg", false, nullptr},
    {u"4,5,0", true, nullptr},
    {u".", false, nullptr},
    {u"-", false, nullptr},
    {u"-4.5", false, nullptr},  // no animal weighs less than nothing
    {u"-0", false, u"0"},
    {u".5", true, u"0.5"},
    {u",5", true, u"0.5"},
    {u"1000000000000000000000000000000000000000", false, nullptr},  // beyond what a stored figure holds
};

inline std::string TypedWeightName(const TypedWeight& w) {
    return "\"" + WToUtf8(w.typed) + (w.commaLocale ? "\" (decimal comma)" : "\"");
}

// LC_NUMERIC of a decimal-comma locale for the scope when `on`; false from Ok() when none is installed.
class ScopedCommaLocale {
public:
    explicit ScopedCommaLocale(bool on) : m_old(std::setlocale(LC_NUMERIC, nullptr)) {
        if (on) m_ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    }
    ~ScopedCommaLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = true;
};
