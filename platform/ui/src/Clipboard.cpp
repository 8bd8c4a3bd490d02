/*
 * Moves pictures and file lists to and from the desktop clipboard through wxTheClipboard. Each
 * operation holds it open by a scope object and fails when it cannot be opened. A picture is
 * offered both as a .bmp file image and as a plain bitmap, and reading tries them in that order,
 * so that a DIB keeps its depth and palette where the first form is understood.
 */
#include "platform/ui/Clipboard.h"

#include <memory>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "platform/ui/DibImage.h"
#include "platform/ui/ImageHandlers.h"

namespace platform::ui {
namespace {

// Opens the clipboard for one operation and closes it again.
class ClipboardScope {
 public:
  ClipboardScope() : open_(wxTheClipboard->Open()) {}
  ~ClipboardScope() {
    if (open_) wxTheClipboard->Close();
  }
  bool ok() const { return open_; }

 private:
  bool open_;
};

wxDataFormat BmpFormat() { return wxDataFormat("image/bmp"); }

// Pictures travel on the desktop clipboard as PNG too.
void EnsurePngHandler() { EnsureImageHandlers(); }

}  // namespace

bool SetClipboardDib(std::span<const uint8_t> packed) {
  EnsurePngHandler();
  wxBitmap bitmap = DibToBitmap(packed);
  std::vector<uint8_t> file;
  if (!bitmap.IsOk() || !FileFromPackedDib(packed, file)) return false;
  // Conversion comes first, so a DIB that cannot be read leaves the clipboard as it was.
  ClipboardScope scope;
  if (!scope.ok()) return false;
  // The DIB's own bytes (as a .bmp image, so that its depth and palette stay
  // as they are) and a picture that every desktop program can paste.
  auto all = std::make_unique<wxDataObjectComposite>();
  auto bytes = std::make_unique<wxCustomDataObject>(BmpFormat());
  bytes->SetData(file.size(), file.data());
  all->Add(bytes.release(), true);
  all->Add(new wxBitmapDataObject(bitmap));
  // The clipboard takes ownership of the data object, hence release().
  return wxTheClipboard->SetData(all.release());
}

bool GetClipboardDib(std::vector<uint8_t>& packed) {
  packed.clear();
  EnsurePngHandler();
  ClipboardScope scope;
  if (!scope.ok()) return false;
  if (wxTheClipboard->IsSupported(BmpFormat())) {
    wxCustomDataObject bytes(BmpFormat());
    if (wxTheClipboard->GetData(bytes)) {
      const auto* p = static_cast<const uint8_t*>(bytes.GetData());
      if (p && PackedDibFromFile({p, bytes.GetSize()}, packed)) return true;
    }
  }
  // Reached also when the BMP bytes were offered but could not be fetched or parsed.
  if (!wxTheClipboard->IsSupported(wxDF_BITMAP)) return false;
  wxBitmapDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  wxImage image = data.GetBitmap().ConvertToImage();
  return ImageToDib(image, packed, image.HasAlpha() ? 32 : 24);
}

bool SetClipboardFiles(const std::vector<std::string>& paths) {
  // Refused before the clipboard is opened, so an empty list does not replace what is there.
  if (paths.empty()) return false;
  ClipboardScope scope;
  if (!scope.ok()) return false;
  auto data = std::make_unique<wxFileDataObject>();
  for (const auto& p : paths) data->AddFile(wxString::FromUTF8(p));
  return wxTheClipboard->SetData(data.release());
}

bool GetClipboardFiles(std::vector<std::string>& paths) {
  paths.clear();
  ClipboardScope scope;
  if (!scope.ok() || !wxTheClipboard->IsSupported(wxDF_FILENAME)) return false;
  wxFileDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  for (const wxString& f : data.GetFilenames()) paths.push_back(f.utf8_string());
  return !paths.empty();
}

bool IsClipboardFormatAvailable(UINT format) {
  ClipboardScope scope;
  if (!scope.ok()) return false;
  // Either form will do, as GetClipboardDib reads both; true means that one is offered, not that
  // its bytes will parse.
  if (format == CF_DIB)
    return wxTheClipboard->IsSupported(BmpFormat()) || wxTheClipboard->IsSupported(wxDF_BITMAP);
  if (format == CF_HDROP) return wxTheClipboard->IsSupported(wxDF_FILENAME);
  return false;
}

}  // namespace platform::ui
