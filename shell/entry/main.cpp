#include <wx/init.h>

#include "document/core/ui/assert_log.h"
#include "shell/sheep_app.h"

int main(int argc, char** argv) {
    CvlLogAssertions();
    wxApp::SetInstance(new CSheepApp);
    return wxEntry(argc, argv);
}
