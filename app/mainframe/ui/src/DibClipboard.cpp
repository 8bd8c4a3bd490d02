/*
 * Offers a picture to the clipboard as BMP file bytes, built from its path when the data is first
 * asked for.
 */
#include "mainframeui/DibClipboard.h"

#include <cstring>

#include <wx/clipbrd.h>

CDibDataObject::CDibDataObject(std::string path)
    : wxDataObjectSimple(wxDataFormat("image/bmp")), m_source(std::move(path)) {}

const std::vector<uint8_t>& CDibDataObject::Rendered() const {
  if (!m_rendered) {
    // Set before the attempt, so a failed rendering stays empty and is not tried again.
    m_rendered = true;
    std::vector<uint8_t> dib;
    if (m_source.OnRenderGlobalData(CF_DIB, dib)) m_bmp = DibToBmpFile(dib);
  }
  return m_bmp;
}

size_t CDibDataObject::GetDataSize() const { return Rendered().size(); }

bool CDibDataObject::GetDataHere(void* buf) const {
  const std::vector<uint8_t>& bmp = Rendered();
  if (bmp.empty() || !buf) return false;
  std::memcpy(buf, bmp.data(), bmp.size());
  return true;
}

bool PutPictureOnClipboard(const std::string& path) {
  if (path.empty() || !wxTheClipboard->Open()) return false;
  // The clipboard takes ownership of the object, so it is not deleted here.
  const bool set = wxTheClipboard->SetData(new CDibDataObject(path));
  wxTheClipboard->Close();
  return set;
}
