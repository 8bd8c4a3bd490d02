#pragma once
// Status numbers the authoring run sends to the caller's progress sink
// before a stage (the texts are the caller's).

#include "kdvdrec/media/KdvdProgress.h"

namespace kdvdrec {

constexpr int kStageWriteTitles = 5913;
constexpr int kStagePhotoEncoding = 5916;

}  // namespace kdvdrec
