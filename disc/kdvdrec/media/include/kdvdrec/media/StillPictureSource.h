#pragma once
// Still pictures as DVD video: each is one MPEG-2 intra picture coded with
// the finest quantiser that fits the encoder's output buffer, handed to the
// multiplexer with its display duration.
//
// - MenuStill: a menu background from a BMP file, coded once before
//   multiplexing.
// - SlideSource: the slides of a photo title, rendered by the title's slide
//   provider, fitted into the TV frame and coded when the multiplexer asks.

#include <cstdint>
#include <memory>
#include <string>

#include "kdvdrec/media/KMpeg2Enc.h"
#include "platform/Com.h"

namespace kdvdrec {

struct IStillPictureSource {
  virtual ~IStillPictureSource() = default;
  virtual int Count() = 0;
  // Copies the next coded picture into `buffer`; `bytes` gets its size and
  // `frames` its display duration in frames.
  virtual HRESULT EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) = 0;
};

// The slide provider of a photo title (an object of the disc project layer),
// asked for by this id from the title's slide list.
constexpr IID IID_IKdvdSlideProvider = platform::GuidFromText("{8E1B7C52-3F0A-4D7E-9B61-5C2A8D4F7E19}");
struct IKdvdSlideProvider : IUnknown {
  // slot 3
  virtual HRESULT GetSlideCount(int* count) = 0;
  // slot 4: the duration byte (seconds) and two further bytes
  virtual HRESULT GetSlideTiming(int index, std::uint8_t* duration, std::uint8_t* extra1, std::uint8_t* extra2) = 0;
  // slot 5: margin in percent, filter mode, duration in seconds (0: take slot
  // 4's byte; negative: 2000 seconds)
  virtual HRESULT GetSlideLayout(int index, int* marginPercent, int* filterMode, int* seconds) = 0;
  // slot 6: the picture's size and pixel aspect (numerator / denominator)
  virtual HRESULT GetSlideSize(int index, int* width, int* height, int* aspectNum, int* aspectDen) = 0;
  // slot 7: renders the slide at width x height into `rgb` (24-bit rows padded
  // to 4 bytes, bottom row first)
  virtual HRESULT RenderSlide(int index, int width, int height, std::uint8_t* rgb) = 0;
};

// The size at which a w x h picture of pixel aspect m / l fills the TV frame
// (720 wide, 576 or 480 high, less the margin) without distortion.
HRESULT FitSlide(bool pal, int marginPercent, int width, int height, int aspectNum, int aspectDen, int* outWidth,
                 int* outHeight);

// Frames that a slide of the given seconds lasts.
int FramesForSeconds(bool pal, int seconds);

class MenuStill : public IStillPictureSource {
 public:
  HRESULT Prepare(const char* bitmapPath, int filterMode, int seconds);
  int Count() override { return 1; }
  HRESULT EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) override;
  bool IsPal() const { return m_encoder && m_encoder->IsPal(); }

 private:
  std::string m_path;
  int m_filterMode = 0;
  int m_frames = 0;
  std::unique_ptr<CKMpeg2Enc> m_encoder;
};

class SlideSource : public IStillPictureSource {
 public:
  // The provider stays the caller's (a reference is held while the source lives).
  SlideSource(IKdvdSlideProvider* provider, bool pal);
  ~SlideSource() override;
  SlideSource(const SlideSource&) = delete;
  SlideSource& operator=(const SlideSource&) = delete;

  HRESULT Start();
  int Count() override { return m_slideCount; }
  HRESULT EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) override;

 private:
  IKdvdSlideProvider* m_provider;
  bool m_pal;
  std::unique_ptr<CKMpeg2Enc> m_encoder;
  int m_slidesDone = 0;
  int m_framesSoFar = 0;
  int m_slideCount = 0;
};

}  // namespace kdvdrec
