/*
 * Decides where the disc catalog lives and connects it to the file system manager. The folder is
 * settled first and created when it holds no data file yet; its path then goes to the root setup,
 * which installs a catalog source if the manager has none and adds one root for the data file in
 * that folder. A further helper gathers the root names of the virtual sources.
 */
#include "vfscatalog/CatalogSetup.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "k32Comm/SystemInfo.h"
#include "platform/KnownFolders.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"
#include "vfscatalog/VfsCatalogSource.h"

namespace fs = std::filesystem;

std::string LocateCatalogFolder(const std::string& preferred, bool* created) {
  if (created) *created = false;
  std::string folder = preferred;
  if (folder.empty()) {
    char buffer[MAX_PATH] = {};
    if (k32GetAppSampleFolder(buffer, sizeof buffer, 0, "CD_Catalog")) {
      folder = buffer;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    } else {
      folder = (platform::ProgramFolder() / "CD_Catalog").string();
    }
  }
  // The test is for the data file, not the folder, so an existing folder without that file is
  // reported as created too. With the error code, a failing check does not throw.
  std::error_code ec;
  if (!fs::exists(fs::path(folder) / kCatalogDataFile, ec)) {
    fs::create_directories(folder, ec);
    if (created) *created = true;
  }
  return folder;
}

BOOL AddCatalogRoot(CVfsManager& vfs, const std::string& rootName, const std::string& folder) {
  if (!dynamic_cast<CVfsCatalogSource*>(vfs.GetSource(VFS_SOURCE_CATALOG)))
    vfs.InstallSource(std::make_unique<CVfsCatalogSource>());
  const std::string dataFile = (fs::path(folder) / kCatalogDataFile).string();
  // A catalog that is open already stays as it is (a second window asks again).
  auto* catalog = dynamic_cast<CVfsCatalogSource*>(vfs.GetSource(VFS_SOURCE_CATALOG));
  if (catalog && catalog->GetDataFile() == dataFile) return TRUE;
  // A catalog elsewhere gives way to this one.
  if (catalog) {
    // The source refuses a second root, so the old one has to go before AddRoot is called.
    std::vector<std::string> roots;
    catalog->GetRoots(roots);
    for (const std::string& old : roots) catalog->RemoveRoot(old);
  }
  CVfsCatalogRoot root(rootName.c_str(), dataFile);
  return vfs.AddRoot(root);
}

std::vector<std::string> VirtualRootNames(CVfsManager& vfs) {
  std::vector<std::string> names;
  for (int type : {VFS_SOURCE_CAMERA, VFS_SOURCE_SEARCH, VFS_SOURCE_CATALOG, VFS_SOURCE_ALBUM}) {
    CVfsSource* source = vfs.GetSource(type);
    if (!source) continue;
    std::vector<std::string> roots;
    source->GetKnownRoots(roots);
    names.insert(names.end(), roots.begin(), roots.end());
  }
  return names;
}
