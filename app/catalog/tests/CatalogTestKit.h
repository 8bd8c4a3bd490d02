#pragma once
// What the disc catalog tests share: drives that the test fills (a folder
// standing in for a disc, with a chosen serial number), a progress window
// that records what the walk did and can cancel at a chosen folder, a small
// bitmap, and a manager with the catalog source over a scratch folder.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appcore/FileKinds.h"
#include "browser/BrowserItem.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfscatalog/CatalogSetup.h"
#include "vfscatalog/CatalogWalk.h"
#include "vfscatalog/DiscDrives.h"
#include "vfscatalog/VfsCatalogSource.h"

namespace catalogtest {

namespace fs = std::filesystem;

class FakeDrives : public CDiscDrives {
 public:
  std::map<std::string, VOLUMEINFO> drives;  // root -> the disc in it
  std::vector<std::string> ListDrives() override {
    std::vector<std::string> roots;
    for (const auto& [root, volume] : drives) roots.push_back(root);
    return roots;
  }
  std::string DisplayName(const std::string& root) override { return "Disc drive (" + root + ")"; }
  bool ReadVolume(const std::string& root, VOLUMEINFO* out) override {
    auto it = drives.find(root);
    if (it == drives.end() || it->second.SerialNumber == 0) return false;  // empty drive
    std::memcpy(out, &it->second, 512 + 12);  // the five fields of the volume
    return true;
  }
  void Put(const std::string& root, DWORD serial, const std::string& label = "DISC") {
    VOLUMEINFO v{};
    std::strncpy(v.VolumeName, label.c_str(), sizeof v.VolumeName - 1);
    std::strncpy(v.FileSystemName, "CDFS", sizeof v.FileSystemName - 1);
    v.SerialNumber = serial;
    v.MaxComponentLength = 255;
    drives[root] = v;
  }
};

class FakeProgress : public ICatalogWalkProgress {
 public:
  bool Begin(int total) override {
    ++begun;
    range = total;
    return canBegin;
  }
  void ShowFolder(const std::string& path) override {
    shown.push_back(path);
    if (!cancelAt.empty() && path.size() >= cancelAt.size() &&
        path.compare(path.size() - cancelAt.size(), cancelAt.size(), cancelAt) == 0)
      cancelled = true;
  }
  void Step() override { ++steps; }
  bool IsCancelled() override { return cancelled; }
  void End() override { ++ended; }

  bool canBegin = true;
  bool cancelled = false;
  std::string cancelAt;  // cancel when a folder path ends with this
  int begun = 0, ended = 0, steps = 0, range = -1;
  std::vector<std::string> shown;
};

// A 4x3 24-bit packed bitmap whose pixels carry `seed`.
inline std::vector<uint8_t> MakeDib(uint8_t seed) {
  std::vector<uint8_t> dib(40 + 12 * 3, seed);
  std::memset(dib.data(), 0, 40);
  platform::StoreLE32(dib.data(), 40);
  platform::StoreLE32(dib.data() + 4, 4);
  platform::StoreLE32(dib.data() + 8, 3);
  dib[12] = 1;
  dib[14] = 24;
  return dib;
}

inline VOLUMEINFO Volume(const std::string& name, DWORD serial, const std::string& label = "DISC") {
  VOLUMEINFO v{};
  std::strncpy(v.VolumeName, label.c_str(), sizeof v.VolumeName - 1);
  std::strncpy(v.FileSystemName, "CDFS", sizeof v.FileSystemName - 1);
  v.SerialNumber = serial;
  v.MaxComponentLength = 255;
  std::strncpy(v.CatalogName, name.c_str(), sizeof v.CatalogName - 1);
  v.CatalogTime = 133000000000000000ull;
  return v;
}

// A manager whose catalog slot holds the catalog source over a scratch
// catalog folder, and drives the test fills.
class CatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    appcore::BuildImageExtensionList();  // as at the program's start
    CDiscDrives::SetCurrent(&drives);
    catalogFolder = vmbtest::MakeScratchDir("catalog");
    ASSERT_TRUE(AddCatalogRoot(vfs, "Catalog", catalogFolder.string()));
    source = dynamic_cast<CVfsCatalogSource*>(vfs.GetSource(VFS_SOURCE_CATALOG));
    ASSERT_NE(source, nullptr);
  }
  void TearDown() override { CDiscDrives::SetCurrent(nullptr); }

  // A folder tree standing in for a disc.
  fs::path MakeDisc(const std::string& hint, const std::map<std::string, std::string>& files) {
    fs::path root = vmbtest::MakeScratchDir(hint);
    for (const auto& [name, bytes] : files) {
      if (!name.empty() && name.back() == '/') fs::create_directories(root / name);
      else vmbtest::WriteFile(root / name, bytes);
    }
    return root;
  }

  AddDiscResult Add(const fs::path& root, const std::string& name, DWORD serial, FakeProgress* progress = nullptr) {
    FakeProgress own;
    return AddDiscToCatalog(*source, Volume(name, serial), root.string(), progress ? *progress : own);
  }

  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    for (const WIN32_FIND_DATAA& data : VfsFolderEntries(vfs, pattern, platform::FindDots::kWithDots)) names.emplace_back(data.cFileName);
    std::sort(names.begin(), names.end());
    return names;
  }

  FakeDrives drives;
  CVfsManager vfs;
  fs::path catalogFolder;
  CVfsCatalogSource* source = nullptr;
};

}  // namespace catalogtest
