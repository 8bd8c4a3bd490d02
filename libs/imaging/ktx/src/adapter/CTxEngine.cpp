/*
 * Offers resize and rotate on buffers as calls that return 1 or 0. Each method fills a parameter
 * record on its stack and passes it to Run, which checks the image type, builds the context and
 * starts the engine.
 */
#include "ktx/CTxEngine.h"

#include "ktx/BufferCallbacks.h"

namespace {

TransformProgress NoProgress() { return {sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr}; }

// Runs one transform on `source`; the image type must be one the engine
// knows and must agree with what the buffer holds.
int Run(HBUF32 source, int imageType, HBUF32* out, int quality, int type, void* param, int size) {
  if (!source || !out) return 0;
  const int engineType = ktx::EngineTypeOf(static_cast<DWORD>(imageType));
  TransformBufferInfo info{};
  TransformCallbacks* cb = ktx::BufferCallbacks();
  // An 8-bit buffer with a palette declared as grey is refused here, since the two types differ.
  if (!engineType || cb->pfnGetInfo(source, &info) != KTX_OK || info.nType != engineType) return 0;
  TransformProgress progress = NoProgress();
  TransformContext ctx{sizeof(TransformContext), source, nullptr, nullptr, nullptr, quality, cb,
                       &progress, size, param};
  // *out is written only after success, so a failed call leaves the caller's variable alone.
  if (TransformEffect(type, &ctx, nullptr) != KTX_OK || !ctx.hDest) return 0;
  *out = static_cast<HBUF32>(ctx.hDest);
  return 1;
}

}  // namespace

int CTxEngine::Resize(HBUF32 source, int imageType, HBUF32* out, int width, int height) {
  ResizeParam param{1, width, height, 0, 0};
  return Run(source, imageType, out, m_nMethod, KTX_RESIZE, &param, sizeof(param));
}

int CTxEngine::Rotate(HBUF32 source, int imageType, HBUF32* out, double angle) {
  RotateParam param{angle, {}};
  return Run(source, imageType, out, m_nMethod, KTX_ROTATE, &param, sizeof(param));
}
