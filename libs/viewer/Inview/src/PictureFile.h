#pragma once
// One picture file as the viewer reads it: its file-data record from the
// file-format library, what the record says about the picture, and reading
// a page into a 24-bit RGB buffer with a stop test between rows.

#include <functional>
#include <memory>
#include <string>

#include "Picture.h"
#include "ReadingProgress.h"
#include "k32File/OwnedFileData.h"
#include "platform/WinTypes.h"

namespace inview {

// Codes with which a decode ends.
constexpr int DECODE_OK = 0;
constexpr int DECODE_NOT_DISPLAYABLE = 2;
constexpr int DECODE_NO_MEMORY = 1001;
constexpr int DECODE_UNREADABLE = 4003;
constexpr int DECODE_NO_FORMATS = 4007;
constexpr int DECODE_ABORTED = 5200;
constexpr int DECODE_NO_PICTURE_INFO = 5409;

// Kind bits of a document's picture.
constexpr int KIND_ANIMATED = 0x1;
constexpr int KIND_ANIMATED_GIF = 0x10001;
constexpr int KIND_VECTOR = 2;

using FileData = k32file::OwnedFileData;

struct PictureFacts {
  int formatId = 0;
  char shortName[8] = {};
  bool hasInfo = false;
  bool raw = false;       // camera RAW: size and depth from the RAW group
  int bitsPerPixel = 0;
  int width = 0;
  int height = 0;
  int dataType = 0;
  LONG xResolution = 0;   // dots per inch x 10000
  LONG yResolution = 0;
  int pageCount = 1;
  DWORD fileSize = 0;
  // How the first page turns to show upright (a kexif::Turn: a JPEG
  // picture's EXIF orientation). width and height are the turned size.
  int turn = 0;
};

// Opens the file's record; DECODE_OK, DECODE_NO_FORMATS, DECODE_UNREADABLE or
// DECODE_NO_PICTURE_INFO (no picture information, no size). The facts
// include the turn of a JPEG picture's orientation tag.
int OpenPictureFile(const std::string& path, FileData& data, PictureFacts& facts);

// Facts of an open record as stored, without the orientation's turn (false
// when it holds none).
bool ReadFacts(const void* data, PictureFacts& facts);

// True when the name ends in ".ani" (case ignored): such files count one page.
bool IsAniName(const std::string& path);

// Answers true to stop the reading.
using StopTest = std::function<bool()>;

// Reads page `page` (1-based) as 24-bit RGB. DECODE_OK with the picture,
// DECODE_ABORTED when the stop test ended it, DECODE_UNREADABLE or
// DECODE_NO_PICTURE_INFO otherwise. CMYK pictures of the first page go
// through the colour-managed path of the image library. The first page is
// turned as facts.turn says. `progress`, when given, receives the rows
// while they are read (as stored: hold it when the picture turns).
int ReadPage(void* data, const PictureFacts& facts, int page, const StopTest& stop, Buffer& out,
             ReadingProgress* progress = nullptr);

// Whole dots per inch from a resolution in ten-thousandths (0 stays 0).
inline int DotsPerInch(LONG resolution) { return static_cast<int>((resolution + 5000) / 10000); }

}  // namespace inview
