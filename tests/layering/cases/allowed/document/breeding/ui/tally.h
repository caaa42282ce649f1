#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/breeding/lambing_wizard.h"
#include <wx/string.h>
#include "breeding_pages.h"
