#pragma once
// The file-format library: which picture formats there are, what a file
// holds (its file-data record), reading a picture into an image buffer
// (whole, or reduced while it is decoded) and writing a buffer to a file.
//
// Formats: JPEG, PNG, TIFF (pages, 16 bits a channel, CMYK), BMP, GIF
// (through the GIF codec module) and camera RAW files (the format named
// "RAW": its embedded preview and its full picture).
//
// Handles of file data are addresses of IMAGEFILEINFO records (HGLOBAL is a
// plain address in this tree); they are the caller's until
// k32FileFreeFileData. Every failure sets the thread's last error.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Format ids (1 to kfFileGetFileFmtNum()).
constexpr int KF_FORMAT_JPG = 1;
constexpr int KF_FORMAT_TIF = 2;
constexpr int KF_FORMAT_PNG = 3;
constexpr int KF_FORMAT_BMP = 4;
constexpr int KF_FORMAT_GIF = 5;
constexpr int KF_FORMAT_RAW = 6;

// One group describing a picture: bits per pixel, size, resolution in
// pixels per 10,000 inches (dpi x 10000), image type (IMGTYPE_*) and a
// 32-bit palette slot kept at zero (the palette itself is a native handle
// at the end of the record).
struct KFIMAGEGROUP {
  LONG nBitsPerPixel;  // +0
  LONG nWidth;         // +4
  LONG nHeight;        // +8
  LONG nXResolution;   // +12
  LONG nYResolution;   // +16
  LONG nImageType;     // +20
  DWORD dwPaletteSlot; // +24
};
static_assert(sizeof(KFIMAGEGROUP) == 28);

// Colour spaces of a file (IMAGEFILEINFO::nColourSpace).
constexpr LONG KF_COLOUR_RGB = 0;
constexpr LONG KF_COLOUR_GREY = 1;
constexpr LONG KF_COLOUR_CMYK = 2;
constexpr LONG KF_COLOUR_INDEXED = 3;

// The file-data record. The 32-bit fields sit at the byte offsets callers
// read; handles follow at the end in their native size.
struct IMAGEFILEINFO {
  DWORD dwFormatId;          // 0
  char szPath[260];          // 4
  BYTE reserved264[304];     // 264
  DWORD dwFileSize;          // 568: bytes (saturated at 4 GiB - 1)
  LONG bSupported;           // 572: the file was recognised
  LONG reserved576;          // 576
  LONG nOne;                 // 580: 1
  LONG nDeliveryMode;        // 584: 0 lines top first
  KFIMAGEGROUP image;        // 588: the picture (608 image type)
  LONG bThumbnail;           // 616: an embedded thumbnail or preview exists
  KFIMAGEGROUP thumbnail;    // 620: its description (640 image type)
  BYTE reserved648[16];      // 648
  LONG reducedRequest[4];    // 664
  LONG reserved680;          // 680
  KFIMAGEGROUP raw;          // 684: camera RAW files: the full picture
  LONG nExtraChannels;       // 712: 1 when the file holds an alpha channel
  LONG nFrames;              // 716: pages or frames, at least 1
  LONG nColourSpace;         // 720: KF_COLOUR_*
  BYTE reserved724[2];       // 724
  BYTE propertySlot[4];      // 726: 32-bit property slot, zero
  BYTE reserved730[6];       // 730
  char szFormatName[8];      // 736: the format's short name ("JPG")
  HPALETTE hPalette;         // the file's palette (indexed files); the record's
  HANDLE hProperty;          // property handle of the caller, not used here
  HANDLE hReserved;
};
static_assert(offsetof(IMAGEFILEINFO, dwFileSize) == 568);
static_assert(offsetof(IMAGEFILEINFO, bSupported) == 572);
static_assert(offsetof(IMAGEFILEINFO, image) == 588);
static_assert(offsetof(IMAGEFILEINFO, image.nWidth) == 592);
static_assert(offsetof(IMAGEFILEINFO, image.nHeight) == 596);
static_assert(offsetof(IMAGEFILEINFO, image.nXResolution) == 600);
static_assert(offsetof(IMAGEFILEINFO, image.nYResolution) == 604);
static_assert(offsetof(IMAGEFILEINFO, image.nImageType) == 608);
static_assert(offsetof(IMAGEFILEINFO, bThumbnail) == 616);
static_assert(offsetof(IMAGEFILEINFO, thumbnail.nImageType) == 640);
static_assert(offsetof(IMAGEFILEINFO, reducedRequest) == 664);
static_assert(offsetof(IMAGEFILEINFO, nExtraChannels) == 712);
static_assert(offsetof(IMAGEFILEINFO, propertySlot) == 726);

