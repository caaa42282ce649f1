#include "document/settings/options_model.h"
