#include "document/breeding/lambing_wizard.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include <wx/string.h>
#include "breeding_pages.h"
