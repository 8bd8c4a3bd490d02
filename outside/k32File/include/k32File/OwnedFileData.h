#pragma once
// The owner of a file's data as kfFileGetFileData hands it out, freed on
// every way out; the picture buffers read from it have theirs beside the
// base library's handles (k32base::OwnedBuffer).

#include <memory>

#include "k32File/k32File.h"

namespace k32file {

struct FileDataFree {
  void operator()(void* data) const { k32FileFreeFileData(data); }
};
using OwnedFileData = std::unique_ptr<void, FileDataFree>;

}  // namespace k32file
