#include "document/exchange/file_exchange.h"
