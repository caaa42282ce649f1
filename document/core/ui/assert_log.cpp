/*
 * Formats a failed wx assertion as one text line and installs a handler that writes that line to
 * standard error.
 */
#include "document/core/ui/assert_log.h"

#include <wx/debug.h>

#include <cstdio>

wxString CvlAssertionText(const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
    wxString text = wxString::Format("%s(%d): assertion \"%s\" failed", file, line, cond);
    if (!func.empty()) text << " in " << func << "()";
    if (!msg.empty()) text << ": " << msg;
    return text;
}

namespace {

void LogAssertion(const wxString& file, int lineNumber, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    // One write per line, so that lines of several threads do not mix.
    const wxString line = CvlAssertionText(file, lineNumber, func, cond, msg) + "\n";
    // The line is written as UTF-8 and flushed at once, so it appears even if the program ends
    // soon after.
    std::fputs(line.utf8_str().data(), stderr);
    std::fflush(stderr);
}

}  // namespace

void CvlLogAssertions() {
    wxSetAssertHandler(LogAssertion);
}
