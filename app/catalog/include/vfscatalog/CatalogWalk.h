#pragma once
// Putting a disc into the catalog without windows: the check of the name the
// user gives it, and the walk that lists every folder of the disc and hands
// each listing to the catalog source, with a progress window behind an
// interface. A walk that does not finish (cancelled, a failing add, the disc
// gone) takes the half-added disc out again.

#include <cstdint>
#include <functional>
#include <string>

#include "vfs/VfsCatalogFile.h"

class CVfsCatalogSource;

// The progress window of a walk.
class ICatalogWalkProgress {
 public:
  virtual ~ICatalogWalkProgress() = default;
  // Makes and shows the window with a range of `total` steps; false when it
  // cannot be made.
  virtual bool Begin(int total) = 0;
  virtual void ShowFolder(const std::string& path) = 0;
  virtual void Step() = 0;
  virtual bool IsCancelled() = 0;
  virtual void End() = 0;
};

// Why a disc name is refused, or Ok.
enum class DiscNameCheck {
  Ok,
  Empty,
  BadCharacter,  // one of \ / : * ? " < > |
  Dots,          // "." or ".."
  TooLong,       // more than 128 characters
  Taken,         // a disc of that name (without case) is in the catalog
};
constexpr size_t kDiscNameLimit = 128;
DiscNameCheck CheckDiscName(const std::string& name, CVfsCatalogSource* catalog);

class CCatalogWalk {
 public:
  CCatalogWalk(CVfsCatalogSource& catalog, ICatalogWalkProgress& progress) : m_catalog(catalog), m_progress(progress) {}

  // Lists `path` (a folder of the disc, no trailing separator; the drive's
  // root for the disc itself) and every folder below it into the catalog
  // under the volume's catalogue name. 1 on success, 0 on failure or cancel.
  int AddFolderToCatalog(const VOLUMEINFO& volume, const std::string& path, int total, bool close);

 private:
  CVfsCatalogSource& m_catalog;
  ICatalogWalkProgress& m_progress;
  int m_level = -1;
  bool m_open = false;
  std::string m_root;
};

// The whole of adding a disc once the user chose the drive and the name:
// refuses a disc already catalogued by its serial (`known` gets its name) or
// a name in use, walks the disc, keeps it only when the walk succeeded and
// the drive is still there, else removes it again.
enum class AddDiscResult { Added, KnownSerial, NameRefused, Failed };
AddDiscResult AddDiscToCatalog(CVfsCatalogSource& catalog, const VOLUMEINFO& volume, const std::string& driveRoot,
                               ICatalogWalkProgress& progress, std::string* known = nullptr);
