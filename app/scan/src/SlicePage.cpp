/*
 * Cuts a scanned page into its photos and saves them as files, followed by the whole page if the
 * settings ask for it. Detection may run on a converted copy, but the photos are extracted from
 * the page itself, so they keep its depth. The lid colour found by the detection fills what lies
 * outside a photo. An image is named first and recorded as saved only after its write succeeds; a
 * failure makes the result FALSE but shows at most one message per page.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "k32Cvt/k32Cvt.h"
#include "scan/AcquireManager.h"
#include "scan/AutoSlicing.h"
#include "scan/PhotoRegions.h"
#include "scan/RegionExtraction.h"

namespace scan {
namespace {

// Out() does not free what is already held, so let one object receive one buffer only.
class OwnedBuffer {
 public:
  ~OwnedBuffer() {
    if (b_) buf32Free(b_);
  }
  HBUF32* Out() { return &b_; }
  HBUF32 Get() const { return b_; }

 private:
  HBUF32 b_ = nullptr;
};

// The page in a type the detection reads: 24-bit colour, 8-bit grey, or
// 1 bit. Colour and grey pages are read as they are; others are converted.
bool MakeWorkingCopy(HBUF32 page, DWORD dataType, HPALETTE palette, OwnedBuffer* converted, HBUF32* working, bool* grey) {
  *grey = false;
  if (dataType == IMGTYPE_RGB24 || dataType == IMGTYPE_GREY8) {
    *working = page;
    return true;
  }
  // Both grey cases yield a single channel; the flag tells the caller to spread the first
  // background byte over all three.
  const bool toGrey = dataType == IMGTYPE_BILEVEL || dataType == IMGTYPE_GREY16;
  *grey = toGrey;
  if (!cvt32BufType(2, nullptr, dataType, toGrey ? IMGTYPE_GREY8 : IMGTYPE_RGB24, page, converted->Out(), nullptr,
                    palette, 0, 0, 0))
    return false;
  *working = converted->Get();
  return true;
}

}  // namespace

BOOL SlicePage(CAcquireManager& manager, HBUF32 page, int resolution, DWORD dataType, HPALETTE palette) {
  if (!page) return FALSE;
  const AutoSlicingSettings& s = ProgramSlicingState().settings;
  bool ok = true;
  bool failureShown = false;
  auto fail = [&] {
    ok = false;
    if (!failureShown && manager.Host()) manager.Host()->ShowMessage(kIdsAcquireFailed);
    failureShown = true;
  };

  std::vector<PHOTOQUAD> regions(kMaxPhotoRegions);
  int count = 0;
  BYTE background[3] = {};
  {
    // A converted copy lives only in this block; regions, count and background are all that is
    // needed from it later.
    OwnedBuffer converted;
    HBUF32 working = nullptr;
    bool grey = false;
    const DETECTPARAMS params{24, s.Auto, std::clamp(s.ImgNumber, kMinImgNumber, kMaxImgNumber),
                              std::clamp(s.Tolerance, 0, kMaxTolerance), 0, std::clamp(s.BackColor, 0, kMaxBackColor)};
    if (!MakeWorkingCopy(page, dataType, palette, &converted, &working, &grey) ||
        !DetectPhotoRegions(working, &params, regions.data(), &count, background)) {
      // With no regions the loop below does nothing, yet the whole page is still saved if Include
      // is set.
      count = 0;
      fail();
    }
    if (grey) background[1] = background[2] = background[0];
  }

  // The colour outside each photo: the lid's, in the page's layout.
  BYTE fill[8] = {};
  if (dataType == IMGTYPE_GREY8 || dataType == IMGTYPE_BILEVEL) {
    std::memset(fill, background[0], 3);
  } else if (dataType == IMGTYPE_RGB48 || dataType == IMGTYPE_GREY16 || dataType == IMGTYPE_RGBA64) {
    for (int c = 0; c < 3; ++c) {
      // A lid value of 232 becomes 232 << 8 = 59392 in a 16-bit channel.
      const uint16_t v = static_cast<uint16_t>(background[c] << 8);
      std::memcpy(fill + 2 * c, &v, 2);
    }
  } else {
    std::memcpy(fill, background, 3);
  }

  for (int i = 0; i < count; ++i) {
    HBUF32 photo = nullptr;
    // A failed extraction ends the photos, unlike a failed write, but the Include step still runs.
    if (!ExtractRegionImage(page, fill, &regions[i], &photo)) {
      fail();
      break;
    }
    std::string path;
    // A photo that cannot be named or written is reported once; the other
    // photos go on.
    if (!manager.MakeNextFileName(&path)) {
      fail();
    } else if (manager.ConvertAndWrite(path, &photo, palette, dataType, resolution) != 1) {
      fail();
    } else {
      manager.AddSavedFile(path);
    }
    buf32Free(photo);
  }

  if (s.Include) {
    std::string path;
    if (!manager.MakeNextFileName(&path)) {
      fail();
    } else {
      HBUF32 copy = nullptr;
      // The write gets the address of a duplicate, so the caller's page keeps its handle.
      if (!buf32DupBuf(page, &copy)) {
        fail();
      } else {
        if (manager.ConvertAndWrite(path, &copy, palette, dataType, resolution) == 1) manager.AddSavedFile(path);
        else fail();
        buf32Free(copy);
      }
    }
  }
  return ok ? TRUE : FALSE;
}

}  // namespace scan
