#pragma once
// Copying and moving dropped or pasted files into a folder. Nothing is ever
// replaced: a name that is taken gets a free one ("name (2).ext").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace browserui {

// A free name in the folder for `name`: the name itself when free, else
// "stem (n).ext" with the smallest n from 2. `taken` sees hidden files too.
std::string FreeNameFor(std::string_view name, const std::function<bool(const std::string&)>& taken);

struct TransferResult {
  std::vector<std::string> made;    // full paths of the new files
  std::vector<std::string> failed;  // sources that were not copied or moved
};

// Copies (or moves) each file or folder into `folder`. A source already in
// that folder is copied under a free name when `copyInPlace`, otherwise it
// is left alone; a folder is never copied or moved into itself.
TransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& folder, bool move,
                             bool copyInPlace);

// The program's own copier for drops and pastes into a folder, and its
// deletion of chosen files, installed by the main window: the file
// operation engine, with its questions, progress, undo record and the busy
// bracket. While none is installed (a list or tree on its own) the plain
// transfer above and a plain deletion run.
using DropHandler = std::function<bool(const std::vector<std::string>& files, const std::string& folder, bool move,
                                       bool nameCopies)>;
using DeleteHandler = std::function<bool(const std::vector<std::string>& paths, bool permanent)>;
void SetDropHandler(DropHandler handler);
void SetDeleteHandler(DeleteHandler handler);
bool HasDropHandler();
bool HasDeleteHandler();
// Copies or moves the files into the folder through the installed copier,
// else TransferFiles (`nameCopies`: copies beside themselves get new names).
// True when nothing failed.
bool DropIntoFolder(const std::vector<std::string>& files, const std::string& folder, bool move, bool nameCopies);
// Deletes through the installed handler; false when none is installed.
bool DeleteThroughHandler(const std::vector<std::string>& paths, bool permanent);

// Whether `name` exists in `folder` as any kind of entry (dangling links too).
bool EntryExists(const std::string& folder, const std::string& name);

}  // namespace browserui
