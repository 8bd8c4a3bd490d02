#pragma once
// Open and save file dialogs with the Windows OPENFILENAME record: the
// caller's filter pairs, initial name and folder, default extension and
// flags go in; the chosen path, its name and extension offsets and the
// filter index come back.

#include <functional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;     // pairs of description and patterns, each ended
                               // by a zero, the list by a further zero
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;          // 1 the first pair
  char* lpstrFile;             // in: initial name or path; out: chosen path
  DWORD nMaxFile;
  char* lpstrFileTitle;        // out (may be null): chosen file name
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;                 // OFN_*
  WORD nFileOffset;            // out: offset of the name in lpstrFile
  WORD nFileExtension;         // out: offset of the extension (after its dot)
  const char* lpstrDefExt;     // appended to a saved name that has no extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  const char* lpTemplateName;
};

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_EXPLORER = 0x80000;

extern "C" {

// Each shows its dialog on the user-interface thread and answers 1 when a
// file was chosen (written into the record), 0 when the user cancelled, the
// record is unusable, the chosen path does not fit lpstrFile, or (as the
// flags ask) the file or its folder does not exist. The hook and the dialog
// template of the record are not used: the desktop's own file chooser
// places itself.
int kGetOpenFileName(OPENFILENAME* ofn);
int kGetSaveFileName(OPENFILENAME* ofn);
}

namespace vmbcomm {

// What the chooser is asked, made from the record.
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string wildcard;       // "description|patterns|..."
  std::string folder;         // start folder (may be empty)
  std::string name;           // proposed file name (may be empty)
  int filterIndex = 0;        // 0-based
  bool mustExist = false;     // open: the file must exist
  bool overwritePrompt = false;
};

// Reads the record; false when it cannot be used (null, no file buffer, or
// a file buffer without an end within nMaxFile).
bool BuildRequest(const OPENFILENAME& ofn, bool save, FileDialogRequest& request);

// Writes the chosen path into the record as the flags ask (default
// extension, existence checks); answers 1, or 0 when the path is refused.
int StoreResult(OPENFILENAME& ofn, bool save, std::string path, int filterIndex);

// A dialog's "description|patterns|..." text whose patterns also match
// names in upper or lower case: each pattern is followed by its lower- and
// upper-case forms ("*.avi" -> "*.avi;*.AVI"), as the desktop's file chooser
// compares patterns with letter case. Descriptions stay as given, and each
// filter's first pattern stays first.
std::string CaseFreeFilePatterns(std::string_view wildcard);

// The chooser: answers true with the path and filter index chosen, false on
// cancel. Tests put their own in place of the dialog; an empty chooser
// restores the dialog. Answers the previous chooser.
using FileChooser = std::function<bool(const FileDialogRequest&, std::string& path, int& filterIndex)>;
FileChooser SetFileChooser(FileChooser chooser);

}  // namespace vmbcomm
