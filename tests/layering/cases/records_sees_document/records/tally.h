#include "document/core/sheep_doc.h"
