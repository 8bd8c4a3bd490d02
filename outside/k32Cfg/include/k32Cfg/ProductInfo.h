#pragma once
// The product information record: 440 bytes, of which callers read the
// product key name (byte 64), the version key name (byte 128) and the
// user-interface font (a LOGFONT at byte 288).

#include <cstddef>

#include "platform/WinTypes.h"

constexpr size_t LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 60);

struct PRODUCTINFO {
  BYTE reserved0[64];
  char szProductKey[64];   // byte 64: product key name
  char szVersionKey[160];  // byte 128: version key name
  LOGFONT lfUiFont;        // byte 288
  BYTE reserved1[92];
};
static_assert(sizeof(PRODUCTINFO) == 440);
static_assert(offsetof(PRODUCTINFO, szProductKey) == 64);
static_assert(offsetof(PRODUCTINFO, szVersionKey) == 128);
static_assert(offsetof(PRODUCTINFO, lfUiFont) == 288);

// klcGetInfo items.
constexpr int KLC_INFO_FONT = 200;     // fills a LOGFONT
constexpr int KLC_INFO_PRODUCT = 800;  // fills a PRODUCTINFO

extern "C" {

// Fills `record` with the item asked for: 800 the whole product information,
// 200 the user-interface font. Returns non-zero on success, 0 for an unknown
// item or a null record.
int klcGetInfo(LPARAM app, int item, void* record);

// Fills the product information for the program or library whose instance
// handle is `module` (every module of the product shares one record).
// Returns non-zero on success.
int GetModuleInfo(HINSTANCE module, PRODUCTINFO* info, int reserved, int flags);

// The product key name and the version key name as zero-ended texts, cut to
// the caller's buffer (callers use 260 and 20 bytes). Answer the length
// written, 0 for a null or empty buffer.
int klcProductKeyName(LPARAM app, char* buffer, int size = 260);
int klcProductVersion(LPARAM app, char* buffer, int size = 20);
}
