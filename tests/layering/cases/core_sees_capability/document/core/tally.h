#include "document/exchange/web_upload.h"
