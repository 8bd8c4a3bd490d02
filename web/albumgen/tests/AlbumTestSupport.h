#pragma once
// The album's resource library and a private work folder for the tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "albumgen/AlbumGenerator.h"
#include "k32Base/OwnedHandles.h"
#include "k32File/k32File.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceLibrary.h"

namespace albumtest {

inline HINSTANCE Library() {
  static HINSTANCE h = LoadResourceLibrary("Albumgen_Res");
  return h;
}

inline albumgen::AlbumResources Resources() {
  albumgen::AlbumResources r;
  r.text = [](unsigned id) { return platform::LoadResourceString(Library(), id); };
  r.data = [](unsigned id) {
    std::vector<uint8_t> bytes;
    if (auto* lib = platform::ResourceLibrary::FromHandle(Library()))
      if (const auto* e = lib->Find(platform::res::kTypeData, id))
        bytes.assign(e->data.begin(), e->data.end());
    return bytes;
  };
  return r;
}

class TempFolder {
 public:
  TempFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "albumgen-test-XXXXXX").string();
    if (::mkdtemp(dir.data())) path_ = dir;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string() + "/"; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A w x h JPEG of noisy colour (hard to compress, so byte limits bite).
inline bool MakeJpeg(const std::string& path, int w, int h) {
  HBUF32 raw = nullptr;
  if (!buf32Alloc(&raw, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return false;
  k32base::OwnedBuffer b(raw);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    BYTE* row = buf32PointAddr(raw, 0, y);
    for (int x = 0; x < w * 3; ++x) {
      seed = seed * 1103515245u + 12345u;
      row[x] = static_cast<BYTE>((x / 3 + y) / 4 + ((seed >> 16) & 63));
    }
  }
  return kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("jpg", 0), raw, nullptr, IMGTYPE_RGB24,
                           0, 0, nullptr, nullptr) == KF_OK;
}

}  // namespace albumtest
