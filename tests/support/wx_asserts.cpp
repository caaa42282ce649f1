// Every test program that links wx links this: a failed wx assertion fails the test that was
// running (or the program, between tests) at the assertion's place, whichever thread it fired on,
// where the toolkit would show a box that nobody answers.
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

#include "document/core/ui/assert_log.h"

namespace {

void FailTest(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx " << CvlAssertionText(file, line, func, cond, msg).utf8_str().data();
}

const bool g_installed = [] {
    wxSetAssertHandler(FailTest);
    return true;
}();

}  // namespace
