#pragma once
// GIF codec module. Two faces:
//  - a format module of the file-format library: GifCheckHeader, GifGetInfo,
//    GifReadFile, GifAction (first image of a file to a buffer, a buffer to a
//    single-image GIF file);
//  - the animated-GIF block interface: AniGifAction indexes a file into a
//    list of block records, delivers each block (colour tables, texts,
//    decoded frames) through a callback and writes a block list back as a
//    file; ChunkAction is that list.
//
// Images cross the boundary as k32Base buffer handles, palettes as k32Base
// palette handles (k32Palette.h); what a call hands back belongs to the
// caller. Every failure is recorded in the module's error record
// (GifErrors.h). Records keep their fields and order; handles and addresses
// have native size.
//
// For a file-format dispatcher:
//  - test a file: GifCheckHeader(path) == 1;
//  - describe it: GifGetInfo(path, &w, &h, &bpp), or GifAction(GIFACTION_INFO,
//    ...) for the IMAGEFILEINFO with palette, type, transparency, interlace,
//    comment;
//  - read it: GifReadFile(path, &buffer, &palette, &type, cb) makes a 1- or
//    8-bit buffer (free with buf32Free, pal32Delete);
//  - write it: GifAction(GIFACTION_WRITE, buffer, palette, &param, cb) with a
//    1- or 8-bit buffer; the file is replaced only once it has been written whole;
//  - frames: AniGifAction(&p, ANIGIF_INDEX, path) lists the blocks, each
//    GIFBLOCK_IMAGE record is a frame; AniGifAction(&p, ANIGIF_DELIVER, proc,
//    user) decodes them into memory the callback gives; ANIGIF_FREE frees.

#include <cstdint>

#include "KSSGifsa/GifErrors.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "platform/WinTypes.h"

