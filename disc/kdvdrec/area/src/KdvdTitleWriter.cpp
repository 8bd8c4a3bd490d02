#include "kdvdrec/area/KdvdTitleWriter.h"

namespace kdvdrec {}
