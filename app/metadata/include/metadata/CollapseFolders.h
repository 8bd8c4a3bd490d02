#pragma once
// Collapsing sub-folders: every file of the chosen folders and of all the
// folders below them is copied, flat, into the shown folder (a name that is
// taken gets a free "~n" name), each copy is checked to have arrived whole,
// and only then the emptied-out folders go to the trash. Nothing is moved to
// the trash when a copy failed, and the run stops where there is no trash,
// so no file is ever lost.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metadata {

enum class CollapseResult {
  Done,          // copied, checked, and the folders are in the trash
  CopyFailed,    // a file could not be copied or did not arrive whole: the copies are
                 // taken back and nothing goes to the trash
  NoTrash,       // the copies are made but a folder could not go to the trash
  Nothing,       // no folder given
};

struct CollapseReport {
  CollapseResult result = CollapseResult::Nothing;
  std::vector<std::string> copied;  // the new files in the target
  std::string failed;               // the file or folder that stopped the run
  uint64_t bytes = 0;               // the bytes copied
};

// `trash` moves a folder to the trash (true when it went).
CollapseReport CollapseFolders(const std::string& target, const std::vector<std::string>& folders,
                               const std::function<bool(const std::string&)>& trash);

}  // namespace metadata
