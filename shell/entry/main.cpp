/*
 * Logs assertions and ignores the file-size signal, then runs wxWidgets with the app instance.
 */
#include <wx/init.h>

#include "document/core/ui/assert_log.h"
#include "platform/safe_save.h"
#include "shell/sheep_app.h"

int main(int argc, char** argv) {
    CvlLogAssertions();
    IgnoreFileSizeSignal();
    wxApp::SetInstance(new CSheepApp);
    return wxEntry(argc, argv);
}
