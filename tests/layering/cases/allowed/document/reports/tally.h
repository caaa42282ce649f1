#include "document/core/xml_exchange.h"
#include "records/sheep.h"
#include "chart_model.h"
