#pragma once
// Reading and changing the EXIF and TIFF metadata of JPEG and TIFF files.
//
// Two interfaces:
//  - read-write (kExif*): a file is loaded into a handle that holds its
//    segment and tag structure, changed, and written out as a new file;
//  - read-only (kRExif*): single questions answered cheaply without building
//    that structure, for listing many files.
//
// Every export returns 0 for success and -1 for failure unless said otherwise.
// Blocks handed out by the read-write interface belong to the caller, who
// frees them with free(); data returned by the read-only interface belong to
// the read-only handle. Paths are UTF-8 strings; a path that cannot be opened
// as such is tried again as a UTF-16 string at the same address.

#include <stdint.h>

#include "platform/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EXIFHANDLE_* EXIFHANDLE;
typedef struct REXIFHANDLE_* REXIFHANDLE;

// A block of bytes: a thumbnail or a whole segment payload.
typedef struct EXIFBLOCK {
  unsigned char* data;
  uint32_t size;
} EXIFBLOCK;

// One tag value: TIFF type (1..12), count, and count x unit size bytes in the
// host's byte order.
typedef struct EXIFTAGVALUE {
  int32_t type;
  int32_t count;
  void* data;
} EXIFTAGVALUE;

typedef struct EXIFITEM {
  int32_t tag;
  int32_t type;
  int32_t count;
  void* data;
} EXIFITEM;

// A list of Exif IFD entries; the list, its item array, every item and every
// item's data are separate malloc() blocks.
typedef struct EXIFITEMLIST {
  EXIFITEM** items;
  int32_t count;
} EXIFITEMLIST;

// A tag as kExifGetTag is asked for it: the index of the IFD it lies in or
// under (0 for IFD0 and its Exif and GPS IFDs, 1 for IFD1, ...) and its number.
typedef struct EXIFTAGREF {
  int32_t ifd;
  int32_t tag;
} EXIFTAGREF;

enum { KEXIF_FILE_JPEG = 1, KEXIF_FILE_TIFF = 2 };

// TIFF field types (EXIFTAGVALUE::type). KEXIF_TYPE_IFD is only met in files:
// an IFD pointer stored with a type of its own.
enum {
  KEXIF_TYPE_BYTE = 1,
  KEXIF_TYPE_ASCII = 2,
  KEXIF_TYPE_SHORT = 3,
  KEXIF_TYPE_LONG = 4,
  KEXIF_TYPE_RATIONAL = 5,
  KEXIF_TYPE_SBYTE = 6,
  KEXIF_TYPE_UNDEFINED = 7,
  KEXIF_TYPE_SSHORT = 8,
  KEXIF_TYPE_SLONG = 9,
  KEXIF_TYPE_SRATIONAL = 10,
  KEXIF_TYPE_FLOAT = 11,
  KEXIF_TYPE_DOUBLE = 12,
  KEXIF_TYPE_IFD = 13,
};

// Bytes of one unit of a TIFF field type (1..12); 0 for any other type.
static inline uint32_t KEXIF_TYPE_SIZE(int type) {
  switch (type) {
    case KEXIF_TYPE_BYTE: case KEXIF_TYPE_ASCII: case KEXIF_TYPE_SBYTE: case KEXIF_TYPE_UNDEFINED: return 1;
    case KEXIF_TYPE_SHORT: case KEXIF_TYPE_SSHORT: return 2;
    case KEXIF_TYPE_LONG: case KEXIF_TYPE_SLONG: case KEXIF_TYPE_FLOAT: return 4;
    case KEXIF_TYPE_RATIONAL: case KEXIF_TYPE_SRATIONAL: case KEXIF_TYPE_DOUBLE: return 8;
    default: return 0;
  }
}

