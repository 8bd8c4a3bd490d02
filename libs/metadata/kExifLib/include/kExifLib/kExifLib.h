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

#ifdef __cplusplus
extern "C" {
#endif

#define KEXIF_API __attribute__((visibility("default")))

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

enum { KEXIF_FILE_JPEG = 1, KEXIF_FILE_TIFF = 2 };

// Bytes of one unit of a TIFF field type (1..12); 0 for any other type.
static inline uint32_t KEXIF_TYPE_SIZE(int type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}
enum { KEXIF_THUMB_JPEG = 0x800 };

// Handles, load and save.
KEXIF_API EXIFHANDLE kExifLoadFile(const char* path);
KEXIF_API int kExifGetFileFormat(EXIFHANDLE h);
KEXIF_API int kExifIsExifExist(EXIFHANDLE h);
KEXIF_API int kExifSaveFile(EXIFHANDLE h, const char* path);
KEXIF_API void kExifDestroy(EXIFHANDLE h);
KEXIF_API int kExifRemoveMarker(EXIFHANDLE h, int marker, int id);
KEXIF_API int kExifInsertExifMarker(EXIFHANDLE h, EXIFBLOCK* block);

// Tags.
KEXIF_API int kExifGetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* out, int ifd);
KEXIF_API int kExifSetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* value, int ifd);
KEXIF_API int kExifDelTag(EXIFHANDLE h, int tag, int ifd);
KEXIF_API int kExifSetTIFExifData(EXIFHANDLE h, EXIFITEMLIST* list);

// Thumbnails.
KEXIF_API int kExifIsThumbnailExist(EXIFHANDLE h);
KEXIF_API int kExifGetThumbType(EXIFHANDLE h);
KEXIF_API int kExifGetThumbnailData(EXIFHANDLE h, EXIFBLOCK* out);
KEXIF_API int kExifGetThumbDataEx(EXIFHANDLE h, EXIFBLOCK* out, int type);
KEXIF_API int kExifSetThumbnailData(EXIFHANDLE h, EXIFBLOCK* in);
KEXIF_API int kExifSetThumbDataEx(EXIFHANDLE h, EXIFBLOCK* in, int type);

// Voice notes kept in "FPXR" APP2 segments.
KEXIF_API int kExifIsAudioExist(EXIFHANDLE h);
KEXIF_API int kExifGetAudioFile(EXIFHANDLE h, const char* path);
KEXIF_API int kExifRemoveAudio(EXIFHANDLE h);  // always 1
KEXIF_API int kExifSetAudioFile(EXIFHANDLE h, const char* path);

// Read-only interface.
KEXIF_API REXIFHANDLE kRExifBeginRead(const char* path);
KEXIF_API int kRExifGetFileFormat(REXIFHANDLE h);
KEXIF_API void kRExifEndRead(REXIFHANDLE h);
KEXIF_API int kRExifIsExifExist(REXIFHANDLE h);
KEXIF_API int kRExifGetTag(REXIFHANDLE h, int tag, EXIFTAGVALUE* out);
KEXIF_API int kRExifIsThumbnailExist(REXIFHANDLE h);
KEXIF_API int kRExifGetThumbnailData(REXIFHANDLE h, EXIFBLOCK* out);
KEXIF_API int kRExifGetExifMarker(REXIFHANDLE h, EXIFBLOCK* out);
KEXIF_API int kRExifGetTIFExifData(REXIFHANDLE h, EXIFITEMLIST** out);
KEXIF_API int kRExifIsAudioExist(REXIFHANDLE h);
KEXIF_API int kRExifGetAudioFile(REXIFHANDLE h, const char* path);

#ifdef __cplusplus
}
#endif
