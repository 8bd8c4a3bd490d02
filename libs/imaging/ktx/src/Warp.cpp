// The quadrilateral warp: axis-aligned rectangles as exact chains of resize,
// turn and flip; any other shape through a projective mapping with nearest,
// bilinear or cubic sampling and edge pixels blended by their coverage.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Engine.h"
#include "ktx/Homography.h"

namespace ktx {

namespace {

// One operation of a chain. A resize reads a as width and b as height, a turn reads a as the
// angle, a flip reads a as the direction; b stays 0 for the last two.
struct Step {
  enum Kind { kResize, kRotate, kFlip } kind;
  int a = 0, b = 0;  // size, angle or direction
};

// Runs the steps one after another, each reading the previous one's result.
// Intermediate pictures are freed once read; on failure the caller's
// handles stay as they were.
int RunChain(TransformContext& ctx, const std::vector<Step>& steps, TransformError* error) {
  KTXHANDLE src = ctx.hSrc, mask = ctx.hSrcMask;
  // Compares with the caller's handles, so the first step's input, which is the caller's own
  // source and mask, is never freed here.
  auto freeIntermediate = [&](KTXHANDLE h, KTXHANDLE m) {
    if (h && h != ctx.hSrc) ctx.pCallbacks->pfnFree(h);
    if (m && m != ctx.hSrcMask) ctx.pCallbacks->pfnFree(m);
  };
  for (const Step& s : steps) {
    // Each step works on a copy of the context, so its destination handles reach the caller only
    // after the last step has succeeded.
    TransformContext step = ctx;
    step.hSrc = src;
    step.hSrcMask = mask;
    step.hDest = nullptr;
    step.hDestMask = nullptr;
    int result;
    if (s.kind == Step::kResize) result = RunResize(step, s.a, s.b, error);
    else if (s.kind == Step::kRotate) result = RunRotate(step, s.a, error);
    else result = RunFlip(step, s.a, error);
    // The input goes before the result is looked at, because it is no longer needed after success
    // or failure.
    freeIntermediate(src, mask);
    if (result != KTX_OK) {
      if (result >= 0) FreeDestination(step);
      return result;
    }
    src = step.hDest;
    mask = step.hDestMask;
  }
  ctx.hDest = src;
  ctx.hDestMask = mask;
  return KTX_OK;
}

// The chain for an axis-aligned rectangle, or an empty list when the
// corners do not form one.
std::vector<Step> RectangleChain(const POINT* p, int W, int H) {
  const bool horizontal = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool vertical = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  // e and g are the width and height of the target. Rectangles without area are turned down here
  // and end up in GeneralWarp, which refuses an empty box.
  const int e = std::abs(p[2].x - p[0].x), g = std::abs(p[2].y - p[0].y);
  if ((!horizontal && !vertical) || e == 0 || g == 0) return {};
  const bool right = p[0].x < p[2].x, down = p[0].y < p[2].y;
  // Decides the order of the steps: a shrinking resize goes first and an enlarging one last, so
  // the flip or turn handles the smaller picture. The products are 64-bit because two int sides
  // can overflow an int.
  const bool smaller = static_cast<long long>(e) * g < static_cast<long long>(W) * H;
  const Step resize{Step::kResize, e, g};
  auto flipChain = [&](int direction) -> std::vector<Step> {
    const Step flip{Step::kFlip, direction};
    if (e == W && g == H) return {flip};
    return smaller ? std::vector<Step>{resize, flip} : std::vector<Step>{flip, resize};
  };
  auto turnChain = [&](int angle) -> std::vector<Step> {
    const Step turn{Step::kRotate, angle};
    // A quarter turn swaps the sides, so it fits without a resize when the target is H wide and W
    // high.
    const bool same = angle == 180 ? (e == W && g == H) : (e == H && g == W);
    if (same) return {turn};
    // A resize ahead of a quarter turn takes the sides swapped. For a target 30 wide and 40 high
    // it makes 40 by 30, which the turn brings to 30 by 40.
    if (smaller) return {angle == 180 ? resize : Step{Step::kResize, g, e}, turn};
    return {turn, resize};
  };
  if (horizontal) {
    // The resize is returned even when the size does not change, since an empty list would mean
    // that the corners form no rectangle.
    if (right && down) return {resize};
    if (right) return flipChain(1);
    if (down) return flipChain(2);
    return turnChain(180);
  }
  if (right && !down) return turnChain(270);
  if (!right && down) return turnChain(90);
  // Here the picture is mirrored as well as turned. With a 40 by 30 source and corners (0,0),
  // (0,40), (30,40), (30,0), e is 30 and g is 40, so the chain is a turn by 270 and then a flip,
  // with no resize.
  const int angle = right ? 270 : 90;
  const Step flip{Step::kFlip, 1};
  if (e == H && g == W) return {Step{Step::kRotate, angle}, flip};
  return {Step{Step::kResize, g, e}, Step{Step::kRotate, angle}, flip};
}

// Asked only by GeneralWarp; a rectangle chain leaves the question of the type to its steps.
bool AcceptedForWarp(int type) {
  switch (type) {
    case 1: case 2: case 32: case 64: case 128: case 1024: return true;
    default: return false;
  }
}

// The pixel blocks and sizes for one general warp. The two mask blocks are fetched only when masks
// is true and must not be read otherwise.
struct WarpImages {
  RowBlock src, dst, srcMask, dstMask;
  bool masks = false;
  int sw = 0, sh = 0, dw = 0, dh = 0;
};

// Repeats the border pixels outward, so the filters may ask for neighbours beyond the picture.
int Clamped(const RowBlock& b, int k, int x, int y, int w, int h) {
  return *b.At(k, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
}

// Fixed-point blend with fractions from 0 to 255. The differences are shifted once before and once
// after the multiplication, 8 bits in total. With 100 on the left, 200 on the right, fx 128 and fy
// 0 the result is 100 + ((50 * 128) >> 7) = 150. The early shift drops low bits, so a rise from
// 100 to 101 stays at 100.
int BilinearAt(const RowBlock& b, int k, int ix, int iy, int fx, int fy, int w, int h) {
  const int p00 = Clamped(b, k, ix, iy, w, h), p10 = Clamped(b, k, ix + 1, iy, w, h);
  const int p01 = Clamped(b, k, ix, iy + 1, w, h), p11 = Clamped(b, k, ix + 1, iy + 1, w, h);
  const int fxy = ((fx * fy) / 256) & 255;
  const int v = p00 + ((((p11 + p00 - p10 - p01) >> 2) * fxy) >> 6) +
                ((((p10 - p00) >> 1) * fx + ((p01 - p00) >> 1) * fy) >> 7);
  return std::clamp(v, 0, 255);
}

// Filters four rows of four samples, starting one pixel left of and above (ix, iy), then combines
// the rows with the weights for fy. The sum can leave the byte range, so it is limited before the
// fraction is cut off.
int WarpCubicAt(const RowBlock& b, int k, int ix, int iy, int fx, int fy, int w, int h) {
  const auto& wt = CubicWeights();
  double value = 0;
  for (int m = 0; m < 4; ++m) {
    double line = 0;
    for (int n = 0; n < 4; ++n) line += wt[n][fx] * Clamped(b, k, ix - 1 + n, iy - 1 + m, w, h);
    value += wt[m][fy] * line;
  }
  return value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value);
}

// Interpolated value of every channel (and the mask) at a destination point
// with the half-pixel offset; false outside the source unless `anywhere`
// (the edge pass), where the nearest edge samples are used.
bool Interpolate(const WarpImages& im, const Homography& hmg, double x, double y, int method,
                 int* out, int& maskOut, bool anywhere = false) {
  double s, t;
  if (!hmg.ToSource(x, y, s, t)) return false;
  // Moves from fractions of the source to pixel centres. With sw 4 and s 0.5, u is 1.5, halfway
  // between pixels 1 and 2.
  const double u = s * im.sw - 0.5, v = t * im.sh - 0.5;
  // The accepted range equals s and t from 0 to 1. Because the test is negated, a NaN also counts
  // as outside.
  if (!(u >= -0.5 && u <= im.sw - 0.5 && v >= -0.5 && v <= im.sh - 0.5)) {
    if (!anywhere) return false;
  }
  // Still needed in the edge pass, which gets past the range test: it stops NaN and values too
  // large to convert to int.
  if (!(std::fabs(u) < 1e9 && std::fabs(v) < 1e9)) return false;
  const int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(v));
  // floor keeps the fraction positive left of the first centre: u = -0.25 gives ix = -1 and fx =
  // 192, and both samples are then clamped to pixel 0.
  int fx = static_cast<int>((u - ix) * 256), fy = static_cast<int>((v - iy) * 256);
  fx = std::clamp(fx, 0, 255);
  fy = std::clamp(fy, 0, 255);
  const int channels = std::min(im.src.Channels(), im.dst.Channels());
  for (int k = 0; k < channels; ++k)
    out[k] = method == KTX_QUALITY_CUBIC ? WarpCubicAt(im.src, k, ix, iy, fx, fy, im.sw, im.sh)
                                         : BilinearAt(im.src, k, ix, iy, fx, fy, im.sw, im.sh);
  if (im.masks)
    maskOut = method == KTX_QUALITY_CUBIC ? WarpCubicAt(im.srcMask, 0, ix, iy, fx, fy, im.sw, im.sh)
                                          : BilinearAt(im.srcMask, 0, ix, iy, fx, fy, im.sw, im.sh);
  return true;
}

// Redraws the pixels along the four edges, mixing fill colour and picture by the share of the
// pixel that the picture covers. The corners are in destination pixels, relative to the box. It
// must run after the main pass, whose pixels it replaces.
void EdgePass(const WarpImages& im, const Homography& hmg, const double (*corner)[2], int method,
              const BYTE* fill) {
  // Winding of the corners, from the box centre.
  // All edge values at or below the threshold: clockwise on screen; any
  // other pattern is taken as counter-clockwise.
  bool clockwise = true;
  for (int k = 0; k < 4; ++k) {
    const double* a = corner[k];
    const double* b = corner[(k + 1) % 4];
    const double xa = a[0] / im.dw, ya = a[1] / im.dh, xb = b[0] / im.dw, yb = b[1] / im.dh;
    // Tells on which side of the edge the centre lies. With y pointing down, the edge from (0,0)
    // to (1,0) gives -0.5, which fits clockwise.
    const double v = (yb - ya) * (0.5 - xa) - (xb - xa) * (0.5 - ya);
    if (v > 1e-10) clockwise = false;
  }
  const bool cw = clockwise;
  const int channels = std::min(im.src.Channels(), im.dst.Channels());
  int values[kMaxChannels];
  for (int k = 0; k < 4; ++k) {
    const double* a = corner[k];
    const double* b = corner[(k + 1) % 4];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    if (dx == 0 && dy == 0) return;
    auto blend = [&](int X, int Y, double A) {
      // An edge on the right or bottom border of the box yields a pixel index just past the
      // picture, which is skipped here.
      if (X < 0 || Y < 0 || X >= im.dw || Y >= im.dh) return;
      int maskValue = 0;
      // Samples with anywhere set, since the centre of an edge pixel may lie outside the source.
      if (!Interpolate(im, hmg, (X + 0.5) / im.dw, (Y + 0.5) / im.dh, method, values, maskValue, true))
        return;
      // Starts from the fill colour and a fresh sample, not from the stored pixel, so where two
      // edges meet the later one wins. Fill 255, value 55 and A 0.25 give 205.
      for (int c = 0; c < channels; ++c)
        *im.dst.At(c, X, Y) = static_cast<BYTE>(static_cast<int>(fill[c] * (1 - A) + values[c] * A));
      if (im.masks) *im.dstMask.At(0, X, Y) = static_cast<BYTE>(static_cast<int>(maskValue * A));
    };
    // Walks along the longer axis, so a flat edge gets one pixel per column and a steep one,
    // below, one pixel per row.
    if (std::fabs(dx) >= std::fabs(dy)) {
      const bool leftToRight = dx > 0;
      const double* s = leftToRight ? a : b;
      const double* e = leftToRight ? b : a;
      for (int X = static_cast<int>(std::ceil(s[0])); X <= static_cast<int>(std::floor(e[0])) - 1; ++X) {
        const double y = s[1] + (X + 0.5 - s[0]) * (e[1] - s[1]) / (e[0] - s[0]);
        const int Y = static_cast<int>(std::floor(y));
        // At y = 10.25 the line leaves 0.75 of the pixel below it and 0.25 above. A clockwise edge
        // running left to right has the picture below, so it takes 0.75.
        const double below = 1 - (y - Y), above = y - Y;
        blend(X, Y, (leftToRight == cw) ? below : above);
      }
    } else {
      const bool downwards = dy > 0;
      const double* s = downwards ? a : b;
      const double* e = downwards ? b : a;
      for (int Y = static_cast<int>(std::ceil(s[1])); Y <= static_cast<int>(std::floor(e[1])) - 1; ++Y) {
        const double x = s[0] + (Y + 0.5 - s[1]) * (e[0] - s[0]) / (e[1] - s[1]);
        const int X = static_cast<int>(std::floor(x));
        // The names tell which side of the picture the edge bounds. At x = 7.25 a right-hand edge
        // has the picture on its left and covers 0.25 of the pixel.
        const double right = x - X, left = 1 - (x - X);
        blend(X, Y, (downwards == cw) ? right : left);
      }
    }
  }
}

// Sizes the destination to the box around the corners and fills it by mapping each destination
// pixel back into the source. Corners, mapping, type and method are checked before anything is
// created, so those failures have nothing to free.
int GeneralWarp(Job& job, const TransformBufferInfo& info, const WarpParam& p) {
  TransformContext& ctx = job.ctx;
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  for (const POINT& c : p.aptCorner) {
    minX = std::min<int>(minX, c.x);
    maxX = std::max<int>(maxX, c.x);
    minY = std::min<int>(minY, c.y);
    maxY = std::max<int>(maxY, c.y);
  }
  // The differences are taken in 64 bits because corners far apart can exceed an int.
  const long long boxW = static_cast<long long>(maxX) - minX, boxH = static_cast<long long>(maxY) - minY;
  if (boxW <= 0 || boxH <= 0 || boxW > INT32_MAX || boxH > INT32_MAX) return job.Fail(KTX_BAD_PARAMETER, 1500);
  const int dw = static_cast<int>(boxW), dh = static_cast<int>(boxH);
  double corner[4][2];
  double normal[4][2];
  for (int k = 0; k < 4; ++k) {
    corner[k][0] = static_cast<double>(p.aptCorner[k].x) - minX;
    corner[k][1] = static_cast<double>(p.aptCorner[k].y) - minY;
    normal[k][0] = corner[k][0] / dw;
    normal[k][1] = corner[k][1] / dh;
  }
  Homography hmg;
  if (!hmg.FromCorners(normal)) return job.Fail(KTX_BAD_PARAMETER, 1500);
  if (!AcceptedForWarp(info.nType)) return job.Fail(KTX_BAD_TYPE, 1556);
  const int method = ctx.nQuality;
  if (method != KTX_QUALITY_NEAREST && method != KTX_QUALITY_BILINEAR && method != KTX_QUALITY_CUBIC)
    return KTX_BAD_PARAMETER;

  // Clears old values, so that FreeDestination on a later failure meets only handles made by this
  // call.
  ctx.hDest = nullptr;
  ctx.hDestMask = nullptr;
  TransformBufferInfo made = info;
  made.nWidth = dw;
  made.nHeight = dh;
  int status = job.cb.pfnCreate(&made, &ctx.hDest);
  if (status < 0) {
    ctx.hDest = nullptr;
    return job.Fail(status, 1511);
  }
  const bool masks = ctx.hSrcMask != nullptr;
  if (masks) {
    TransformBufferInfo maskInfo{};
    maskInfo.cbSize = sizeof(maskInfo);
    status = job.cb.pfnGetInfo(ctx.hSrcMask, &maskInfo);
    if (status < 0) {
      FreeDestination(ctx);
      return job.Fail(status, 1518);
    }
    // The mask is read at the same coordinates as the source, so it must have the same size and
    // one byte per pixel.
    if (maskInfo.nBytesPerPixel != 1 || maskInfo.nWidth != info.nWidth || maskInfo.nHeight != info.nHeight) {
      FreeDestination(ctx);
      return job.Fail(KTX_BAD_PARAMETER, 1524);
    }
    maskInfo.nWidth = dw;
    maskInfo.nHeight = dh;
    status = job.cb.pfnCreate(&maskInfo, &ctx.hDestMask);
    if (status < 0) {
      ctx.hDestMask = nullptr;
      FreeDestination(ctx);
      return job.Fail(status, 1532);
    }
  }
  // Bases of the reported failure position, which grows by 6 per handle: for bilinear, a failed
  // lock of the destination (k = 1) reports 904 + 6 = 910.
  const int lineBase = method == KTX_QUALITY_NEAREST ? 665 : method == KTX_QUALITY_BILINEAR ? 904 : 1165;
  const int blockBase = method == KTX_QUALITY_NEAREST ? 698 : method == KTX_QUALITY_BILINEAR ? 937 : 1198;
  job.Report(KTX_PHASE_START, 0);
  int result = KTX_OK;
  int failLine = 0;
  {
    Locks locks(job.cb);
    // Sources stand at even places and destinations at odd ones; the lock mode and block size
    // below, and the order of blocks, depend on it.
    const KTXHANDLE handles[4] = {ctx.hSrc, ctx.hDest, ctx.hSrcMask, ctx.hDestMask};
    for (int k = 0; k < (masks ? 4 : 2) && result >= 0; ++k) {
      result = locks.Lock(handles[k], k % 2 ? KTX_LOCK_WRITE : KTX_LOCK_READ);
      if (result < 0) failLine = lineBase + 6 * k;
    }
    WarpImages im;
    im.sw = info.nWidth;
    im.sh = info.nHeight;
    im.dw = dw;
    im.dh = dh;
    im.masks = masks;
    RowBlock* blocks[4] = {&im.src, &im.dst, &im.srcMask, &im.dstMask};
    for (int k = 0; k < (masks ? 4 : 2) && result >= 0; ++k) {
      const bool source = k % 2 == 0;
      result = blocks[k]->Get(job.cb, handles[k], 0, 0, source ? im.sw : dw, source ? im.sh : dh);
      if (result < 0) failLine = blockBase + 6 * k;
    }
    if (result >= 0) {
      const int channels = std::min(im.src.Channels(), im.dst.Channels());
      int values[kMaxChannels];
      for (int i = 0; i < dh; ++i) {
        for (int j = 0; j < dw; ++j) {
          int maskValue = 0;
          bool inside;
          if (method == KTX_QUALITY_NEAREST) {
            double s, t;
            // Nearest maps the top left corner of the pixel, while the other methods map its
            // centre.
            inside = hmg.ToSource(static_cast<double>(j) / dw, static_cast<double>(i) / dh, s, t);
            const double su = inside ? std::floor(s * im.sw) : -1, sv = inside ? std::floor(t * im.sh) : -1;
            // Checked as doubles before the conversion to int. At s = 1, su equals sw and counts
            // as outside.
            inside = inside && su >= 0 && su < im.sw && sv >= 0 && sv < im.sh;
            if (inside) {
              for (int k = 0; k < channels; ++k) values[k] = *im.src.At(k, int(su), int(sv));
              if (masks) maskValue = *im.srcMask.At(0, int(su), int(sv));
            }
          } else {
            inside = Interpolate(im, hmg, (j + 0.5) / dw, (i + 0.5) / dh, method, values, maskValue);
          }
          for (int k = 0; k < channels; ++k)
            *im.dst.At(k, j, i) = inside ? static_cast<BYTE>(values[k]) : p.abFill[k];
          if (masks) *im.dstMask.At(0, j, i) = inside ? static_cast<BYTE>(maskValue) : 0;
        }
        job.Report(KTX_PHASE_PERCENT, i * 100 / dh);
      }
      // Nearest keeps its hard edges.
      if (method != KTX_QUALITY_NEAREST) EdgePass(im, hmg, corner, method, p.abFill);
    }
    // Covers blocks that were never fetched after an early failure, and runs while the locks are
    // still held.
    for (RowBlock* b : blocks) b->Release();
    job.Report(KTX_PHASE_END, 100);
  }
  // Stands after the inner block, so the Locks object is gone before the destination is freed.
  if (result < 0) {
    FreeDestination(ctx);
    return job.Fail(result, failLine);
  }
  return KTX_OK;
}

}  // namespace

// Tries the exact chain first and falls back to the projective mapping. The context is checked
// before Job is built on it, which is why that first failure fills the error record by hand.
int Warp(TransformContext& ctx, TransformError* error) {
  if (!ContextValid(&ctx, sizeof(WarpParam))) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_WARP, 1721};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_WARP);
  TransformBufferInfo info{};
  info.cbSize = sizeof(info);
  const int status = job.cb.pfnGetInfo(ctx.hSrc, &info);
  if (status < 0) return job.Fail(status, 1731);
  if (info.nWidth <= 0 || info.nHeight <= 0) return job.Fail(KTX_BAD_PARAMETER, 1474);
  const WarpParam& p = *static_cast<const WarpParam*>(ctx.pParam);
  const std::vector<Step> chain = RectangleChain(p.aptCorner, info.nWidth, info.nHeight);
  if (!chain.empty()) return RunChain(ctx, chain, error);
  return GeneralWarp(job, info, p);
}

}  // namespace ktx
