#include "document/core/ui/user_locale.h"

#include <wx/uilocale.h>

#include <clocale>

bool CvlUseUserLocale() {
    // wx keeps a locale of its own for its controls; setting the C library's alone leaves the pickers
    // month-first whatever the user's order.
    const bool known = wxUILocale::UseDefault();
    std::setlocale(LC_ALL, "");
    return known;
}
