// A failed wx assertion: in the shipped programs one line on the standard error stream, from any
// thread, and the program goes on; in a test program it fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>

#include <string>
#include <thread>

#include "document/core/ui/assert_log.h"

namespace {

void FailOnWorker(const char* what) {
    std::thread([what] { wxFAIL_MSG(what); }).join();
}

TEST(AssertLog, TheShippedHandlerWritesOneLinePerAssertionFromAnyThreadAndReturns) {
    const wxAssertHandler_t testHandler = wxSetAssertHandler(nullptr);
    CvlLogAssertions();
    testing::internal::CaptureStderr();
    wxFAIL_MSG("on the UI thread");
    wxASSERT_MSG(1 + 1 == 3, "with its condition");
    FailOnWorker("on a worker");
    const std::string written = testing::internal::GetCapturedStderr();
    wxSetAssertHandler(testHandler);
    for (const char* line : {"failed in TestBody(): on the UI thread\n", "\"1 + 1 == 3\" failed",
                             "in TestBody(): with its condition\n", ": on a worker\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in:\n" << written;
    EXPECT_NE(written.find("assert_log_test.cpp("), std::string::npos) << written;
}

TEST(AssertLog, InATestProgramAnAssertionFailsTheTestOnAnyThread) {
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("caught here"), "caught here");
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(FailOnWorker("caught on a worker"), "caught on a worker");
}

}  // namespace