// Tag numbers. IFD0 and IFD1 (TIFF) tags:
enum {
  KEXIF_TAG_NEW_SUBFILE_TYPE = 254,
  KEXIF_TAG_IMAGE_WIDTH = 256,
  KEXIF_TAG_IMAGE_LENGTH = 257,
  KEXIF_TAG_BITS_PER_SAMPLE = 258,
  KEXIF_TAG_COMPRESSION = 259,
  KEXIF_TAG_IMAGE_DESCRIPTION = 270,
  KEXIF_TAG_MAKE = 271,
  KEXIF_TAG_MODEL = 272,
  KEXIF_TAG_STRIP_OFFSETS = 273,
  KEXIF_TAG_ORIENTATION = 274,
  KEXIF_TAG_STRIP_BYTE_COUNTS = 279,
  KEXIF_TAG_X_RESOLUTION = 282,
  KEXIF_TAG_Y_RESOLUTION = 283,
  KEXIF_TAG_RESOLUTION_UNIT = 296,
  KEXIF_TAG_SOFTWARE = 305,
  KEXIF_TAG_DATE_TIME = 306,
  KEXIF_TAG_TILE_OFFSETS = 324,
  KEXIF_TAG_TILE_BYTE_COUNTS = 325,
  KEXIF_TAG_JPEG_IF_OFFSET = 513,  // the thumbnail's offset
  KEXIF_TAG_JPEG_IF_LENGTH = 514,  // the thumbnail's length
  KEXIF_TAG_IPTC_NAA = 33723,
  KEXIF_TAG_IMAGE_RESOURCES = 34377,
  KEXIF_TAG_EXIF_IFD = 34665,  // pointer to the Exif IFD
  KEXIF_TAG_GPS_IFD = 34853,   // pointer to the GPS IFD
};
// Exif IFD tags:
enum {
  KEXIF_TAG_EXPOSURE_TIME = 33434,
  KEXIF_TAG_FNUMBER = 33437,
  KEXIF_TAG_ISO_SPEED_RATINGS = 34855,
  KEXIF_TAG_EXIF_VERSION = 36864,
  KEXIF_TAG_DATE_TIME_ORIGINAL = 36867,
  KEXIF_TAG_DATE_TIME_DIGITIZED = 36868,
  KEXIF_TAG_SHUTTER_SPEED = 37377,
  KEXIF_TAG_APERTURE = 37378,
  KEXIF_TAG_EXPOSURE_BIAS = 37380,
  KEXIF_TAG_METERING_MODE = 37383,
  KEXIF_TAG_LIGHT_SOURCE = 37384,
  KEXIF_TAG_FLASH = 37385,
  KEXIF_TAG_FOCAL_LENGTH = 37386,
  KEXIF_TAG_MAKER_NOTE = 37500,
  KEXIF_TAG_USER_COMMENT = 37510,
  KEXIF_TAG_PIXEL_X_DIMENSION = 40962,
  KEXIF_TAG_PIXEL_Y_DIMENSION = 40963,
  KEXIF_TAG_RELATED_SOUND_FILE = 40964,
  KEXIF_TAG_INTEROP_IFD = 40965,  // pointer to the Interoperability IFD
  KEXIF_TAG_SUBJECT_LOCATION = 41492,
  KEXIF_TAG_FOCAL_LENGTH_35MM = 41989,
};
// GPS IFD tags (0 to 31), reached through IFD index 0:
enum {
  KEXIF_TAG_GPS_VERSION_ID = 0,
  KEXIF_TAG_GPS_LATITUDE_REF = 1,
  KEXIF_TAG_GPS_LATITUDE = 2,
  KEXIF_TAG_GPS_LONGITUDE_REF = 3,
  KEXIF_TAG_GPS_LONGITUDE = 4,
  KEXIF_TAG_GPS_LAST = 31,
};
// Interoperability IFD tags (below the Exif IFD). Tags 1 and 2 share their
// numbers with GPS tags, which take precedence: these two are not reached
// through the tag functions.
enum { KEXIF_TAG_INTEROP_INDEX = 1, KEXIF_TAG_INTEROP_VERSION = 2 };

// The APP1 marker of a JPEG file and the identifier of its EXIF segment ("Exif"
// read as a little-endian number), as kExifRemoveMarker takes them.
enum { KEXIF_MARKER_APP1 = 0xE1 };
#define KEXIF_ID_EXIF 0x66697845

enum { KEXIF_THUMB_JPEG = 0x800 };

// Handles, load and save.
VMB_EXPORT EXIFHANDLE kExifLoadFile(const char* path);
VMB_EXPORT int kExifGetFileFormat(EXIFHANDLE h);
VMB_EXPORT int kExifIsExifExist(EXIFHANDLE h);
VMB_EXPORT int kExifSaveFile(EXIFHANDLE h, const char* path);
VMB_EXPORT void kExifDestroy(EXIFHANDLE h);
VMB_EXPORT int kExifRemoveMarker(EXIFHANDLE h, int marker, int id);
VMB_EXPORT int kExifInsertExifMarker(EXIFHANDLE h, EXIFBLOCK* block);
// 0 when `block` (an APP1 payload as kExifInsertExifMarker takes it) is one
// that kExifInsertExifMarker accepts: its TIFF structure can be read. -1
// otherwise: a save that carries the block into a new picture would lose
// it, and can say so before it writes.
VMB_EXPORT int kExifCheckExifMarker(const EXIFBLOCK* block);
// The payload of a JPEG handle's first segment `marker` (an APPn or COM)
// whose payload starts with the `identSize` bytes of `ident`: 0 with a copy
// in `out` (malloc()ed; the caller frees it with free()), -1 when there is
// none. For the user's own metadata segments (XMP, Photoshop resources)
// that a save edits in place.
VMB_EXPORT int kExifGetMarkerPayload(EXIFHANDLE h, int marker, const void* ident, uint32_t identSize,
                                     EXIFBLOCK* out);
