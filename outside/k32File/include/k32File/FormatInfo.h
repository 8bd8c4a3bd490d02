#pragma once
// What the file-format library tells about each of its formats: which data
// types its writer stores, whether it has save options, whether its files
// carry an embedded thumbnail, its main extension and its description.
//
// kfFileGetFormatInfo answers a new block (a plain address in this tree,
// like every HGLOBAL), which is the caller's until kfFileFreeFormatInfo.
// The fields sit at the byte offsets callers read.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "k32File/k32File.h"

// Data types a format's writer stores (KFFORMATINFO::wCapability): one bit
// a buffer data type (IMGTYPE_*).
constexpr WORD KF_CAN_BILEVEL = 0x01;  // IMGTYPE_BILEVEL
constexpr WORD KF_CAN_INDEX4 = 0x02;   // IMGTYPE_INDEX4
constexpr WORD KF_CAN_INDEX8 = 0x04;   // IMGTYPE_INDEX8
constexpr WORD KF_CAN_GREY8 = 0x08;    // IMGTYPE_GREY8
constexpr WORD KF_CAN_RGB16 = 0x10;    // IMGTYPE_RGB16
constexpr WORD KF_CAN_RGB24 = 0x20;    // IMGTYPE_RGB24
constexpr WORD KF_CAN_RGBA32 = 0x40;   // IMGTYPE_RGBA32
constexpr WORD KF_NOT_OFFERED = 0x800; // a format that is not offered for saving
// Sixteen bits a channel (KFFORMATINFO::wCapabilityEx), each beside the
// 8-bit type of the same layout in wCapability.
constexpr WORD KF_CAN_GREY16 = 0x01;   // IMGTYPE_GREY16 (with KF_CAN_GREY8)
constexpr WORD KF_CAN_RGB48 = 0x02;    // IMGTYPE_RGB48 (with KF_CAN_RGB24)
constexpr WORD KF_CAN_RGBA64 = 0x04;   // IMGTYPE_RGBA64 (with KF_CAN_RGBA32)

// KFFORMATINFO::bFlags.
constexpr BYTE KF_FORMAT_HIDDEN = 0x80;
// KFFORMATINFO::dwFeatures.
constexpr DWORD KF_FEATURE_THUMBNAIL = 0x1;  // the writer stores an embedded thumbnail

struct KFFORMATINFO {
  BYTE bFlags;              // 0: KF_FORMAT_HIDDEN
  BYTE reserved1;           // 1
  WORD wCapability;         // 2: KF_CAN_*; 0 for formats that are only read
  DWORD dwFormatId;         // 4
  DWORD bSaveOptions;       // 8: non-zero when the format has a save-option dialog
  BYTE reserved12[8];       // 12
  DWORD dwFeatures;         // 20: KF_FEATURE_*
  BYTE reserved24[4];       // 24
  char szExt[4];            // 28: main extension, also the short name ("JPG")
  char szDescription[64];   // 32
  WORD wCapabilityEx;       // 96: KF_CAN_GREY16 ...
  WORD reserved98;          // 98
};
static_assert(sizeof(KFFORMATINFO) == 100);
static_assert(offsetof(KFFORMATINFO, wCapability) == 2 && offsetof(KFFORMATINFO, bSaveOptions) == 8 &&
              offsetof(KFFORMATINFO, dwFeatures) == 20 && offsetof(KFFORMATINFO, szExt) == 28 &&
              offsetof(KFFORMATINFO, szDescription) == 32 && offsetof(KFFORMATINFO, wCapabilityEx) == 96);

extern "C" {

// The information of format `formatId` (1 to kfFileGetFileFmtNum()); null
// with ERROR_INVALID_PARAMETER for an unknown id, ERROR_NOT_ENOUGH_MEMORY
// when no block can be had.
HGLOBAL kfFileGetFormatInfo(int formatId);
BOOL kfFileFreeFormatInfo(HGLOBAL info);

}  // extern "C"

extern "C" {

// The save options of the format named by the first field of `fileData`
// (a record of kfFileGetFileData), shown over the application's windows;
// what the user sets is stored where the format's writer reads it. 1 after
// OK, 0 when cancelled, -1 when the format has no save options
// (ERROR_NOT_SUPPORTED) or the dialog cannot be shown. The instance, the
// owner and the last value are accepted for the caller's call and not used.
int kfFileShowDlgSaveOption(HINSTANCE instance, HWND owner, HGLOBAL fileData, int reserved);

// What is known of the file of `fileData` (a record of kfFileGetFileData):
// its name, format, size, picture size, colours, resolution, pages and
// embedded thumbnail, shown in a dialog over the application's windows
// until the user closes it. 1 when shown, 0 without a record or when the
// dialog cannot be shown. The instance, the owner and the flag are accepted
// for the caller's call and not used.
int kfFileShowDlgFileData(HINSTANCE instance, HWND owner, HGLOBAL fileData, int flag);

}  // extern "C"

namespace k32file {

// The rows of the file information dialog for a record, label and value.
std::vector<std::pair<std::string, std::string>> FileDataRows(const IMAGEFILEINFO& info);

}  // namespace k32file
