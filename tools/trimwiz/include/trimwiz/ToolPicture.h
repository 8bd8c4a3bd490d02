#pragma once
// The picture an edit tool hands out for its icon (slot 8 of the edit-tool
// interface). It is a dispatch object, as that slot hands out, answering the
// picture dispatch id too (without late binding, as our tools), and
// IToolPicture for what a caller draws: the kind, the size in pixels and the
// pixels, rows top first, four bytes each (red, green, blue, alpha). The
// object owns its pixels and keeps its server module loaded while it lives.

#include <cstdint>
#include <vector>

#include "platform/ComObject.h"
#include "trimwiz/IAdjustTool.h"

constexpr IID DIID_PictureDisp = platform::GuidFromText("{7BF80981-BF32-101A-8BBB-00AA00300CAB}");
constexpr SHORT kPictureTypeIcon = 3;

struct IToolPicture : IDispatch {
  static constexpr IID Iid() { return platform::GuidFromText("{22185AF4-6319-431C-A413-3D3379446030}"); }
  virtual SHORT GetType() = 0;
  virtual LONG GetWidth() = 0;
  virtual LONG GetHeight() = 0;
  virtual const BYTE* GetPixels() = 0;  // width x height x 4 bytes

 protected:
  ~IToolPicture() = default;
};

namespace trimwiz {

// The editing tools' own icon in their resource library KIPARES.
constexpr UINT kToolIcon = 215;

// A new picture (one reference) of `width` x `height` pixels taken from
// `rgba`; null when the size and the pixels disagree.
IToolPicture* MakeToolPicture(platform::ServerLock* lock, SHORT type, int width, int height,
                              std::vector<uint8_t> rgba);

// The tools' icon as a new picture (one reference); null when the icon cannot
// be loaded or the picture made.
IDispatch* LoadToolIconPicture(platform::ServerLock* lock);

}  // namespace trimwiz
