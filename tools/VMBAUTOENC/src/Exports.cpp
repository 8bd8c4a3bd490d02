// The library's exports and what it holds while loaded: its resource
// library and the bitmaps the enhancer hands out.

#include <wx/bitmap.h>
#include <wx/image.h>

#include <vector>

#include "AutoEnhancerDlg.h"
#include "k32Cvt/DisplayBitmap.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Messages.h"

namespace {

constexpr char kResourceLibrary[] = "VmbAutoEnc_Res";

// The resource library, loaded with the first use and freed with the
// library.
class Resources {
 public:
  HINSTANCE Get() {
    if (!m_handle) m_handle = LoadResourceLibrary(kResourceLibrary);
    return m_handle;
  }
  ~Resources() {
    if (m_handle) FreeResourceLibrary(m_handle);
  }

 private:
  HINSTANCE m_handle = nullptr;
};

Resources g_resources;

// A display bitmap of the resource bitmap `id`, or of its square cell.
HBITMAP MakeBitmap(HINSTANCE lib, UINT id, int x, int y, int side) {
  wxImage image = platform::LoadResourceImage(lib, platform::res::kTypeBitmap, id);
  if (!image.IsOk()) return nullptr;
  if (side > 0) {
    if (x < 0 || y < 0 || x + side > image.GetWidth() || y + side > image.GetHeight()) return nullptr;
    image = image.GetSubImage(wxRect(x, y, side, side));
  }
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<BYTE> bits(static_cast<size_t>(w) * h * 4);
  const unsigned char* rgb = image.GetData();
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    bits[i * 4] = rgb[i * 3 + 2];
    bits[i * 4 + 1] = rgb[i * 3 + 1];
    bits[i * 4 + 2] = rgb[i * 3];
  }
  return ddb32Create(w, h, bits.data());
}

}  // namespace

extern "C" {

IImgAutoEnhancer* CallCreateImgAutoEnhancer() {
  HINSTANCE lib = g_resources.Get();
  if (!lib) return nullptr;
  return autoenc::CreateEnhancer(lib, [lib](UINT id, int x, int y, int side) { return MakeBitmap(lib, id, x, y, side); });
}

int OpenAutoEnhancerDB(LPARAM hostId, HWND parent, IImgAutoEnhancer* enhancer, int id, std::vector<std::string>* files,
                       int mode) {
  HINSTANCE lib = g_resources.Get();
  if (!lib) return 1;
  wxWindow* owner = platform::ui::GetHandleWindow(parent);
  autoenc::CAutoEnhancerDlg dialog(lib, hostId, owner, enhancer, id, files, mode);
  dialog.DoModal();
  return 1;
}

}  // extern "C"