// Continue callback of reading and writing: percent done and the caller's
// data; answering 0 stops the work.
using KFCONTINUEPROC = int (*)(int percent, void* data);

// Flags of KFREADREQUEST.
constexpr DWORD KFREAD_KEEP_CMYK = 0x1;  // CMYK files come as 32-bit CMYK (0 = no ink)
constexpr DWORD KFREAD_ALPHA = 0x2;      // the alpha channel as an 8-bit grey buffer
constexpr DWORD KFREAD_PREVIEW = 0x4;    // a reduced read may use an embedded preview
constexpr DWORD KFREAD_RGB24 = 0x8;      // 48-bit RGB may come as 24-bit (the high bytes)

struct KFREADREQUEST {
  DWORD cbSize;              // sizeof(KFREADREQUEST)
  LONG nFrame;               // page or frame, from 0
  LONG nWidth;               // 0: the whole picture; else reduce while decoding
  LONG nHeight;              //    to no less than fits this box, when the format can
  DWORD dwFlags;             // KFREAD_*
  KFCONTINUEPROC pfnContinue;  // may be null
  void* pData;
};

// What a read delivered (beside the buffer).
struct KFREADRESULT {
  DWORD dwImageType;         // IMGTYPE_*
  LONG nColourSpace;         // KF_COLOUR_CMYK when the buffer holds CMYK
  HPALETTE hPalette;         // new palette of an indexed result (the caller's), or null
};

// Flags of k32FileShowOpenDlg.
constexpr DWORD KFOPEN_MULTISELECT = 0x200;

// Results of reading and writing.
constexpr int KF_OK = 1;
constexpr int KF_FAILED = 0;
constexpr int KF_WRITE_FAILED = -1;
constexpr int KF_ABORTED = -2;

// Operations and flags of FilterAction.
constexpr int FILTER_CREATE = 1;
constexpr int FILTER_FREE = 2;
constexpr int FILTER_PREPARE = 4;
constexpr int FILTER_PATTERNS = 6;
constexpr DWORD FILTER_ALL_READABLE = 0x20000001;

