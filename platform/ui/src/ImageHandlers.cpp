#include "platform/ui/ImageHandlers.h"

#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagiff.h>
#include <wx/imagjpeg.h>
#include <wx/imagpcx.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagtiff.h>
#include <wx/imagxpm.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"

namespace platform::ui {
namespace {

// Whether every chunk of the PNG in `in`, from its position to its end,
// fits in the stream; image data is exempt (libpng streams it, so a file cut
// inside it still shows what it holds). The position is given back.
bool ChunksFit(wxInputStream& in) {
  const wxFileOffset start = in.TellI();
  const wxFileOffset length = in.GetLength();
  if (start == wxInvalidOffset || length == wxInvalidOffset || !in.IsSeekable()) return true;
  const uint64_t size = static_cast<uint64_t>(length - start);
  bool fit = true;
  for (uint64_t at = 8; at + 8 <= size;) {
    uint8_t header[8];
    if (in.SeekI(start + static_cast<wxFileOffset>(at)) == wxInvalidOffset ||
        in.Read(header, sizeof header).LastRead() != sizeof header)
      break;
    const uint64_t end = at + 12 + platform::LoadBE32(header);
    if (end > size && std::memcmp(header + 4, "IDAT", 4) != 0) {
      fit = false;
      break;
    }
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    at = end;
  }
  in.Reset();
  in.SeekI(start);
  return fit;
}

class CheckedPngHandler : public wxPNGHandler {
 public:
  bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override {
    if (!ChunksFit(stream)) {
      if (verbose) wxLogError("PNG: a chunk runs past the end of the file.");
      return false;
    }
    return wxPNGHandler::LoadFile(image, stream, verbose, index);
  }
};

}  // namespace

void EnsureImageHandlers() {
  // The stock readers of the kinds not read yet, one by one: another part
  // of the process may have added one already (a plain PNG writer), and
  // the toolkit refuses a second of a kind with a debug line on the
  // terminal. Then ours in place of the stock PNG reader.
  using Make = wxImageHandler* (*)();
  static const struct {
    wxBitmapType type;
    Make make;
  } kStock[] = {
      {wxBITMAP_TYPE_JPEG, []() -> wxImageHandler* { return new wxJPEGHandler; }},
      {wxBITMAP_TYPE_TIFF, []() -> wxImageHandler* { return new wxTIFFHandler; }},
      {wxBITMAP_TYPE_GIF, []() -> wxImageHandler* { return new wxGIFHandler; }},
      {wxBITMAP_TYPE_PNM, []() -> wxImageHandler* { return new wxPNMHandler; }},
      {wxBITMAP_TYPE_PCX, []() -> wxImageHandler* { return new wxPCXHandler; }},
      {wxBITMAP_TYPE_IFF, []() -> wxImageHandler* { return new wxIFFHandler; }},
      {wxBITMAP_TYPE_ICO, []() -> wxImageHandler* { return new wxICOHandler; }},
      {wxBITMAP_TYPE_CUR, []() -> wxImageHandler* { return new wxCURHandler; }},
      {wxBITMAP_TYPE_ANI, []() -> wxImageHandler* { return new wxANIHandler; }},
      {wxBITMAP_TYPE_TGA, []() -> wxImageHandler* { return new wxTGAHandler; }},
      {wxBITMAP_TYPE_XPM, []() -> wxImageHandler* { return new wxXPMHandler; }},
  };
  for (const auto& stock : kStock)
    if (!wxImage::FindHandler(stock.type)) wxImage::AddHandler(stock.make());
  if (!dynamic_cast<CheckedPngHandler*>(wxImage::FindHandler(wxBITMAP_TYPE_PNG))) {
    if (wxImageHandler* stock = wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::RemoveHandler(stock->GetName());
    wxImage::InsertHandler(new CheckedPngHandler);
  }
}

}  // namespace platform::ui
