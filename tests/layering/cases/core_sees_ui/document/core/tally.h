#include "document/core/ui/sheet.h"
