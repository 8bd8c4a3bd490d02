#pragma once
// Where the disc catalog lives and how its root joins the file system
// manager at start-up.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CVfsManager;

// The catalog's data file in its folder.
constexpr const char* kCatalogDataFile = "CD.data";

// The catalog folder: `preferred` (the user's setting) when not empty, else
// the "CD_Catalog" folder of the program's sample folder, else "CD_Catalog"
// beside the program. The folder is made when its data file is missing;
// *created (may be null) tells whether that happened.
std::string LocateCatalogFolder(const std::string& preferred, bool* created = nullptr);

// Puts the catalog source into its slot when another stands there, then adds
// the root `rootName` over the data file in `folder` (a catalog open over
// that file stays open; one over another file is closed first). FALSE when
// the catalog cannot be opened (a damaged data file is refused and left as
// it is).
BOOL AddCatalogRoot(CVfsManager& vfs, const std::string& rootName, const std::string& folder);

// The names of the virtual roots the folder tree shows, in its order: the
// camera, search, disc catalog and album sources' roots. The cameras are
// those known now: the tree is built as the window is made, and the first
// look for cameras, which loads the drivers' table, runs off the window's
// thread once the window listens to the sources; the cameras it finds
// arrive as an event that builds the tree again.
std::vector<std::string> VirtualRootNames(CVfsManager& vfs);
