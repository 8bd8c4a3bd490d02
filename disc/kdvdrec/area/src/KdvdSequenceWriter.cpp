#include "kdvdrec/area/KdvdSequenceWriter.h"

namespace kdvdrec {}
