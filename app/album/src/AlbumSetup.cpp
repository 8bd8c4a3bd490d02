/*
 * Finds or creates the folder of the album's data file below the program's root folder, then gives
 * an album its root and list mode and opens the database there.
 */
#include "vfsalbum/AlbumSetup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "platform/Paths.h"
#include "vfsalbum/VfsAlbumSource.h"

namespace {
constexpr char kDataBaseFolder[] = "DataBase";
constexpr char kDataBaseFile[] = "DataBase.data";
constexpr char kRootNameFallback[] = "Album";
}  // namespace

std::string GetAlbumDataFilePath() {
  std::string root;
  appcore::GetAppRootFolder(root, 0);
  if (root.empty()) return {};
  const std::string folder = platform::JoinPath(root, kDataBaseFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // create_directories can fail, so the folder itself is tested; an empty path tells the caller
  // there is no place for the data.
  if (!std::filesystem::is_directory(folder, ec)) return {};
  return platform::JoinPath(folder, kDataBaseFile);
}

BOOL SetUpProgramAlbum(CVfsAlbumSource& album) {
  std::string name = appcore::LoadAppString(IDS_ALBUM_ROOT_NAME);
  if (name.empty()) name = kRootNameFallback;
  album.AddRoot(CVfsAlbumRoot(name.c_str()));
  album.SetListMode(CVfsAlbumSource::kListByDate);
  const std::string data = GetAlbumDataFilePath();
  // The root and list mode stay set on failure, leaving a closed album.
  if (data.empty()) return FALSE;
  if (!album.OpenDatabase(data)) {
    std::fprintf(stderr, "album: not opened: %s\n", album.GetOpenError().c_str());
    return FALSE;
  }
  return TRUE;
}
