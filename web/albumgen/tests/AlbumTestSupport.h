#pragma once
// The album's resource library and a private work folder for the tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "albumgen/AlbumGenerator.h"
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

}  // namespace albumtest
