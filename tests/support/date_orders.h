// GUI tests of dates typed in the user's order: one day typed under three locales, day first
// (en_GB, de_DE) and month first (en_US), and the locale set for the program as it sets its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "document/core/ui/user_locale.h"
#include "platform/oledate.h"

struct DateOrder {
    const char* locale;
    const char* typed;  // what the farmer types for the day below
    int year, month, day;
};

inline void PrintTo(const DateOrder& order, std::ostream* os) {
    *os << order.locale << " \"" << order.typed << '"';
}

inline const auto kDateOrders = ::testing::Values(DateOrder{"en_GB.UTF-8", "01/02/2026", 2026, 2, 1},
                                                  DateOrder{"en_US.UTF-8", "01/02/2026", 2026, 1, 2},
                                                  DateOrder{"de_DE.UTF-8", "01.02.2026", 2026, 2, 1});

inline std::string DateOrderName(const ::testing::TestParamInfo<DateOrder>& info) {
    return std::string(info.param.locale).substr(0, 5);
}

// The stored date is the day meant, and the program's texts show it as it was typed.
inline void ExpectDayAsTyped(const DateOrder& order, const COleDateTime& date) {
    EXPECT_EQ(date.GetYear(), order.year);
    EXPECT_EQ(date.GetMonth(), order.month);
    EXPECT_EQ(date.GetDay(), order.day);
    EXPECT_EQ(WToUtf8(date.Format("%x")), order.typed);
}

// LC_ALL names the order's locale while it lives; the program's locale follows the environment.
class CScopedDateOrder {
public:
    explicit CScopedDateOrder(const DateOrder& order) {
        if (const char* was = std::getenv("LC_ALL")) m_saved = was;
        setenv("LC_ALL", order.locale, 1);
    }
    ~CScopedDateOrder() {
        if (m_saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", m_saved.c_str(), 1);
        CvlUseUserLocale();
    }

private:
    std::string m_saved;
};
