#pragma once
// Pictures the red-eye and background cleaning tests work on, and their
// measures: a drawn face whose pupils glow red from the flash, and a page
// of text under uneven light. Shared by the main window's and the viewer's
// plug-in tests.

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"

namespace plugintest {

constexpr int kFaceW = 320, kFaceH = 240;
constexpr int kEyes[2][2] = {{110, 100}, {210, 100}};
constexpr int kPupil = 9;

// A face: skin, the whites of the eyes, brown irises and pupils glowing red
// from the flash.
inline std::vector<BYTE> DrawnFace() {
  std::vector<BYTE> rgb(size_t(kFaceW) * kFaceH * 3);
  for (int y = 0; y < kFaceH; ++y)
    for (int x = 0; x < kFaceW; ++x) {
      int r = 222 - x / 20, g = 170 - x / 20, b = 138;
      for (const auto& e : kEyes) {
        const double d = std::hypot(x - e[0], y - e[1]);
        if (std::pow((x - e[0]) / 30.0, 2) + std::pow((y - e[1]) / 16.0, 2) <= 1) r = 235, g = 232, b = 228;
        if (d <= 17) r = 96, g = 70, b = 48;
        if (d <= kPupil) r = int(215 - 6 * d), g = 38, b = 44;
      }
      BYTE* p = &rgb[(size_t(y) * kFaceW + size_t(x)) * 3];
      p[0] = BYTE(r), p[1] = BYTE(g), p[2] = BYTE(b);
    }
  return rgb;
}

// The pixels of a picture file, with its size and bytes a pixel; empty when
// it cannot be read.
inline std::vector<BYTE> Pixels(const std::filesystem::path& path, int* w, int* h, int* bytes) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return {};
  DWORD type = 0;
  HBUF32 b = gfnReadFileToBuffer(data, nullptr, &type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  if (!b) return {};
  buf32GetWHU(b, w, h, bytes);
  std::vector<BYTE> px(size_t(*w) * size_t(*h) * size_t(*bytes));
  buf32GetMem(b, 0, 0, *w, *h, px.data());
  buf32Free(b);
  return px;
}

// How red the pupils are on average (red above the mean of green and blue).
inline double PupilRedness(const std::vector<BYTE>& rgb) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < kFaceH; ++y)
    for (int x = 0; x < kFaceW; ++x)
      for (const auto& e : kEyes)
        if (std::hypot(x - e[0], y - e[1]) <= kPupil) {
          const BYTE* p = &rgb[(size_t(y) * kFaceW + size_t(x)) * 3];
          sum += std::max(0.0, p[0] - (p[1] + p[2]) / 2.0);
          ++n;
        }
  return sum / n;
}

// A click on the picture box of the red-eye dialog at a picture pixel (the
// picture fits the box unscaled).
inline void ClickPicture(wxDialog* d, int x, int y) {
  wxWindow* box = d->FindWindow(1001);
  if (!box) return;
  const wxSize client = box->GetClientSize();
  const wxPoint at((client.x - kFaceW) / 2 + x, (client.y - kFaceH) / 2 + y);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetEventObject(box);
    box->HandleWindowEvent(e);
  }
}

inline void WritePicture(const std::filesystem::path& path, const std::vector<BYTE>& rgb, int w, int h) {
  HBUF32 b = nullptr;
  ASSERT_TRUE(buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr));
  ASSERT_TRUE(buf32MergeMem(b, 0, 0, rgb.data(), w, h));
  ASSERT_EQ(kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("PNG", 0), b, nullptr, IMGTYPE_RGB24, 0, 0,
                              nullptr, nullptr), KF_OK);
  buf32Free(b);
}

// Lines of dark ink on paper lit brightly at the top left and dimly at the
// bottom right.
struct Page {
  static constexpr int w = 400, h = 300;
  std::vector<BYTE> rgb;
  std::vector<bool> ink;

  Page() : rgb(size_t(w) * h * 3), ink(size_t(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double light = 110 + 140 * std::exp(-(std::pow(x / 320.0, 2) + std::pow(y / 250.0, 2)));
        const bool stroke = y > 20 && y < h - 20 && y % 24 >= 8 && y % 24 < 13 && x > 20 && x < w - 20 && x % 53 < 38;
        ink[size_t(y) * w + size_t(x)] = stroke;
        const double r = stroke ? 0.12 : 0.93;
        BYTE* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
        p[0] = BYTE(light * r), p[1] = BYTE(light * r * 0.94), p[2] = BYTE(light * r * 0.8);
      }
  }

  // The spread of the paper's brightness (rows between the lines of text)
  // and the ink's mean, of pixels `px` of `channels` bytes each.
  void Measure(const std::vector<BYTE>& px, int channels, double* spread, double* inkMean) const {
    double sum = 0, sum2 = 0, inkSum = 0;
    int n = 0, inkN = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE* p = &px[(size_t(y) * w + size_t(x)) * size_t(channels)];
        double l = 0;
        for (int c = 0; c < channels; ++c) l += p[c];
        l /= channels;
        if (ink[size_t(y) * w + size_t(x)]) {
          inkSum += l;
          ++inkN;
        } else if (y % 24 >= 17 || y % 24 < 4) {
          sum += l;
          sum2 += l * l;
          ++n;
        }
      }
    *spread = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    *inkMean = inkSum / inkN;
  }
};

}  // namespace plugintest
