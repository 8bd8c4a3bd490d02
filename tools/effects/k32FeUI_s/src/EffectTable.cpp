// The effect item table.
#include "k32FeUI_s/k32FeUI.h"
