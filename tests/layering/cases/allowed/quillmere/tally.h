#include "abi/reader_abi.h"
#include "document/core/sheep_doc.h"
