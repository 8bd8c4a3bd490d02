#pragma once
// The entries a pattern answers through the file system manager, as a range:
//
//   for (const WIN32_FIND_DATAA& e : VfsFolderEntries(CVfsManager::Instance(), folder + "/*")) ...

#include "platform/FolderEntries.h"
#include "vfs/VfsManager.h"

using VfsFolderEntries = platform::BasicFolderEntries<CVfsManager>;
