#pragma once
// Pictures fitted into the frames of a render: a picture file or a decoded
// video frame scaled to fit the frame, centred on the show's background.

#include <string>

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
  // Paints the picture file (turned by `rotation`: 1 left, 2 right, 3 half
  // a turn) into `frame` over the colour. False, with the frame left in the
  // colour, when the file cannot be read.
  bool PaintPicture(const std::string& path, int rotation, AVFrame* frame, uint32_t colour);
  // Paints a decoded video frame into `frame` over the colour.
  bool PaintFrame(const AVFrame* source, AVFrame* frame, uint32_t colour);

 private:
  bool Fit(const uint8_t* const data[4], const int lines[4], int format, int width, int height, AVFrame* frame,
           uint32_t colour);
  SwsContext* m_sws = nullptr;
};

// target = a + (b - a) * weight / 256, plane by plane (same sizes).
void BlendFrames(const AVFrame* a, const AVFrame* b, int weight, AVFrame* target);

}  // namespace vmbslide
