// The two entry points of the engine.

#include "Engine.h"

using namespace ktx;

extern "C" void QueryTransformCapability(int type, TransformCapability* capability) {
  if (!capability || type < KTX_RESIZE || type > KTX_CANVAS) return;
  // Rows are found by type - 1, so their order must follow the KTX_ codes. The canvas mask 0x7F1
  // holds bit 1 and the bits 16 to 1024, the same types that Canvas accepts. The anchored canvas
  // has no row.
  static constexpr struct {
    DWORD mask;
    int flags;
    int param;
  } kTable[] = {
      {kAllTypes, 0, sizeof(ResizeParam)}, {kAllTypes, 0, sizeof(RotateParam)},
      {kAllTypes, 0, sizeof(FlipParam)},   {kAllTypes, 1, sizeof(WarpParam)},
      {kAllTypes, 1, sizeof(WarpParam)},   {kAllTypes, 1, sizeof(WarpParam)},
      {kAllTypes, 0, sizeof(CropParam)},   {0x7F1, 0, sizeof(CanvasParam)},
  };
  const auto& row = kTable[type - 1];
  capability->dwTypeMask = row.mask;
  capability->nFlags = row.flags;
  capability->cbParam = row.param;
}

extern "C" int TransformEffect(int type, TransformContext* context, TransformError* error) {
  switch (type) {
    case KTX_RESIZE: {
      // The resize trusts its caller for the rest of the context, but never
      // follows a null pointer.
      if (!context || !context->pCallbacks || !context->pParam ||
          context->cbParam < static_cast<int>(sizeof(ResizeParam))) {
        // The transforms take the context by reference, so a null one has to be turned away here;
        // the last number tells the caller which check failed.
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_RESIZE, 193};
        return KTX_BAD_PARAMETER;
      }
      return Resize(*context, *static_cast<const ResizeParam*>(context->pParam), error);
    }
    case KTX_ROTATE:
      if (!context) {
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_ROTATE, 78};
        return KTX_BAD_PARAMETER;
      }
      return Rotate(*context, error);
    case KTX_FLIP: {
      // With paramSize 0, ContextValid lets a null pParam pass when cbParam is 0, and Flip reads
      // pParam at once, so the pointer and the least size are checked here. A larger record is
      // accepted.
      if (!ContextValid(context, 0) || !context->pParam ||
          context->cbParam < static_cast<int>(sizeof(FlipParam))) {
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_FLIP, 131};
        return KTX_BAD_PARAMETER;
      }
      const int direction = static_cast<const FlipParam*>(context->pParam)->nDirection;
      // RunFlip treats anything but 1 as horizontal, so other values must stop here. This return
      // and the default one leave the error record as it was.
      if (direction != 1 && direction != 2) return KTX_BAD_PARAMETER;
      return Flip(*context, error);
    }
    case KTX_WARP:
    case KTX_WARP2:
    case KTX_WARP3:
      if (!context) {
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_WARP, 1721};
        return KTX_BAD_PARAMETER;
      }
      return Warp(*context, error);
    case KTX_CROP:
      if (!context) {
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_CROP, 39};
        return KTX_BAD_PARAMETER;
      }
      return Crop(*context, error);
    case KTX_CANVAS:
    case KTX_ANCHORED_CANVAS:
      if (!context) {
        // Both canvases report the same module; 40 or 79 tells them apart.
        if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_CANVAS, type == KTX_CANVAS ? 40 : 79};
        return KTX_BAD_PARAMETER;
      }
      return type == KTX_CANVAS ? Canvas(*context, error) : AnchoredCanvas(*context, error);
    default:
      return KTX_BAD_PARAMETER;
  }
}
