#pragma once
// The sources of a subpicture stream. Each delivers subpicture units one at
// a time with their start and end times (90 kHz; end -1 = shown until the
// next unit):
// - CSpuBitmapSource: pixel maps from a provider object of the title or menu;
// - CSpuStreamSource: the units of an existing subpicture stream;
// - CSpuMaskSource: a menu's button mask picture, as the menu's highlight
//   subpicture with the highlight information for the navigation packs.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kdvdrec/media/SpuBuilder.h"
#include "platform/Com.h"

namespace kdvdrec {

class CMediaStream;

constexpr int kTvNtsc = 1;
constexpr int kTvPal = 2;
constexpr std::size_t kHighlightInfoSize = 694;
constexpr std::size_t kSpuPixelMapSize = 720 * 576;

// What the provider tells about each bitmap (64 bytes).
struct SpuBitmapDescription {
  std::int32_t frameNumber;  // first frame shown, from the stream's start
  std::int32_t endFrame;     // frame after the last one shown; not above frameNumber: until the next unit
  std::int32_t x;
  std::int32_t y;
  std::uint8_t colours[2];   // as in SpuPicture
  std::uint8_t contrasts[2];
  std::int32_t forced;
  std::int32_t reserved;     // 0
  std::uint8_t unused[36];
};
static_assert(sizeof(SpuBitmapDescription) == 64);

struct IKdvdSpuBitmapProvider : IUnknown {
  // Fills the pixel map (kSpuPixelMapSize bytes, one 0-3 value per pixel, rows
  // of `width`) and the description of the next bitmap. S_OK, 1 when there
  // are no more, anything else an error.
  virtual HRESULT NextBitmap(int* width, int* height, std::uint8_t* pixelMap, SpuBitmapDescription* description) = 0;
};

class ISpuSource {
 public:
  virtual ~ISpuSource() = default;
  // Loads the next unit: S_OK, S_FALSE when there are no more, or an error.
  virtual HRESULT LoadNext() = 0;
  // The highlight information the navigation packs carry (mask source only).
  virtual const std::uint8_t* HighlightInfo() const { return nullptr; }

  const std::vector<std::uint8_t>& Unit() const { return m_unit; }
  std::int64_t StartPts() const { return m_start; }
  std::int64_t EndPts() const { return m_end; }

 protected:
  std::vector<std::uint8_t> m_unit;
  std::int64_t m_start = -1;
  std::int64_t m_end = -1;
};

class CSpuBitmapSource : public ISpuSource {
 public:
  ~CSpuBitmapSource() override;
  // Keeps a reference to the provider and loads the first unit.
  HRESULT Open(IKdvdSpuBitmapProvider* provider, std::int64_t startPts, int tvSystem);
  HRESULT LoadNext() override;

 private:
  IKdvdSpuBitmapProvider* m_provider = nullptr;
  std::int64_t m_startPts = 0;
  bool m_pal = false;
  std::int32_t m_lastFrame = -1;
  std::vector<std::uint8_t> m_pixels;
};

class CSpuMaskSource : public ISpuSource {
 public:
  // Reads the mask picture (24-bit BMP of the TV frame's size) and builds its
  // single unit; the start time goes into bytes 2-5 of the caller's
  // highlight record, which is kept for the navigation packs.
  HRESULT Open(const char* maskPath, std::int64_t startPts, int tvSystem, std::uint8_t* highlight);
  HRESULT LoadNext() override;
  const std::uint8_t* HighlightInfo() const override { return m_highlight.data(); }

 private:
  std::array<std::uint8_t, kHighlightInfoSize> m_highlight{};
  bool m_open = false;
};

class CSpuStreamSource : public ISpuSource {
 public:
  CSpuStreamSource();
  ~CSpuStreamSource() override;
  // Opens the subpicture stream (selector 16 or 32 + n) of the media through
  // a media stream source; unit times move by startPts minus the source's
  // first VOBU start time.
  HRESULT Open(const char* pathList, int selector, int fileCount, std::int64_t startPts);
  HRESULT LoadNext() override;

 private:
  std::unique_ptr<CMediaStream> m_stream;
  std::int64_t m_shift = 0;
  std::int64_t m_lastStart = -1;
};

// Pixel class of a mask picture's pixel.
int MaskPixelClass(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

}  // namespace kdvdrec
