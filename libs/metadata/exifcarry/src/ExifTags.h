#pragma once
// The tags of an EXIF structure as plain values, for carrying them between
// a TIFF-based file (a TIFF picture, a camera RAW file) and a JPEG file's
// EXIF segment: read from either, written as a new EXIF segment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metadata::carry {

// kKodak: Kodak's own IFD, which IFD0's tag 0x8290 leads to.
enum class Dir { kIfd0, kExif, kGps, kKodak };
constexpr uint16_t kTagKodakIfd = 0x8290;

struct Tag {
  Dir dir = Dir::kIfd0;
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> data;  // count x unit size bytes, host order
  // Where a value that is not inline lay in the structure it was read
  // from, and that structure's byte order (a maker note's offsets count
  // from it).
  uint32_t at = 0;
  bool motorola = false;
  // For the maker note: the bytes that follow it in its structure, which
  // its values may point into.
  std::vector<uint8_t> after;
};

// The IFD0 tags of a picture's description that a new file keeps: what the
// camera, the photographer and the organiser wrote about the photo, not the
// layout of the old file's picture data.
bool IsCarriedIfd0Tag(uint16_t tag);

// The tags of an EXIF segment's payload (after "Exif\0\0"): IFD0's carried
// ones, the Exif IFD's (the maker note among them, whose offsets may only
// hold in the structure it came from: the caller decides), the GPS IFD's
// and Kodak's own IFD's, without sub-IFD pointers.
// False when the structure cannot be read.
bool ReadExifTags(std::string_view tiff, std::vector<Tag>& tags);

// How a maker note (its bytes, where it lay in its EXIF structure, that
// structure's byte order and the bytes after it) can be carried into
// another structure.
struct NotePlan {
  enum Kind {
    kAsItIs,     // its offsets count from itself or from a header of its own, or it has none
    kRelocated,  // an IFD whose offsets count from the structure's header
    kLost,       // an IFD whose values lie where neither base finds them within its structure
  } kind = kLost;
  // The note as carried: its own bytes, then as far as its values, IFDs and
  // preview reach beyond them (what they do not reach blanked).
  std::vector<uint8_t> bytes;
  std::vector<size_t> offsetFields;  // for kRelocated: the 4-byte offsets in `bytes`
  bool motorola = false;             // their byte order
  uint32_t from = 0;                 // where the note lay in its structure
};
// `nikonMake`: the photo's maker is Nikon, whose notes lead to IFDs of
// their own through plain LONG entries.
NotePlan PlanMakerNote(const Tag& note, bool nikonMake);
// The note as it reads at `at` of a new structure (its offsets moved).
std::vector<uint8_t> RelocatedNote(const NotePlan& plan, uint32_t at);
// Where the maker note's value lies in an Intel-order TIFF file (0 when it
// has none).
uint32_t MakerNoteOffset(std::string_view tiff);

// An EXIF segment (marker and length included) holding `tags`, Intel order;
// empty when there are none or they do not fit one segment.
std::string MakeExifSegment(const std::vector<Tag>& tags);

// Gives an Intel-order TIFF file (its bytes) an IFD holding `tags` under
// IFD0's pointer tag `pointer` (the GPS IFD, Kodak's own): the IFD and a
// copy of IFD0 with the pointer to it go at the end, and the header names
// the copy. False (the bytes unchanged) when there are no tags, the file is
// not such a TIFF file, already has that pointer, or cannot be read.
bool AppendSubIfd(std::string& tiff, uint16_t pointer, const std::vector<Tag>& tags);

// Gives an Intel-order TIFF file (its bytes) the Exif-IFD tags of `extra`
// that its Exif IFD lacks (those the tag library does not write): the IFD
// with them goes at the end and IFD0's pointer names it. False (the bytes
// unchanged) when the file has no Exif IFD, lacks none of them, or cannot
// be read.
bool AppendExifEntries(std::string& tiff, const std::vector<Tag>& extra);

}  // namespace metadata::carry
