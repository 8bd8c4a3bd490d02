#pragma once
// What the transforms of the engine share: the request they run for, row
// blocks and locks that give themselves back, the palette copy, the context
// checks and the cubic weight table.

#include <cstddef>
#include <vector>

#include "ktx/ktx.h"

namespace ktx {

constexpr DWORD kAllTypes = 0x1FFF;
constexpr int kMaxChannels = 8;

inline bool IsPaletteType(int type) { return type == 16 || type == 32 || type == 64; }
inline bool IsTwoByteType(int type) { return type == 4 || type == 8 || type == 4096; }
inline bool IsSingleType(int type) { return type > 0 && (type & (type - 1)) == 0 && (type & ~int(kAllTypes)) == 0; }

// One request: the caller's context and error record, and the module that
// failures are recorded under.
class Job {
 public:
  Job(TransformContext& context, TransformError* error, int module)
      : ctx(context), cb(*context.pCallbacks), error_(error), module_(module) {}

  // Records a failure (when the caller gave an error record) and returns code.
  int Fail(int code, int line) const;
  void Report(int phase, int value) const;
  // Asks the caller whether to stop.
  bool Cancelled() const;

  TransformContext& ctx;
  TransformCallbacks& cb;

 private:
  TransformError* error_;
  int module_;
};

// Checks the context as every transform but the resize does; `paramSize`
// is the size cbParam must have, or 0 when it is not checked.
bool ContextValid(const TransformContext* ctx, int paramSize);

// A block of rows of one buffer, given back when it goes.
class RowBlock {
 public:
  RowBlock() = default;
  ~RowBlock() { Release(); }
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;

  int Get(TransformCallbacks& cb, KTXHANDLE buffer, int x, int y, int width, int rows);
  void Release();
  bool Held() const { return held_; }

  const TransformRows& Rows() const { return rows_; }
  int Channels() const { return rows_.nChannels < kMaxChannels ? rows_.nChannels : kMaxChannels; }
  // Sample of channel k at (x, y) of the block.
  BYTE* At(int k, int x, int y) const {
    return rows_.apChannel[k] +
           (ptrdiff_t(x) * rows_.nPixelStep + ptrdiff_t(y) * rows_.nRowStep) * rows_.nElementSize;
  }

 private:
  TransformCallbacks* cb_ = nullptr;
  KTXHANDLE buffer_ = nullptr;
  TransformRows rows_{};
  bool held_ = false;
};

// Locks taken for one transform, undone in the order they were taken.
class Locks {
 public:
  explicit Locks(TransformCallbacks& cb) : cb_(cb) {}
  ~Locks() { UnlockAll(); }
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;
  int Lock(KTXHANDLE buffer, int mode);
  void UnlockAll();

 private:
  TransformCallbacks& cb_;
  std::vector<KTXHANDLE> held_;
};

// Copies the palette of `source` over the palette of `target`.
int CopyPalette(TransformCallbacks& cb, KTXHANDLE source, KTXHANDLE target);

// Frees what a failed transform created and clears the handles.
void FreeDestination(TransformContext& ctx);

// Copies a sample of `size` bytes (1 or 2).
inline void CopySample(BYTE* to, const BYTE* from, int size) {
  to[0] = from[0];
  if (size == 2) to[1] = from[1];
}

// The cubic weights w0..w3 for an 8-bit fraction (a = -0.5), built once.
const double (&CubicWeights())[4][256];

// The transforms.
int Resize(TransformContext& ctx, const ResizeParam& param, TransformError* error);
int Rotate(TransformContext& ctx, TransformError* error);
int Flip(TransformContext& ctx, TransformError* error);
int Crop(TransformContext& ctx, TransformError* error);
int Canvas(TransformContext& ctx, TransformError* error);
int AnchoredCanvas(TransformContext& ctx, TransformError* error);
int Warp(TransformContext& ctx, TransformError* error);

// Rotation by 90, 180 or 270 degrees and flips run by the warp's chains.
int RunRotate(TransformContext& ctx, double angle, TransformError* error);
int RunFlip(TransformContext& ctx, int direction, TransformError* error);
int RunResize(TransformContext& ctx, int width, int height, TransformError* error);

}  // namespace ktx