extern "C" {

// The filter object: FILTER_CREATE (flags FILTER_ALL_READABLE: every readable
// format) answers its handle; FILTER_PREPARE prepares it (non-zero on
// success); FILTER_PATTERNS answers its pattern text ("*.JPG;*.JPEG;..."),
// valid until FILTER_FREE frees it.
INT_PTR FilterAction(HANDLE filter, int op, DWORD flags);

int kfFileGetFileFmtNum();
// The id of the format with that short name or extension (case ignored, a
// leading dot skipped); 0 when there is none.
int k32FileGetFormatID(const char* name, int reserved);
// The format's extensions separated by ";" (mode 1), or its main extension
// (mode 0), into a MAX_PATH buffer. FALSE for an unknown id.
BOOL kfFileGetFormatExt(int formatId, char* buffer, int mode);

// The file-data record of a file (null when the file cannot be identified);
// with a null path a blank record for writing. formatName, when given (at
// least 8 bytes), receives the format's short name.
HGLOBAL kfFileGetFileData(const char* path, char* formatName);
BOOL k32FileFreeFileData(HGLOBAL fileData);

// Non-zero when path names an existing file (not a folder).
BOOL kfIsFileExist(const char* path);

// The open dialog (on the user-interface thread), starting in `folder`
// (null: the current one). With KFOPEN_MULTISELECT several files may be
// chosen: the buffer then receives their folder and each name, every text
// ended by a zero and the list by one more (one file: its path alone).
// TRUE when a file was chosen; FALSE when the user cancelled
// (ERROR_CANCELLED) or the result does not fit (ERROR_INSUFFICIENT_BUFFER).
// The owner is accepted for the caller's window and not used: the dialog is
// modal to the application.
BOOL k32FileShowOpenDlg(HWND owner, const char* folder, DWORD flags, char* buffer, int size,
                        DWORD reserved);

// Watching reads on the calling thread: while a reader of this thread fills
// a new buffer, `proc` hears, whenever the read's continue callback is
// asked, how many rows from the top of that buffer already hold their
// pixels (the buffer is the reader's until the read returns: copy, never
// keep it). When the read fails, `proc` hears rows -1 before the buffer is
// freed, and must be done reading it (on any thread) when it returns. A
// null proc ends the watching.
using KFROWSPROC = void (*)(HBUF32 buffer, int rows, void* data);
void kfFileWatchRows(KFROWSPROC proc, void* data);

// Reads page request->nFrame of the file into a new buffer (*out). KF_OK,
// KF_ABORTED when the callback stopped, KF_FAILED otherwise.
int kfFileReadBuffer(HGLOBAL fileData, const KFREADREQUEST* request, HBUF32* out,
                     KFREADRESULT* result);

// Writes a buffer of image type `imageType` as format `formatId`.
// Resolutions are dpi x 10000 (0: none). The JPEG writer takes "Quality"
// (1..100, default 100, as the setting's other readers take a missing key),
// "Sample" (0 none, 1 horizontal, 2 both directions, default 2) and "JFIF"
// (default 1) from section "KF_IJPG" of the maker's shared ini file
// "kavlo32.ini". KF_OK, KF_ABORTED, KF_WRITE_FAILED (the
// file could not be written) or KF_FAILED (the buffer or its type cannot be
// written in that format). The target is replaced only by a whole file.
int kfFileWriteBuffer(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                      DWORD imageType, LONG xResolution, LONG yResolution,
                      KFCONTINUEPROC progress, void* data);

// The JPEG writer's options for one write.
struct KFJPEGOPTIONS {
  int nQuality;  // 1..100
  int nSample;   // 0 none, 1 horizontal, 2 both directions
  int bJfif;     // write the JFIF segment
};
// The options the shared ini file holds now.
void kfFileGetJpegOptions(KFJPEGOPTIONS* out);
// The options for saving again a picture read from `source`: the shared
// ini file's, except that where the user has set no quality there (no
// "Quality" key), a JPEG source keeps its own quality (kfFileGetJpegQuality)
// in place of the default 100, so that a photo saved again is neither
// blown up nor made worse.
void kfFileGetJpegOptionsFor(const char* source, KFJPEGOPTIONS* out);
// The quality 1..100 a JPEG file was written at, estimated from its
// quantisation tables as libjpeg's tools estimate it (the standard tables
// scaled by quality, the closest taken); 0 when the file is no JPEG that
// can be read.
int kfFileGetJpegQuality(const char* path);
// kfFileWriteBuffer with the JPEG writer's options given for this write
// (null: the shared ini file's), so that a caller never changes the shared
// file to write one picture differently.
int kfFileWriteBufferJpeg(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                          DWORD imageType, LONG xResolution, LONG yResolution,
                          const KFJPEGOPTIONS* jpeg, KFCONTINUEPROC progress, void* data);

// kfFileWriteBuffer with an embedded thumbnail (null: none) for formats
// that store one (kfFileFormatStoresThumbnail): JPEG files carry it in their
// EXIF segment, compressed at the writer's quality or lower so that it fits.
// A thumbnail that is not 8-bit grey or 24-bit is left out.
int kfFileWriteBufferEx(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                        DWORD imageType, LONG xResolution, LONG yResolution, HBUF32 thumbnail,
                        KFCONTINUEPROC progress, void* data);
// kfFileWriteBufferJpeg for a file that can be made again from its source
// (a thumbnail, a preview): it replaces the target whole as every write
// does, but is not forced to disk first, so that writing many costs no wait
// on the disk each; a power cut may leave the previous version.
int kfFileWriteBufferRebuildable(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                                 DWORD imageType, const KFJPEGOPTIONS* jpeg);
// Non-zero when the format's writer stores an embedded thumbnail.
BOOL kfFileFormatStoresThumbnail(int formatId);

}  // extern "C"
