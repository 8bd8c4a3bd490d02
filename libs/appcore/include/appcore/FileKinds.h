#pragma once
// What a file is, decided by its name: an image, a video, an audio file, a
// folder or something else (the FILEKIND code), plus flag bits for the
// special kinds (shortcuts, slideshow packages, editor object files, zip
// archives, documents shown as page images, camera RAW files).
//
// The decision rests on pattern lists (";"-separated "*.ext" entries, lower
// case): the image list from the file-format library's filter, the video
// and audio lists from the video library (or from the "FileType" settings
// when that library was slow to answer), and the camera RAW list.

#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace appcore {

// FILEKIND codes.
constexpr int FILEKIND_IMAGE = 1;
constexpr int FILEKIND_VIDEO = 2;
constexpr int FILEKIND_AUDIO = 4;
constexpr int FILEKIND_FOLDER = 8;
constexpr int FILEKIND_OTHER = 16;

// FILEKIND flag bits ORed into the caller's word.
constexpr DWORD FILEKIND_F_AUDIO = 0x1;
constexpr DWORD FILEKIND_F_VIDEO = 0x2;
constexpr DWORD FILEKIND_F_SHORTCUT = 0x8;         // ".lnk"
constexpr DWORD FILEKIND_F_SLIDESHOW = 0x20;       // ".kes"
constexpr DWORD FILEKIND_F_EDITOR_OBJECT = 0x100;  // ".kfo"
constexpr DWORD FILEKIND_F_ZIP = 0x200;            // ".zip"
constexpr DWORD FILEKIND_F_DOCUMENT = 0x400;       // ".pdf", ".ps", ".eps" shown as pages
constexpr DWORD FILEKIND_F_RAW = 0x2000;           // camera RAW

// The switches of the main window's document renderer (the browser sets
// them while its renderer exists; none: no document is shown as pages).
struct DocumentRendererSwitches {
  bool pdf = false;
  bool ps = false;
  bool eps = false;
};
// Null: the renderer is gone. The record is copied.
void SetDocumentRendererSwitches(const DocumentRendererSwitches* switches);

// --- Classification ---------------------------------------------------------
// The FILEKIND code of a path or file name; ORs flag bits into *flags (left
// as they were otherwise; flags may be null).
int GetFileTypeEx(const char* path, DWORD* flags, int reserved = 0);
// Clears *flags first.
int GetFileType(const char* path, DWORD* flags);
// FILEKIND_FOLDER for a folder of the file system manager, else the kind.
int GetPathItemType(const char* path);

// 1 when the renderer exists with its PDF switch on and the extension is
// one of PDF, PS, EPS.
int IsPdfPsEpsFile(const char* path);
// 1 when the path's extension equals one ";"-separated entry of `list`,
// ignoring case; a path without extension matches only an empty entry.
int IsExtensionInList(const char* path, const char* list);
// 1 when the video library identifies the file and the main extension of
// its format is in `list`.
int IsVideoOfFormat(const char* path, const char* list);

// --- The lists ------------------------------------------------------------
// Start-up: the image list from the file-format library's filter, with
// ";*.THM" and ";" appended, lower case. 1, or 0 on failure.
int BuildImageExtensionList();
void FreeImageExtensionList();
// The image list ("" before it was built).
const std::string& GetImagePatternList();
const std::string& GetVideoPatternList();
const std::string& GetAudioPatternList();

// Settings of the media lists.
constexpr char kFileTypeSection[] = "FileType";
// A library query slower than this moves it from start-up to shut-down.
constexpr long kSlowQueryMs = 1500;

// The clock that times the video library's query, in milliseconds.
using MillisecondClock = long (*)();
// Start-up (atStart 1) or shut-down (0) loading of the video and audio
// lists, timing the video library's query on `clock` (null: the steady
// clock). 0 on failure.
int InitMediaExtensionLists(int atStart, MillisecondClock clock = nullptr);
int RefreshMediaExtensionListsAtExit();
// The video and audio lists from the settings, or (askLibrary, or either
// stored list empty) from the video library, stored back. 0 on failure.
int LoadMediaExtensionLists(int askLibrary);

// Forgets the lists, the renderer's switches and the once-read
// "CheckWhenExit" value: the state before start-up, which reads them again.
void ForgetFileKindLists();

// Empties `out` and adds each ";"-separated entry of `list` in upper case
// (a list ending with ";" adds an empty last entry). A null list adds none.
void SplitPatternList(const char* list, std::vector<std::string>& out);
// Appends the extensions (upper case, no "*.") of the image, video and
// audio lists to the three arrays, skipping entries without one.
void GetMediaExtensionLists(std::vector<std::string>& image, std::vector<std::string>& video,
                            std::vector<std::string>& audio);

// --- Video formats ----------------------------------------------------------
class CVideoFormatList {
 public:
  // Enumerates the video library's formats (GIF left out): upper-case
  // extensions, and, when both buffers are given (MAX_PATH bytes each), the
  // "*.%s;" video and audio texts. 1, or 0 (error 1001 recorded) when
  // memory ran out.
  // The texts are cut after the last whole entry that fits.
  int Load(char* videoText, char* audioText);
  // The same with texts of any length (what the lists in memory and the
  // settings hold).
  int LoadTexts(std::string& video, std::string& audio);
  // 1 when the path's extension (upper case, no dot) occurs inside one of
  // the listed extensions; loads the list on first use.
  int IsVideoFile(const char* path, int unused = 0);
  bool IsLoaded() const { return m_bLoaded != 0; }
  const std::vector<std::string>& Extensions() const { return m_extensions; }

 private:
  int m_bLoaded = 0;
  std::vector<std::string> m_extensions;
  std::vector<bool> m_isAudio;
};
CVideoFormatList& GetVideoFormatList();

// --- Camera RAW -------------------------------------------------------------
class CRawFormatList {
 public:
  // "*.ext;...;*.raw": the RAW format's extensions and "raw" itself, lower
  // case, the last entry without a closing ";". Built on the first call,
  // which any thread may make (files are classified on several at once).
  const std::string& GetPatternList();
  bool IsRawFormatId(int formatId) const;
  // The file-format library identifies the file as RAW.
  bool IsRawFile(const char* path) const;
  // The path's text from its last "." occurs in the list after its first
  // character.
  bool HasRawExtension(const char* path);
  // The 76-byte RAW decoding options with their defaults.
  bool GetDefaultDecodeOptions(void* options76) const;
  int GetResolution() const { return 960000; }

 private:
  void BuildPatternList();
  std::once_flag m_built;
  std::string m_list;
};
CRawFormatList& GetRawFormatList();

}  // namespace appcore
