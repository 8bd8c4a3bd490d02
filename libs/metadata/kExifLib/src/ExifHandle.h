#pragma once
// The read-write handle: a JPEG file's segments in file order (with the EXIF
// segment's tag structure parsed), or a TIFF file's tag structure, over the
// source file that stays open for reading until the handle is saved.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source.h"
#include "TiffTree.h"
#include "kExifLib/kExifLib.h"

namespace kexif {

enum class SegKind { Soi, Eoi, Marker, Scan, AudioChunk };

struct Segment {
  SegKind kind = SegKind::Marker;
  uint8_t marker = 0;
  uint32_t ident = 0;        // first four payload bytes, little-endian
  uint64_t offset = 0;       // payload (or scan data) position in the source
  uint64_t length = 0;       // payload length (segment length - 2) or scan length
  std::optional<std::vector<uint8_t>> data;  // payload held in memory
  std::unique_ptr<TiffTree> tiff;            // the EXIF segment's structure
  // An audio chunk: a range of the pending audio file.
  uint64_t audioOffset = 0;

  bool IsApp(int n) const { return kind == SegKind::Marker && marker == 0xE0 + n; }
};

}  // namespace kexif

struct EXIFHANDLE_ {
  int fileType = 0;  // KEXIF_FILE_JPEG or KEXIF_FILE_TIFF
  std::string path;
  kexif::FileSource source;
  bool sourceClosed = false;

  // JPEG
  std::vector<std::unique_ptr<kexif::Segment>> segments;
  kexif::Segment* exifSeg = nullptr;
  // The rest of the file after the first SOS header, as one scan segment
  // whose markers were not yet looked for (null when there is none or they
  // were): see ResolveTail.
  kexif::Segment* pendingTail = nullptr;
  // TIFF
  kexif::TiffTree tiff;

  bool exifPresent = false;
  bool thumbPresent = false;
  bool thumbInMemory = false;
  int thumbType = 0;
  std::vector<uint8_t> thumb;  // the thumbnail's bytes once in memory

  bool audioChecked = false;
  bool audioPresent = false;
  std::string pendingAudio;  // audio file embedded at the next save

  // The tag structure being edited: the EXIF segment's, or the TIFF file's;
  // null for a JPEG without EXIF segment.
  kexif::TiffTree* Tree() {
    if (fileType == KEXIF_FILE_TIFF) return &tiff;
    return exifSeg ? exifSeg->tiff.get() : nullptr;
  }
  bool IsJpeg() const { return fileType == KEXIF_FILE_JPEG; }

  // Splits the pending tail into its segments (markers that follow the
  // image data), for callers that look at every segment. Saving does not
  // need it: the tail's bytes are copied as they are.
  void ResolveTail();
  // Reads a segment's payload (from memory or the source).
  bool SegmentBytes(const kexif::Segment& s, std::vector<uint8_t>& out) const;
  // Inserts a segment after APP0, or after SOI; false when there is neither.
  kexif::Segment* InsertAfterApp0OrSoi(std::unique_ptr<kexif::Segment> seg);
  // A new APP1 "Exif" segment with an Intel structure and no IFDs yet.
  kexif::Segment* CreateExifSegment();
  void RemoveSegment(const kexif::Segment* s);
};

namespace kexif {
// The bytes of a tag structure's source: the EXIF payload after its six
// identifier bytes for a JPEG, the file for a TIFF.
// Empty when there is none.
std::unique_ptr<ByteSource> TiffSourceOf(EXIFHANDLE_& h);
}  // namespace kexif
