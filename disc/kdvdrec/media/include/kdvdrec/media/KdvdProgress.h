#pragma once
// The progress sink that the engine's callers hand to long operations: a
// stage number first (5903 menus, 5914 image writing, 5915 closing the
// disc), then percentages; a non-zero cancel flag ends the operation with
// E_ABORT.

#include "platform/Com.h"

namespace kdvdrec {

constexpr int kStageBuildMenus = 5903;
// Announced by the image writer when it starts, file systems included.
constexpr int kStageImageWriter = 5914;
// Announced once the image is written, before the disc is closed.
constexpr int kStageCloseDisc = 5915;

struct IKdvdProgress {
  virtual ~IKdvdProgress() = default;
  virtual HRESULT Stage(int /*stage*/) { return S_OK; }
  // `cancel` may be null when the caller takes no cancel at that point.
  virtual HRESULT Progress(int percent, int* cancel) = 0;
};

}  // namespace kdvdrec
