/*
 * Carries file lists between the program and the desktop clipboard. Outgoing paths are packed into
 * a drop-files block, unpacked again by PutDropFilesOnClipboard and offered through a data object
 * in three text forms. Incoming data is parsed to paths by GetClipboardFileList, which
 * TakeDropFilesFromClipboard packs into a block for callers that want one.
 */
#include "browserui/FileClipboard.h"

#include <cstring>

#include <wx/clipbrd.h>

#include "appcommon/DropFiles.h"
#include "browserlist/FileClipboardText.h"
#include "browserui/ListDropSelection.h"

using namespace browserui;

namespace {
const wxDataFormat& CopiedFilesFormat() {
  static const wxDataFormat f(kGnomeCopiedFiles);
  return f;
}
const wxDataFormat& UriListFormat() {
  static const wxDataFormat f(kUriList);
  return f;
}
}  // namespace

CFileListDataObject::CFileListDataObject(std::vector<std::string> paths, bool cut)
    : paths_(std::move(paths)), cut_(cut) {}

// This form is preferred because it carries the cut flag; the URI list and the plain text hold
// paths alone.
wxDataFormat CFileListDataObject::GetPreferredFormat(Direction) const { return CopiedFilesFormat(); }

// The count must match the entries GetAllFormats writes, as the caller sizes its array by it.
// Nothing can be set into this object, hence 0 for the other direction.
size_t CFileListDataObject::GetFormatCount(Direction dir) const { return dir == Get ? 3 : 0; }

void CFileListDataObject::GetAllFormats(wxDataFormat* formats, Direction dir) const {
  if (dir != Get) return;
  formats[0] = CopiedFilesFormat();
  formats[1] = UriListFormat();
  formats[2] = wxDataFormat(wxDF_UNICODETEXT);
}

std::string CFileListDataObject::TextFor(const wxDataFormat& format) const {
  if (format == CopiedFilesFormat()) return MakeCopiedFilesText(paths_, cut_);
  if (format == UriListFormat()) return MakeUriListText(paths_);
  // Any other format gets plain text: paths /a and /b give "/a\n/b", with no newline at the end.
  std::string text;
  for (const std::string& p : paths_) text += (text.empty() ? "" : "\n") + p;
  return text;
}

size_t CFileListDataObject::GetDataSize(const wxDataFormat& format) const { return TextFor(format).size(); }

// The buffer must hold GetDataSize bytes for the same format. Both build their text with TextFor,
// so the sizes agree; no ending zero is written.
bool CFileListDataObject::GetDataHere(const wxDataFormat& format, void* buf) const {
  const std::string text = TextFor(format);
  std::memcpy(buf, text.data(), text.size());
  return true;
}

// Takes over the block and frees it even on failure, so the caller must not touch it afterwards.
// The paths are copied out first.
bool PutDropFilesOnClipboard(HGLOBAL block, size_t size, bool cut) {
  std::vector<std::string> paths = browserui::DropFilePaths(block, size, true);
  FreeDropFiles(block);
  if (paths.empty() || !wxTheClipboard->Open()) return false;
  // The clipboard owns the data object from here on.
  const bool ok = wxTheClipboard->SetData(new CFileListDataObject(std::move(paths), cut));
  wxTheClipboard->Close();
  if (ok) wxTheClipboard->Flush();
  return ok;
}

bool SetClipboardFileList(const std::vector<std::string>& paths, bool cut) {
  size_t size = 0;
  HGLOBAL block = BuildDropFiles(paths, true, &size);
  return block && PutDropFilesOnClipboard(block, size, cut);
}

// The returned block belongs to the caller. On nullptr *size is left unwritten.
HGLOBAL TakeDropFilesFromClipboard(size_t* size, bool* cut) {
  std::vector<std::string> paths;
  if (!GetClipboardFileList(&paths, cut) || paths.empty()) return nullptr;
  return BuildDropFiles(paths, true, size);
}

bool GetClipboardFileList(std::vector<std::string>* paths, bool* cut) {
  paths->clear();
  *cut = false;
  if (!wxTheClipboard->Open()) return false;
  bool ok = false;
  if (wxTheClipboard->IsSupported(CopiedFilesFormat())) {
    wxCustomDataObject data(CopiedFilesFormat());
    if (wxTheClipboard->GetData(data)) {
      ok = ParseCopiedFilesText(
          std::string_view(static_cast<const char*>(data.GetData()), data.GetSize()), paths, cut);
    }
  }
  // Tried when the first form is absent or does not parse. It has no cut flag to read, so cut is
  // not passed on.
  if (!ok && wxTheClipboard->IsSupported(UriListFormat())) {
    wxCustomDataObject data(UriListFormat());
    if (wxTheClipboard->GetData(data))
      ok = ParseUriListText(std::string_view(static_cast<const char*>(data.GetData()), data.GetSize()), paths);
  }
  wxTheClipboard->Close();
  return ok;
}

void ClearClipboardFileList() {
  if (!wxTheClipboard->Open()) return;
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
}
