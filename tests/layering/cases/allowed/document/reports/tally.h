#include "chart_model.h"
#include "document/core/xml_exchange.h"
#include "records/sheep.h"
