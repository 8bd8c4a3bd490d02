#pragma once
// The image library: pictures from files into image buffers (whole, or as
// a reduced preview), their alpha channels, conversions between image
// types, resampling, writing buffers to files, and the CMYK colour settings
// (CMYK pictures become RGB through a CMYK ICC profile with Little CMS when
// one is installed and colour management is on; otherwise by the plain
// ink formula).
//
// Buffers and palettes are k32Base handles; file data comes from k32File
// (kfFileGetFileData). Results hand new buffers and palettes to the caller.

#include <cstddef>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Continue callback: percent done and the caller's data; 0 stops the work.
using VMBCONTINUEPROC = int (*)(int percent, void* data);

// Resampling modes of gfnResampleImage.
constexpr int GFN_RESAMPLE_BILINEAR = 1;
constexpr int GFN_RESAMPLE_AREA = 2;
constexpr int GFN_RESAMPLE_BICUBIC = 4;

extern "C" {

// The file's first page or frame as a new buffer, null on failure. Its
// palette (indexed pictures, else null) and image type go to the out
// arguments (any may be null); *status becomes non-zero when the callback
// stopped the reading. `data` is handed to the callback.
HBUF32 gfnReadFileToBuffer(HGLOBAL fileData, HPALETTE* palette, DWORD* dataType, int* status,
                           VMBCONTINUEPROC callback, INT_PTR data);

// Page or frame `frame` (counted from 1) of the file at `path` as a new
// buffer, null on failure or for a frame the file does not have; palette
// and image type as gfnReadFileToBuffer gives them.
HBUF32 gfnReadOneFrame(const char* path, int frame, HPALETTE* palette, DWORD* dataType);

// The alpha channel as a new 8-bit buffer (255 opaque): 1 read, 0 the file
// holds none, -1 it could not be read, -2 the callback stopped.
int gfnReadAlphaToBuffer(HGLOBAL fileData, HBUF32* alpha, VMBCONTINUEPROC callback);

// A picture reduced while it is decoded to about the box: no smaller than
// what fits the box (unless the picture itself is smaller), at most twice
// that for JPEG files, whose decoder scales by eighths; camera RAW files give
// their embedded preview when it is large enough. *aborted becomes non-zero
// when the callback stopped.
HBUF32 gfnGetPreviewImage(HGLOBAL fileData, int width, int height, VMBCONTINUEPROC callback,
                          HPALETTE* palette, DWORD* dataType, int* aborted);

// Converts *buffer from image type `from` to `to` (the buffer and, for
// indexed targets, the palette are replaced; a missing palette for an
// indexed target is made). Non-zero on success; 0 leaves both unchanged.
int gfnConvertDataType(HBUF32* buffer, HPALETTE* palette, DWORD from, DWORD to);

// Resamples *buffer to width x height (mode GFN_RESAMPLE_*); the buffer is
// replaced. Non-zero on success; 0 leaves it unchanged.
BOOL gfnResampleImage(HBUF32* buffer, HPALETTE* palette, DWORD dataType, int width, int height,
                      int mode);

// The turn (a kexif::Turn of kExifLib/Orientation.h) that shows the picture
// of `fileData` upright: for a JPEG file, what its EXIF orientation tag asks
// for (`orientation` is the tag when the caller has read it already, 0 to
// read it from the file); none for other formats, whose readers hand their
// pictures out upright. Every place that draws or renders a picture file
// turns what it read by this, so that all of them show it the same way up.
int gfnGetUprightTurn(HGLOBAL fileData, int orientation);

// Turns or mirrors *buffer (a kexif::Turn of kExifLib/Orientation.h, e.g.
// gfnGetUprightTurn of the picture's file); the buffer is replaced.
// Pictures of whole bytes a pixel only. Non-zero on success; 0 leaves it
// unchanged.
BOOL gfnTurnImage(HBUF32* buffer, int turn);

// Writes the buffer as format `formatId`, resolutions in dpi x 10000 (0:
// none). The property handle is accepted for the caller's save properties
// and not used. 1 written, 0 the buffer cannot be written in that format,
// -1 the file could not be written, -2 the callback stopped.
int gfnWriteBufferToFile(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                         DWORD dataType, LONG xResolution, LONG yResolution, HANDLE property,
                         VMBCONTINUEPROC callback, void* data);

// Whether format `formatId` can write a buffer of image type `dataType`
// (its writer stores that type); FALSE for an unknown format or type.
BOOL gfnCheckValidDataType(int formatId, DWORD dataType);
// Whether format `formatId` can store an alpha channel beside a picture of
// image type `dataType`: 24-bit colour in a format that writes four
// channels.
BOOL gfnCheckMaskValidDataType(int formatId, DWORD dataType);

// Cuts *buffer (and *alpha, when given and valid) to the rectangle, which
// must lie inside the picture and not be empty; the buffers are replaced.
// The palette and the last value are accepted for the caller's call and not
// needed (a cut keeps the pixels' values). Non-zero on success; 0 leaves
// both unchanged.
BOOL gfnAutoCropImage(HBUF32* buffer, HBUF32* alpha, HPALETTE palette, const RECT* rect, int reserved);

// gfnWriteBufferToFile with an 8-bit alpha buffer of the same size: a
// 24-bit picture is written with four channels when the format can
// (gfnCheckMaskValidDataType); otherwise, or without an alpha buffer, the
// picture alone. The two values after the callback's data and the last
// value are accepted for the caller's call and not used.
int gfnWriteBufferToFile1(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                          DWORD dataType, LONG xResolution, LONG yResolution, HANDLE property,
                          VMBCONTINUEPROC callback, void* data, int reserved1, HBUF32 alpha,
                          int reserved2);

// The installed CMYK ICC profiles (file names), in name order. TRUE when the
// folders could be searched (the list may be empty).
BOOL gfnGetCMYKProfiles(std::vector<std::string>* names);

// Colour management for CMYK pictures: on or off, the profile by file name
// (empty: the first installed one) and the rendering intent (0 perceptual,
// 1 relative colorimetric, 2 saturation, 3 absolute colorimetric).
void gfnSetCmykDefault(BOOL enable, const char* profile, int intent);

// Colour matching of what the screen shows (the display runs of k32Base):
// pictures, taken as sRGB, turned into the colours of the monitor's ICC
// profile (a file path). Flags as the colour matching setup word: bit 0
// turns matching off, bit 1 proofs through the CMYK profile chosen with
// gfnSetCmykDefault, as the printer will print. Off, or without a monitor
// profile, the screen shows colours as they are. FALSE (colours unchanged)
// when the profile cannot be read.
BOOL gfnSetDisplayColorMatch(DWORD flags, const char* monitorProfile);
// The same with the monitor profile's bytes (the desktop's own profile, say);
// none: colours as they are.
BOOL gfnSetDisplayColorMatchProfile(DWORD flags, const BYTE* profile, size_t size);

// Colour matching of a picture about to be printed, in place (a 24-bit RGB
// buffer read from the file at `path`): from the picture's own ICC profile
// (else sRGB) through the CMYK profile and rendering intent chosen with
// gfnSetCmykDefault, back to the page's sRGB, so the page shows what that
// printer can print. Without a printer profile only the picture's own
// profile is matched to sRGB. Off (gfnSetCmykDefault disabled, or bit 0 of
// the screen's setup word) the pixels stay as they are. FALSE on a bad
// buffer or a profile that cannot be used (pixels unchanged).
BOOL gfnPrintColorMatch(const char* path, HBUF32 rgb);

}  // extern "C"
