/*
 * Turns the tool's icon resource into a reference-counted picture object with four bytes a pixel.
 * LoadToolIconPicture widens the image's RGB data with an alpha byte, and MakeToolPicture checks
 * the buffer's size and wraps it. Both return null when they have no picture to give.
 */
#include "trimwiz/ToolPicture.h"

#include <new>
#include <utility>

#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"

namespace trimwiz {

namespace {

class CToolPicture final : public platform::ComObject<IToolPicture> {
 public:
  CToolPicture(platform::ServerLock* lock, SHORT type, int width, int height, std::vector<uint8_t> rgba)
      : ComObject(lock), m_type(type), m_width(width), m_height(height), m_pixels(std::move(rgba)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Both identifiers get the same IToolPicture pointer, with a reference added for the caller;
    // other requests, and a null ppv, go to the base class.
    if (ppv && (IsEqualIID(riid, IDispatch::Iid()) || IsEqualIID(riid, DIID_PictureDisp))) {
      *ppv = static_cast<IToolPicture*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(riid, ppv);
  }

  // IDispatch: no late binding.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, DWORD, void** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, char16_t**, UINT, DWORD, LONG*) override { return E_NOTIMPL; }
  HRESULT Invoke(LONG, REFIID, DWORD, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }

  SHORT GetType() override { return m_type; }
  LONG GetWidth() override { return m_width; }
  LONG GetHeight() override { return m_height; }
  // The pointer leads into the object's own buffer, so it must not be used after the object is
  // gone.
  const BYTE* GetPixels() override { return m_pixels.data(); }

 private:
  SHORT m_type;
  LONG m_width, m_height;
  std::vector<uint8_t> m_pixels;
};

}  // namespace

IToolPicture* MakeToolPicture(platform::ServerLock* lock, SHORT type, int width, int height,
                              std::vector<uint8_t> rgba) {
  // The sign test comes first because a negative side would turn into a huge size_t. A 32 x 32
  // picture needs exactly 4096 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return nullptr;
  auto* picture = new (std::nothrow) CToolPicture(lock, type, width, height, std::move(rgba));
  if (picture) picture->AddRef();
  return picture;
}

IDispatch* LoadToolIconPicture(platform::ServerLock* lock) {
  // Being static, the handle is loaded on the first call and reused by later ones.
  static HINSTANCE lib = LoadResourceLibrary("KIPARES");
  const wxImage icon = platform::LoadResourceImage(lib, platform::res::kTypeIcon, kToolIcon);
  if (!icon.IsOk()) return nullptr;
  const int w = icon.GetWidth(), h = icon.GetHeight();
  const unsigned char* rgb = icon.GetData();
  const unsigned char* alpha = icon.HasAlpha() ? icon.GetAlpha() : nullptr;
  // The mask colour counts only when there is no alpha channel, which can already say how opaque
  // each pixel is.
  const bool masked = !alpha && icon.HasMask();
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    const bool hidden = masked && rgb[i * 3] == icon.GetMaskRed() && rgb[i * 3 + 1] == icon.GetMaskGreen() &&
                        rgb[i * 3 + 2] == icon.GetMaskBlue();
    // Without alpha, a pixel of the mask colour gets 0 and any other 255.
    rgba[i * 4 + 3] = alpha ? alpha[i] : hidden ? 0 : 255;
  }
  return MakeToolPicture(lock, kPictureTypeIcon, w, h, std::move(rgba));
}

}  // namespace trimwiz