// Replaces that segment's payload with a copy of `in`, written at the next
// save. -1 when there is no such segment or the payload does not fit one.
VMB_EXPORT int kExifSetMarkerPayload(EXIFHANDLE h, int marker, const void* ident, uint32_t identSize,
                                     const EXIFBLOCK* in);

// Tags.
VMB_EXPORT int kExifGetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* out, int ifd);
VMB_EXPORT int kExifSetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* value, int ifd);
VMB_EXPORT int kExifDelTag(EXIFHANDLE h, int tag, int ifd);
VMB_EXPORT int kExifSetTIFExifData(EXIFHANDLE h, EXIFITEMLIST* list);
// The tags of the handle's structure in their order (each IFD's entries,
// with those of the IFD an entry points to after that entry), each as
// kExifGetTag reaches it: what a reader that lists a file's tags asks for.
// The Interoperability IFD's tags that share their numbers with GPS tags are
// left out (kExifGetTag answers those from the GPS IFD). Fills at most
// `capacity` of `out` and answers the number of tags, which may be more (ask
// again with room for them); 0 for a JPEG without EXIF, -1 without a handle.
VMB_EXPORT int kExifListTags(EXIFHANDLE h, EXIFTAGREF* out, int capacity);

// Thumbnails.
VMB_EXPORT int kExifIsThumbnailExist(EXIFHANDLE h);
VMB_EXPORT int kExifGetThumbType(EXIFHANDLE h);
VMB_EXPORT int kExifGetThumbnailData(EXIFHANDLE h, EXIFBLOCK* out);
VMB_EXPORT int kExifGetThumbDataEx(EXIFHANDLE h, EXIFBLOCK* out, int type);
VMB_EXPORT int kExifSetThumbnailData(EXIFHANDLE h, EXIFBLOCK* in);
VMB_EXPORT int kExifSetThumbDataEx(EXIFHANDLE h, EXIFBLOCK* in, int type);

// Voice notes kept in "FPXR" APP2 segments.
VMB_EXPORT int kExifIsAudioExist(EXIFHANDLE h);
VMB_EXPORT int kExifGetAudioFile(EXIFHANDLE h, const char* path);
VMB_EXPORT int kExifRemoveAudio(EXIFHANDLE h);  // always 1
VMB_EXPORT int kExifSetAudioFile(EXIFHANDLE h, const char* path);

// Read-only interface.
VMB_EXPORT REXIFHANDLE kRExifBeginRead(const char* path);
VMB_EXPORT int kRExifGetFileFormat(REXIFHANDLE h);
VMB_EXPORT void kRExifEndRead(REXIFHANDLE h);
VMB_EXPORT int kRExifIsExifExist(REXIFHANDLE h);
VMB_EXPORT int kRExifGetTag(REXIFHANDLE h, int tag, EXIFTAGVALUE* out);
VMB_EXPORT int kRExifIsThumbnailExist(REXIFHANDLE h);
VMB_EXPORT int kRExifGetThumbnailData(REXIFHANDLE h, EXIFBLOCK* out);
VMB_EXPORT int kRExifGetExifMarker(REXIFHANDLE h, EXIFBLOCK* out);
VMB_EXPORT int kRExifGetTIFExifData(REXIFHANDLE h, EXIFITEMLIST** out);
VMB_EXPORT int kRExifIsAudioExist(REXIFHANDLE h);
VMB_EXPORT int kRExifGetAudioFile(REXIFHANDLE h, const char* path);

// The orientation tag (1 to 8) of a JPEG file's main picture, read cheaply;
// 1 when the file has none, holds another value or is no JPEG file (TIFF
// readers apply their own orientation).
VMB_EXPORT int kExifReadOrientation(const char* path);

#ifdef __cplusplus
}
#endif
