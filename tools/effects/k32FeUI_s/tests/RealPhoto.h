#pragma once
// A camera photo of the test data as an image buffer, enlarged so that the
// dialogs' previews have something to show.

#include <string>
#include <vector>

#include <wx/image.h>

#include "k32Base/k32Base.h"

namespace k32feui::testing {

inline HBUF32 RealPhoto(const std::string& name, int scale = 5) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  wxImage image;
  if (!image.LoadFile(std::string(EFFECT_TEST_PHOTOS) + "/" + name, wxBITMAP_TYPE_JPEG)) return nullptr;
  image.Rescale(image.GetWidth() * scale, image.GetHeight() * scale, wxIMAGE_QUALITY_BICUBIC);
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, image.GetWidth(), image.GetHeight(), BUF32_KIND_PLAIN, nullptr)) return nullptr;
  const size_t stride = size_t(image.GetWidth()) * 3;
  for (int y = 0; y < image.GetHeight(); ++y)
    buf32Line(b, y, BUF32_LINE_WRITE, image.GetData() + stride * size_t(y));
  return b;
}

}  // namespace k32feui::testing
