/*
 * Turns packed DIBs into wxImage and wxBitmap pictures and back, and draws them on a device
 * context. An uncompressed 24-bit DIB has its rows copied directly, while other kinds pass through
 * DecodePackedDib as four-channel pixels. DibToBitmap falls back on DibToImage, which DrawDib also
 * uses, and BitmapToDib goes by way of ImageToDib to EncodePackedDib. Failure comes back as an
 * invalid picture or as false.
 */
#include "platform/ui/DibImage.h"

#include <wx/dcmemory.h>

#ifdef __WXGTK3__
#include <cairo.h>
#endif

namespace platform::ui {

wxImage DibToImage(std::span<const uint8_t> packed, std::string* error) {
  // Thumbnails are 24-bit DIBs, turned into pictures while the list paints:
  // their rows go straight into the picture, without the four-channel copy
  // every other kind is decoded through.
  DibInfo info;
  if (ParseDibHeader(packed, info) && info.bitCount == 24 && info.compression == BI_RGB) {
    wxImage image(info.width, info.height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < info.height; ++y) {
      // Each row is looked up anew, so padding at a DIB row's end is skipped, while rgb runs on
      // through wxImage's unpadded rows.
      const uint8_t* row = DibRow(packed, info, y).data();
      for (int x = 0; x < info.width; ++x, row += 3, rgb += 3) {
        rgb[0] = row[2];
        rgb[1] = row[1];
        rgb[2] = row[0];
      }
    }
    return image;
  }
  DibPixels px;
  if (!DecodePackedDib(packed, px, error)) return wxImage();
  wxImage image(px.width, px.height, false);
  // The alpha plane must exist before GetAlpha is asked for it; an opaque picture gets none, so
  // HasAlpha stays false for DrawDib.
  if (px.hasAlpha) image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = px.hasAlpha ? image.GetAlpha() : nullptr;
  // Widened before multiplying, so the pixel count is not computed in int.
  size_t n = size_t(px.width) * px.height;
  for (size_t i = 0; i < n; ++i) {
    rgb[i * 3] = px.rgba[i * 4];
    rgb[i * 3 + 1] = px.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = px.rgba[i * 4 + 2];
    if (alpha) alpha[i] = px.rgba[i * 4 + 3];
  }
  return image;
}

wxBitmap DibToBitmap(std::span<const uint8_t> packed, std::string* error) {
#ifdef __WXGTK3__
  // A 24-bit DIB's rows go straight into the bitmap's Cairo picture: by way
  // of a wxImage they would be copied into the image, then into a GdkPixbuf,
  // and at the bitmap's first drawing once more into a Cairo picture.
  DibInfo info;
  if (ParseDibHeader(packed, info) && info.bitCount == 24 && info.compression == BI_RGB) {
    wxBitmap bitmap(info.width, info.height, 24);
    cairo_t* cr = bitmap.IsOk() ? bitmap.CairoCreate() : nullptr;
    cairo_surface_t* surface = cr ? cairo_get_target(cr) : nullptr;
    // The loop below writes raw 32-bit pixels, so kind, format and size must all match; otherwise
    // the DIB takes the wxImage route.
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 &&
        cairo_image_surface_get_width(surface) == info.width && cairo_image_surface_get_height(surface) == info.height) {
      // Cairo needs a flush before its pixels are touched directly and mark_dirty afterwards, or
      // it may work from stale contents.
      cairo_surface_flush(surface);
      unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < info.height; ++y) {
        const uint8_t* row = DibRow(packed, info, y).data();
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Blue, green, red bytes 10 20 30 (hex) become the pixel 0xFF302010.
        for (int x = 0; x < info.width; ++x, row += 3)
          out[x] = 0xFF000000u | uint32_t{row[2]} << 16 | uint32_t{row[1]} << 8 | row[0];
      }
      cairo_surface_mark_dirty(surface);
      cairo_destroy(cr);
      return bitmap;
    }
    // The surface is only borrowed from cr, so releasing the context is all the cleanup the
    // fallback needs.
    if (cr) cairo_destroy(cr);
  }
#endif
  wxImage image = DibToImage(packed, error);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

bool ImageToDib(const wxImage& image, std::vector<uint8_t>& packed, int bitCount, std::string* error) {
  packed.clear();
  if (!image.IsOk()) {
    if (error) *error = "no picture";
    return false;
  }
  DibPixels px;
  px.width = image.GetWidth();
  px.height = image.GetHeight();
  px.hasAlpha = image.HasAlpha();
  size_t n = size_t(px.width) * px.height;
  px.rgba.resize(n * 4);
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  for (size_t i = 0; i < n; ++i) {
    px.rgba[i * 4] = rgb[i * 3];
    px.rgba[i * 4 + 1] = rgb[i * 3 + 1];
    px.rgba[i * 4 + 2] = rgb[i * 3 + 2];
    // Without an alpha plane every pixel is encoded as opaque.
    px.rgba[i * 4 + 3] = alpha ? alpha[i] : 255;
  }
  DibEncodeOptions opt;
  opt.bitCount = bitCount;
  return EncodePackedDib(px, opt, packed, error);
}

bool BitmapToDib(const wxBitmap& bitmap, std::vector<uint8_t>& packed, int bitCount, std::string* error) {
  if (!bitmap.IsOk()) {
    if (error) *error = "no picture";
    // Cleared here too, since this return never reaches ImageToDib, which empties the buffer
    // itself.
    packed.clear();
    return false;
  }
  return ImageToDib(bitmap.ConvertToImage(), packed, bitCount, error);
}

bool DrawDib(wxDC& dc, const wxRect& dest, std::span<const uint8_t> packed, const wxRect* source) {
  wxImage image = DibToImage(packed);
  if (!image.IsOk() || dest.width <= 0 || dest.height <= 0) return false;
  wxRect src(0, 0, image.GetWidth(), image.GetHeight());
  // The source is cut to the picture but dest keeps its size: in a picture 100 wide, a source at x
  // 80 of width 40 shrinks to 20, stretched over all of dest.
  if (source) src = source->Intersect(src);
  if (src.IsEmpty()) return false;
  wxBitmap bitmap(image);
  wxMemoryDC mem(bitmap);
  return dc.StretchBlit(dest.x, dest.y, dest.width, dest.height, &mem, src.x, src.y, src.width,
                        src.height, wxCOPY, image.HasAlpha());
}

}  // namespace platform::ui
