#pragma once
// Operations shared between the exports of the read-write handle.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ExifHandle.h"

namespace kexif {

// Brings the thumbnail's bytes into memory (h.thumb); false when they cannot
// be had (no thumbnail, or an offset or length outside the data).
bool LoadThumbnail(EXIFHANDLE_& h);

// Builds the APP1 payload ("Exif", two zero bytes, the structure) from the
// handle's tree; false when it would not fit in one segment.
bool BuildExifPayload(EXIFHANDLE_& h, std::vector<uint8_t>& payload);

// The target of a save as a UTF-8 path (a UTF-16 path converted).
std::string TargetPath(const char* path);

// Voice notes: "FPXR" stream data segments.
constexpr uint16_t kAudioStreamIndex = 4;
constexpr uint32_t kAudioChunkSize = 63900;
extern const uint8_t kAudioStreamHeader[28];

// One APP2 segment as the note walk sees it: its payload on demand.
struct NoteSegment {
  uint64_t length = 0;
  std::function<bool(std::vector<uint8_t>&)> read;
};

// Whether a payload is the first segment of a note; gives its stream index
// and the note's total length (RIFF size + 8).
bool IsNoteStart(const std::vector<uint8_t>& payload, uint16_t& index, uint64_t& total);

// Walks the segments as a note reader does. `start` is the index of the
// note's first segment; `members` lists it and its later segments. False when
// no segment starts a note.
bool FindNote(const std::vector<NoteSegment>& segs, size_t& start, std::vector<size_t>* members);

// Writes the note to `path`: 0, or -1 when there is none or the file cannot
// be created.
int ExtractNote(const std::vector<NoteSegment>& segs, const char* path);

}  // namespace kexif
