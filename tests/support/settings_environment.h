// A fixed time zone away from UTC for a test program. Its own settings and state folders come with
// every test program (support/private_folders.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

class CTempSettingsEnvironment : public ::testing::Environment {
public:
    explicit CTempSettingsEnvironment(std::string) {}
    void SetUp() override {
        // Three hours west of UTC all year: conversions have something to do and no DST edge.
        setenv("TZ", "<-03>3", 1);
        tzset();
    }
};
