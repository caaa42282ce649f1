// What a failed wx assertion does in the shipped programs: one line on the standard error stream
// and the program goes on. The toolkit's default is a modal box whose Stop ends the program and
// the user's unsaved work with it, and which blocks a worker thread or a script for good.
#pragma once

#include <wx/string.h>

// Installs the handler below (any thread; before wxEntry, so that start-up is covered too).
void CvlLogAssertions();
// The line written for one assertion, without its line end.
wxString CvlAssertionText(const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg);
