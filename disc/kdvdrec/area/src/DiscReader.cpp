#include "kdvdrec/area/DiscReader.h"

namespace kdvdrec {}
