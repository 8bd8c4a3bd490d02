#pragma once
// The entries a command works on, taken from the shown folder's model and
// the list's selection by one of eight modes. Real paths on disk are had
// from the file system manager only when a command asks for one, and given
// back when the set is refilled or destroyed; a copy the command changed
// (its time to the nanosecond or its size moved) is released as modified so
// that its source takes the change back. Model indexes are 32-bit.
//
// A set lives on the stack of one command: it keeps pointers into the
// model's array and must not outlive a change of the model.

#include <cstdint>
#include <string>
#include <vector>

#include "browser/ItemFacts.h"
#include "platform/WinTypes.h"

class CFolderModel;
struct BROWSERITEM;

enum : int {
  SELECT_ALL_OF_KINDS = 0,   // every model item of the kinds
  SELECT_SELECTED = 1,       // the selected items of the kinds
  SELECT_RANK_1 = 2,
  SELECT_RANK_2 = 3,
  SELECT_RANK_3 = 4,
  SELECT_RANK_1_2 = 5,
  SELECT_RANK_1_2_3 = 6,
  SELECT_UNRANKED = 7,
};

// The kind mask that takes items of every kind.
constexpr DWORD kSelectAllKinds = 0xFFFFFFFF;

class CFileSelection {
 public:
  // `selected`: the list's selected indexes in list order (list and model
  // share their indexes).
  CFileSelection(CFolderModel& model, std::vector<int32_t> selected, int mode, DWORD kindMask,
                 BOOL withShortcuts);
  ~CFileSelection();
  CFileSelection(const CFileSelection&) = delete;
  CFileSelection& operator=(const CFileSelection&) = delete;

  int Fill(int mode, DWORD kindMask, BOOL withShortcuts);
  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  BROWSERITEM* GetItem(int32_t i) const { return entries_[i].item; }
  std::string GetName(int32_t i) const;
  // The facts of the entry's item, read under the model's lock (index -1
  // when the entry has none).
  BrowserItemFacts GetFacts(int32_t i) const;
  int32_t GetModelIndex(int32_t i) const { return entries_[i].index; }
  const std::string& GetPath(int32_t i) const { return entries_[i].path; }
  // The entry's file on disk, materialised on first use; empty on failure.
  std::string GetRealPath(int32_t i, int reserved = 1);
  // Gives every materialised file back; returns how many there were. With
  // `notWritten`, the paths of the changed copies that their source did not
  // take back are added to it.
  int ReleaseRealPaths(BOOL discard, std::vector<std::string>* notWritten = nullptr);
  BOOL ContainsParentEntry() const;

 private:
  struct FileStamp {
    bool known = false;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Entry {
    BROWSERITEM* item = nullptr;
    int32_t index = 0;
    std::string path;
    std::string realPath;
    FileStamp stamp;
  };
  static FileStamp StampOf(const std::string& path);
  int RankOf(const BROWSERITEM& item);

  CFolderModel& model_;
  std::vector<int32_t> selected_;
  std::string folder_;
  std::vector<Entry> entries_;
};
