#pragma once
// Drop-file lists: the chosen files as one block of memory, full paths each
// ended by a zero byte, the list ended by an empty string, optionally after
// the 20-byte drop-files header of the clipboard's file-list format. The
// block is handed to the clipboard, to drag and drop and to other programs.
//
// HGLOBAL is the address of a block from malloc in this tree; the caller
// frees a block with FreeDropFiles unless it hands it on.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/GlobalMemory.h"
#include "platform/WinTypes.h"

// The drop-files header: offset of the list (20), drop point, non-client
// flag, wide-character flag. Stored little-endian, 20 bytes.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// Format flags of CreateSelectionDropFiles: 2 or 8 ask for the header; the
// program passes 1 for a bare list.
constexpr UINT kDropListBare = 1;
constexpr UINT kDropListHeader = 2;
constexpr UINT kDropListHeaderAlt = 8;

// What the drop-file lists read of the browser's file selection (the main
// frame's selection in the program, a fixture in tests).
class IDropFileSelection {
 public:
  virtual ~IDropFileSelection() = default;
  // Refills the selection with the selected items of the shown folder
  // (folders left out when noFolders).
  virtual void Refill(bool noFolders) = 0;
  virtual int GetCount() const = 0;
  // Name of item i inside the shown folder.
  virtual std::string GetName(int i) const = 0;
  // Real file of item i (a virtual source's item is materialised when
  // `materialise`); empty when it cannot be had.
  virtual std::string GetRealPath(int i, bool materialise) = 0;
  // The folder the browser shows, with or without a trailing separator.
  virtual std::string GetFolderPath() const = 0;
  // Releases materialised copies, writing changes back.
  virtual void ReleaseRealPaths() = 0;
};

// A bare or headed block of the paths (a path with a zero byte in it, or an
// empty path, is refused: null). The block is `5 + (header ? 20 : 0) + sum of
// (length + 1)` bytes, zero-filled past the list. *size gets that length.
HGLOBAL BuildDropFiles(const std::vector<std::string>& paths, bool withHeader,
                       size_t* size = nullptr);

// From the browser's selection (or, with `path`, one entry: that file in its
// own folder). Null when nothing is to be listed or a real path cannot be
// produced; when memory runs out, the common library's text 1001 is shown.
HGLOBAL CreateSelectionDropFiles(IDropFileSelection& selection, UINT memFlags, UINT formatFlags,
                                 BOOL realPath, BOOL noFolders, LPCSTR path,
                                 size_t* size = nullptr);
// Releases the real files materialised for the selection.
void ReleaseSelectionFiles(IDropFileSelection& selection);
// A headed block of the selection's items in `folder` (or their real paths,
// already materialised). Sized from the entries themselves.
HGLOBAL CreateDropFiles(const std::string& folder, IDropFileSelection& selection, BOOL realPath,
                        size_t* size = nullptr);
void FreeDropFiles(HGLOBAL block);

// Reads a block of known length, with or without the header (a block from
// the outside, so every offset is checked): the paths in order. A headed
// block with the wide-character flag holds UTF-16 paths. False when the
// block is malformed (a list that runs past the end, an offset outside it).
bool ParseDropFiles(std::span<const uint8_t> block, bool withHeader,
                    std::vector<std::string>& paths);
