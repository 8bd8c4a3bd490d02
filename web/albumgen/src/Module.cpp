// The web album library's one export: the album wizard over the pictures the
// host hands it, and the package to mail handed back.
#include <wx/app.h>
#include <wx/window.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlbumSheet.h"
#include "albumgen/AlbumTextIds.h"
#include "platform/Export.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceLibrary.h"
#include "settings/SettingsStore.h"

namespace {

// The resource library, held for the call.
class ResourceHold {
 public:
  ResourceHold() : h_(LoadResourceLibrary("Albumgen_Res")) {}
  ~ResourceHold() {
    if (h_) FreeResourceLibrary(h_);
  }
  HINSTANCE Get() const { return h_; }

 private:
  HINSTANCE h_;
};

albumgen::AlbumResources Resources(HINSTANCE lib) {
  albumgen::AlbumResources r;
  r.library = lib;
  r.text = [lib](unsigned id) { return platform::LoadResourceString(lib, id); };
  r.data = [lib](unsigned id) {
    std::vector<uint8_t> bytes;
    if (auto* l = platform::ResourceLibrary::FromHandle(lib))
      if (const auto* e = l->Find(platform::res::kTypeData, id)) bytes.assign(e->data.begin(), e->data.end());
    return bytes;
  };
  // The product key "<name>\<version>" names the program in the pages.
  const std::string key = CSettingsStore::GetDefaultProductKey();
  const size_t slash = key.find('\\');
  r.productKey = key.substr(0, slash);
  r.versionKey = slash == std::string::npos ? std::string() : key.substr(slash + 1);
  return r;
}

}  // namespace

// `list`: paths each ended by a zero, the list ended by an empty one.
// `result`: 260 bytes that receive the package to mail. 1 when a list was
// given, whatever the user did.
extern "C" VMB_EXPORT int kwExportHtml(HINSTANCE host, const char* list,
                                                                    char* result, int flag) {
  (void)host;  // callers inside the program pass no instance of their own
  if (!list) return 0;
  std::vector<std::string> pictures;
  for (const char* p = list; *p; p += std::strlen(p) + 1) pictures.emplace_back(p);
  ResourceHold lib;
  if (!lib.Get()) return 1;
  std::string path;
  {
    albumgen::CAlbumSheet sheet(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, pictures, flag != 0,
                                Resources(lib.Get()));
    if (sheet.ShowModal() == wxID_OK && sheet.GetResultPath(path) && result &&
        path.size() < MAX_PATH) {
      std::memcpy(result, path.c_str(), path.size() + 1);
    }
  }
  return 1;
}
