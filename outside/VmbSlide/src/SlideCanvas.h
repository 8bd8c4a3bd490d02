#pragma once
// Pictures fitted into the frames of a render: a picture file or a decoded
// video frame scaled to fit the frame, centred on the show's background.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace vmbslide {

class SlideCanvas {
 public:
  SlideCanvas() = default;
  ~SlideCanvas();
  SlideCanvas(const SlideCanvas&) = delete;
  SlideCanvas& operator=(const SlideCanvas&) = delete;

  // Fills a YUV 4:2:0 frame with the colour 0x00BBGGRR.
  static void Fill(AVFrame* frame, uint32_t colour);
  // Paints the picture file (upright as its orientation tag says, then
  // turned by `rotation`: 1 left, 2 right, 3 half a turn) into `frame` over
  // the colour. False, with the frame left in the colour, when the file
  // cannot be read.
  bool PaintPicture(const std::string& path, int rotation, AVFrame* frame, uint32_t colour);
  // Paints a decoded video frame into `frame` over the colour.
  bool PaintFrame(const AVFrame* source, AVFrame* frame, uint32_t colour);
  // Paints the picture file into packed RGB of width x height pixels
  // (`stride` bytes a row, top row first) over the colour.
  bool PaintPictureRgb(const std::string& path, int rotation, uint8_t* rgb, int width, int height, int stride,
                       uint32_t colour);
  // The same for a decoded video frame (a video slide's first picture).
  bool PaintFrameRgb(const AVFrame* source, uint8_t* rgb, int width, int height, int stride, uint32_t colour);
  // The picture a sound slide shows while its sound plays (the program's
  // sound picture: a light note on a dark ground), fitted as a picture.
  void PaintSound(AVFrame* frame, uint32_t colour);
  void PaintSoundRgb(uint8_t* rgb, int width, int height, int stride, uint32_t colour);

  // How wide a pixel of the target shows against its height (a TV frame's
  // pixels are not square), and the percent of each side kept free of the
  // picture (a television's safe area).
  void SetPixelAspect(double aspect) { m_pixelAspect = aspect > 0 ? aspect : 1.0; }
  void SetMargin(int percent);
  // Whether a picture smaller than the target is enlarged to fit (the
  // default) or shown at its own size.
  void SetEnlarge(bool enlarge) { m_enlarge = enlarge; }

 private:
  // The picture file decoded and turned: packed pixels of `format`.
  struct Decoded {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, bytes = 0, format = -1;
  };
  bool Decode(const std::string& path, int rotation, int boxWidth, int boxHeight, Decoded& out);
  // Where a width x height picture lands in a frame of the target's size.
  struct Place {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Place PlaceIn(int width, int height, int frameWidth, int frameHeight, int align) const;
  bool Fit(const uint8_t* const data[4], const int lines[4], int format, int width, int height, AVFrame* frame,
           uint32_t colour);
  bool FitRgb(const uint8_t* const data[4], const int lines[4], int format, int width, int height, uint8_t* rgb,
              int frameWidth, int frameHeight, int stride, uint32_t colour);
  SwsContext* m_sws = nullptr;
  AVFrame* m_fitted = nullptr;  // the scaled picture before it goes into the frame
  double m_pixelAspect = 1.0;
  int m_margin = 0;
  bool m_enlarge = true;
};

// target = a + (b - a) * weight / 256, plane by plane (same sizes).
void BlendFrames(const AVFrame* a, const AVFrame* b, int weight, AVFrame* target);

}  // namespace vmbslide