extern "C" {

// ---------------------------------------------------------------------------
// Records of the format-module face

// Parameter block of GifAction, owned by the caller.
struct FORMATIOPARAM {
  char szPath[260];      // file path, zero-terminated
  char szComment[1024];  // comment text: filled by reading, written when not empty
  LONG bTransparent;     // set by reading: a transparent colour is named
  LONG nTransparent;     // transparent index; writing: -1 = none
  LONG bInterlace;       // interlaced first image / write interlaced
  HGLOBAL hFileInfo;     // IMAGEFILEINFO* stored by operations 2 and 3 (caller's)
};

// GIF-specific part of IMAGEFILEINFO. Positions are full 32-bit file offsets.
struct GIFFILEPART {
  DWORD dwTablePos;      // file position of the colour table in use
  DWORD dwDataPos;       // file position of the LZW minimum code size byte
  WORD wTableEntries;    // entries of that table
  WORD wTableBits;       // table bits after rounding (1, 4 or 8)
  LONG bGrey;            // identity grey ramp
  LONG bInverted;        // two-colour table stored white-first: rows inverted
  LONG bTwoColour;       // two-entry table with a colour that is not black or white
  LONG nTransparent;     // transparent index, -1 none
  BYTE* pTransparentColour;  // address of IMAGEFILEINFO::transparentColour
};

// File-data record of the file-format library as far as this module fills
// it. Fields up to the palette sit at the byte offsets the file-format
// library reads; the rest follow in order. Allocated with calloc: the owner
// deletes the palette (pal32Delete) and frees the record with free().
struct IMAGEFILEINFO {
  DWORD dwFormatId;      // 0
  BYTE reserved4[568];
  LONG bSupported;       // 572: recognised, depth handled
  LONG reserved576;
  LONG nOne;             // 580: 1
  LONG nRowOrder;        // 584: 2 interlaced, 0 top first
  LONG nBitsPerPixel;    // 588: buffer bits, 1 or 8
  LONG nWidth;           // 592
  LONG nHeight;          // 596
  LONG nXResolution;     // 600: pixels per inch x 10000
  LONG nYResolution;     // 604
  LONG nImageType;       // 608: 64, 8, 4 or 32
  HPALETTE hPalette;     // 612 in the 32-bit layout; owned by the record's owner
  LONG reserved616[9];   // 616, 648, 652 ... zero
  SHORT reserved682;     // 0
  LONG nConst684;        // 28
  LONG nConst692;        // -1
  BYTE transparentColour[4];  // byte 0: 1 when set; bytes 1-3 red, green, blue
  GIFFILEPART gif;
};
static_assert(offsetof(IMAGEFILEINFO, bSupported) == 572);
static_assert(offsetof(IMAGEFILEINFO, nImageType) == 608);

// Image type codes used by this module.
constexpr LONG GIF_TYPE_BW = 64;      // two colours, 1-bit buffer
constexpr LONG GIF_TYPE_16 = 8;       // up to 16 colours, 8-bit buffer
constexpr LONG GIF_TYPE_256 = 4;      // up to 256 colours, 8-bit buffer
constexpr LONG GIF_TYPE_GREY = 32;    // 256 grey levels, 8-bit buffer

// Row callback: called after each row read and before each row written; 0 stops.
using GIFROWPROC = int (*)();

int GifCheckHeader(const char* path);
int GifGetInfo(const char* path, DWORD* width, DWORD* height, DWORD* bitsPerPixel);
int GifReadFile(const char* path, HBUF32* buffer, HPALETTE* palette, DWORD* imageType,
                GIFROWPROC cb);
// Operations of GifAction.
constexpr int GIFACTION_SIZE = 0;   // size the file would have, nothing written
constexpr int GIFACTION_WRITE = 1;  // write buffer `a` with palette `b` to param->szPath
constexpr int GIFACTION_INFO = 2;   // describe the first image (param->hFileInfo); file size
constexpr int GIFACTION_READ = 3;   // describe, then decode the first image into buffer `a`

INT_PTR GifAction(int op, HBUF32 a, HPALETTE b, FORMATIOPARAM* param, GIFROWPROC cb);

// ---------------------------------------------------------------------------
// Animated-GIF block interface

struct CHUNKLIST {
  DWORD dwCapacity;
  DWORD dwGrowBy;
  DWORD dwCount;
  void** ppItems;
};

struct ANIGIFPARAM {
  LONG nStatus;          // 1 once operation 1 has seen a GIF signature
  LONG reserved;
  char szPath[260];
  CHUNKLIST* pList;      // block list made by operation 1 / written by operation 4
  LONG nLossy;           // lossy level of operation 4, 0 lossless
};

// A slot holds a file position in an indexed list, or the address of the
// caller's memory in records handed to / by the callback.
using GIFSLOT = uintptr_t;

constexpr LONG GIFBLOCK_SCREEN = 1;
constexpr LONG GIFBLOCK_IMAGE = 2;
constexpr LONG GIFBLOCK_TEXT = 3;
constexpr LONG GIFBLOCK_COMMENT = 4;
constexpr LONG GIFBLOCK_APP = 5;
constexpr LONG GIFBLOCK_TRAILER = 6;

struct GIFSCREEN {
  LONG nKind;            // 1
  LONG nWidth;
  LONG nHeight;
  LONG bColourTable;
  LONG nColours;         // 2^(size field + 1), set also without a table
  GIFSLOT colourTable;   // 4-byte entries R, G, B, spare
  LONG nAspect;
  LONG bSorted;
  LONG nBackground;
  LONG nColourResolution;
};

struct GIFCONTROL {
  LONG nFlags;           // bit 0: a graphic control extension applies
  LONG bTransparent;
  LONG bUserInput;
  LONG nDisposal;        // 0 to 7
  LONG nDelay;           // hundredths of a second
  LONG nTransparent;     // transparent colour index
};

struct GIFIMAGE {
  LONG nKind;            // 2
  LONG nLeft;
  LONG nTop;
  LONG nWidth;
  LONG nHeight;
  LONG bInterlace;
  LONG bSorted;
  GIFCONTROL control;
  LONG nImageType;
  LONG bColourTable;
  LONG nColours;
  GIFSLOT colourTable;
  GIFSLOT pixels;        // file position of the data / caller's pixel memory
  LONG nBits;
  LONG nPixelStep;       // 1
  LONG nRowLength;       // bytes per row of the pixel memory (= width)
  LONG reserved;
};

struct GIFTEXT {
  LONG nKind;            // 3
  LONG nLeft;
  LONG nTop;
  LONG nGridWidth;
  LONG nGridHeight;
  LONG nCellWidth;
  LONG nCellHeight;
  LONG nForeground;
  LONG nBackground;
  GIFCONTROL control;
  GIFSLOT data;
  LONG nLength;
};

struct GIFCOMMENT {
  LONG nKind;            // 4
  GIFSLOT data;
  LONG nLength;
};

struct GIFAPPBLOCK {
  LONG nKind;            // 5
  char szIdentifier[12]; // 8 bytes and four zeros
  char szAuthCode[4];    // 3 bytes and a zero
  GIFSLOT data;
  LONG nLength;
};

struct GIFTRAILER {
  LONG nKind;            // 6
};

// Phases of ANIGIFPROC.
constexpr int GIFPHASE_BEFORE = 1;
constexpr int GIFPHASE_AFTER = 3;
constexpr int GIFPHASE_PROGRESS = 4;

// (block index, phase, record, user data); a result below 1 stops.
using ANIGIFPROC = int (*)(int index, int phase, void* record, void* user);

// Operations of AniGifAction.
constexpr int ANIGIF_INDEX = 1;    // a = path (const char*): list the file's blocks in param->pList
constexpr int ANIGIF_FREE = 2;     // free the list and zero the record
constexpr int ANIGIF_DELIVER = 3;  // a = ANIGIFPROC, b = user data: every block through the callback
constexpr int ANIGIF_WRITE = 4;    // a = ANIGIFPROC, b = user data: write param->pList to param->szPath

int AniGifAction(ANIGIFPARAM* param, int op, INT_PTR a, INT_PTR b);

// Operations of ChunkAction.
constexpr int CHUNK_CREATE = 1;   // a = capacity, b = growth step: answers the new list
constexpr int CHUNK_DESTROY = 2;  // free every item and the list
constexpr int CHUNK_APPEND = 3;   // a = size, b = address of the bytes: append a copy
constexpr int CHUNK_COUNT = 4;    // number of items
constexpr int CHUNK_ITEM = 5;     // a = index from 0: address of the item

INT_PTR ChunkAction(CHUNKLIST* list, int op, INT_PTR a, INT_PTR b);

}  // extern "C"
