#pragma once
// Helpers of the engine's tests: buffers of the buffer library, a request
// over them, and callbacks that count what the engine makes and frees, can
// report another type code and can fail a chosen row request.

#include <gtest/gtest.h>

#include <vector>

#include "k32Base/k32Base.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/ktx.h"

namespace ktxtest {

struct Counting {
  static inline int created = 0;
  static inline int freed = 0;
  static inline int typeOverride = 0;     // reported instead of the real code when not 0
  static inline int failRowsAfter = -1;   // the row request that fails (-1: none)
  static inline int rowCalls = 0;
  static inline int palettesGiven = 0;

  static void Reset() {
    created = freed = typeOverride = rowCalls = palettesGiven = 0;
    failRowsAfter = -1;
  }
  static int GetInfo(KTXHANDLE h, TransformBufferInfo* i) {
    const int s = ktx::BufferCallbacks()->pfnGetInfo(h, i);
    if (s == KTX_OK && typeOverride) i->nType = typeOverride;
    return s;
  }
  static int Create(TransformBufferInfo* i, KTXHANDLE* out) {
    const int s = ktx::BufferCallbacks()->pfnCreate(i, out);
    if (s == KTX_OK) ++created;
    return s;
  }
  static int Free(KTXHANDLE h) {
    ++freed;
    return ktx::BufferCallbacks()->pfnFree(h);
  }
  static int GetRows(KTXHANDLE h, TransformRows* r) {
    if (failRowsAfter >= 0 && rowCalls++ >= failRowsAfter) return -7;
    return ktx::BufferCallbacks()->pfnGetRows(h, r);
  }
  static int GetPalette(KTXHANDLE h, TransformPalette* p) {
    ++palettesGiven;
    return ktx::BufferCallbacks()->pfnGetPalette(h, p);
  }
  static TransformCallbacks* Table() {
    static TransformCallbacks t = [] {
      TransformCallbacks c = *ktx::BufferCallbacks();
      c.pfnGetInfo = GetInfo;
      c.pfnCreate = Create;
      c.pfnFree = Free;
      c.pfnGetRows = GetRows;
      c.pfnGetPalette = GetPalette;
      return c;
    }();
    return &t;
  }
};

// A buffer that frees itself.
struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hgt, const std::vector<BYTE>& pixels = {}) {
    EXPECT_TRUE(buf32Alloc(&h, bits, w, hgt, 0, nullptr));
    if (!pixels.empty()) {
      EXPECT_TRUE(buf32MergeMem(h, 0, 0, pixels.data(), w, hgt));
    }
  }
  explicit Buf(KTXHANDLE made) : h(static_cast<HBUF32>(made)) {}
  ~Buf() {
    if (h) buf32Free(h);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  int Width() const {
    int w = 0;
    buf32GetWHU(h, &w, nullptr, nullptr);
    return w;
  }
  int Height() const {
    int v = 0;
    buf32GetWHU(h, nullptr, &v, nullptr);
    return v;
  }
  std::vector<BYTE> Pixels() const {
    int w = 0, hh = 0, b = 0;
    buf32GetWHU(h, &w, &hh, &b);
    std::vector<BYTE> v(size_t(w) * size_t(hh) * size_t(b));
    buf32GetMem(h, 0, 0, w, hh, v.data());
    return v;
  }
};

// A request for one transform over counting callbacks.
struct Request {
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  TransformContext ctx{};
  TransformError error{0, 0, 0};

  template <typename P>
  Request(HBUF32 source, int quality, P& param) {
    Counting::Reset();
    ctx = TransformContext{sizeof(TransformContext), source, nullptr, nullptr, nullptr, quality,
                           Counting::Table(), &progress, static_cast<int>(sizeof(P)), &param};
  }
  int Run(int type) { return TransformEffect(type, &ctx, &error); }
  // Takes the destination (and mask) over, so that it is freed with the Buf.
  void TakeInto(Buf& dest) { dest.h = static_cast<HBUF32>(ctx.hDest); ctx.hDest = nullptr; }
};

// Three 8-bit channels from one value per pixel (the same in each channel
// but offset by channel: v, v + 1, v + 2).
inline std::vector<BYTE> Rgb(const std::vector<int>& values) {
  std::vector<BYTE> out;
  for (int v : values) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v + 1));
    out.push_back(static_cast<BYTE>(v + 2));
  }
  return out;
}

inline std::vector<int> FirstChannel(const std::vector<BYTE>& rgb) {
  std::vector<int> out;
  for (size_t i = 0; i < rgb.size(); i += 3) out.push_back(rgb[i]);
  return out;
}

}  // namespace ktxtest
