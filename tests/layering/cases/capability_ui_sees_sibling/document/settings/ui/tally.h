#include "document/breeding/ui/breeding_pages.h"
