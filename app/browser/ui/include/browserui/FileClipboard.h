#pragma once
// Files on the desktop's clipboard, in the forms other file managers use:
// "x-special/gnome-copied-files" (which also says copy or cut) and
// "text/uri-list". User-interface thread only.

#include <string>
#include <vector>

#include <wx/dataobj.h>

#include "platform/WinTypes.h"

// Offers a file list in both forms, and plain text of the paths.
class CFileListDataObject : public wxDataObject {
 public:
  CFileListDataObject(std::vector<std::string> paths, bool cut);
  wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
  size_t GetFormatCount(Direction dir = Get) const override;
  void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
  size_t GetDataSize(const wxDataFormat& format) const override;
  bool GetDataHere(const wxDataFormat& format, void* buf) const override;
  bool SetData(const wxDataFormat&, size_t, const void*) override { return false; }

 private:
  std::string TextFor(const wxDataFormat& format) const;
  std::vector<std::string> paths_;
  bool cut_;
};

// Puts the files of a headed drop-file block there (copy or cut); the
// clipboard takes the block, which is freed here in every case. False when
// nothing was put (no block, a malformed or empty one).
bool PutDropFilesOnClipboard(HGLOBAL block, size_t size, bool cut);
// The files waiting there as a headed drop-file block, which the caller
// frees with FreeDropFiles; null when none.
HGLOBAL TakeDropFilesFromClipboard(size_t* size, bool* cut);
// The same for a list of paths (made into a block first).
bool SetClipboardFileList(const std::vector<std::string>& paths, bool cut);
bool GetClipboardFileList(std::vector<std::string>* paths, bool* cut);
// Empties the clipboard (after a paste that moved the files).
void ClearClipboardFileList();
