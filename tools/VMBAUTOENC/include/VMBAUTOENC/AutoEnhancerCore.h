#pragma once
// The parts of the auto-enhancer that need no display: the enhancement
// table, the object (its bitmaps come from a loader the library's window
// part hands in), and the steps of saving a result.

#include <functional>
#include <span>
#include <string>

#include "VMBAUTOENC/ImgAutoEnhancer.h"
#include "res/VmbAutoEnc_Res.h"

namespace autoenc {

// Text ids of the resource library.
constexpr UINT kIdsFirstName = res::VmbAutoEnc_Res::text::AutoLevels;
constexpr UINT kIdsFirstMenu = res::VmbAutoEnc_Res::text::AutoLevels2;
constexpr UINT kIdsFirstTitle = res::VmbAutoEnc_Res::text::StretchEachColorTonesToFull;
constexpr UINT kIdsFirstExtra = res::VmbAutoEnc_Res::text::SetsBlackAndWhitePoints;
constexpr UINT kIdsSaveFilter = res::VmbAutoEnc_Res::text::SaveFilter;
constexpr UINT kIdsReadOnlyQuestion = res::VmbAutoEnc_Res::text::ReadOnlyQuestion;
constexpr UINT kIdsCannotClearReadOnly = res::VmbAutoEnc_Res::text::CannotClearReadOnly;
constexpr UINT kIdsWriteFailed = res::VmbAutoEnc_Res::text::WriteFailed;
constexpr UINT kIdsNewNameSuffix = res::VmbAutoEnc_Res::text::NewNameSuffix;
constexpr UINT kIdsNumberedSuffix = res::VmbAutoEnc_Res::text::NumberedSuffix;
constexpr UINT kIdsFileMissing = res::VmbAutoEnc_Res::text::FileMissing;
constexpr UINT kIdsCannotRead = res::VmbAutoEnc_Res::text::CannotRead;
constexpr UINT kIdsTypeNotAccepted = res::VmbAutoEnc_Res::text::TypeNotAccepted;
constexpr UINT kIdsEnhanceFailed = res::VmbAutoEnc_Res::text::EnhanceFailed;
constexpr UINT kIdsClose = res::VmbAutoEnc_Res::text::Close;
// Bitmaps: the strip of 16 x 16 icons and the entries' own pictures.
constexpr UINT kIconStrip = 100;
constexpr int kIconSide = 16;

// The enhancement table, in id order.
std::span<const AUTOENHANCEENTRY> Entries();
const AUTOENHANCEENTRY* FindEntry(int id);

// Makes a bitmap of the resource library: the whole bitmap `id`, or its
// cell of `side` x `side` pixels at (x, y) when side > 0; null when there
// is none.
using BitmapLoader = std::function<HBITMAP(UINT id, int x, int y, int side)>;

// A new enhancer over the resource library `resources` (borrowed; it must
// outlive the object).
IImgAutoEnhancer* CreateEnhancer(HINSTANCE resources, BitmapLoader bitmaps);

// Runs enhancement `id` at once: true when the correction succeeded.
bool RunEnhancement(int id, HBUF32 source, HPALETTE palette, HBUF32 mask, DWORD imageType,
                    HBUF32* destination, HPALETTE* destinationPalette, DSAIK32PCB* progress);

// The longest path a saved result may have (bytes, without the zero).
constexpr size_t kLongestPath = 259;

// The name a result is saved under beside `path` when it may not replace
// it: the name before its extension + `suffix` + extension, or, while a
// file of that name exists, + `numbered` with n = 2, 3, ... ("%d" in it).
// A name that would pass kLongestPath loses characters before the suffix
// (never the extension or the folder). Empty when no name fits.
std::string NewNameBeside(const std::string& path, const std::string& suffix,
                          const std::string& numbered);

// The extension of `path` without its dot ("" when none).
std::string ExtensionOf(const std::string& path);

// The save dialog's filter: `pattern` (text 534) with the extension put in
// for each "%s", its '|' separators turned into zeros.
std::string SaveFilter(const std::string& pattern, const std::string& extension);

// What writing a result needs.
struct WriteJob {
  std::string target;   // the file the result replaces or becomes
  std::string source;   // the file the picture was read from
  std::string temp;     // the temporary file beside it (set by WriteResult)
  int formatId = 0;
  HBUF32 picture = nullptr;
  HPALETTE palette = nullptr;
  DWORD imageType = 0;
  LONG xResolution = 0;
  LONG yResolution = 0;
  HBUF32 alpha = nullptr;
  // Called with (written, total); answering false stops the write.
  std::function<bool(int, int)> progress;
};

// Writes the result into a new temporary file beside the target (the
// target is not touched): 1 written, -2 stopped, -1 the file could not be
// written, 0 the picture cannot be written in that format. JPEG files are
// written at the quality and sampling of the shared JPEG settings without
// a JFIF segment (where the user has set no quality, at the source's own);
// those settings are never changed for it.
int WriteResult(WriteJob& job);

// Moves a written temporary file over its target: the source's EXIF data
// (`exifSource`, a JPEG file read before) is carried over, the EXIF
// picture size and thumbnail follow the new picture, the target's
// permission bits are kept, and the file is renamed into place in one step.
// False (the temporary file removed, the target unchanged) on failure.
bool CommitResult(const WriteJob& job, const std::string& exifSegment);

// Removes the temporary file of a job that is not committed.
void DiscardResult(WriteJob& job);

}  // namespace autoenc
