// Removing whole segments from a JPEG handle and inserting an EXIF segment.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TiffOrder.h"
#include "ExifInternal.h"

using namespace kexif;

std::string kexif::TargetPath(const char* path) { return ResolvePath(path); }

extern "C" int kExifRemoveMarker(EXIFHANDLE h, int marker, int id) {
  if (!h || !h->IsJpeg()) return -1;
  h->ResolveTail();
  auto& segs = h->segments;
  auto first = std::find_if(segs.begin(), segs.end(), [marker](auto& s) {
    return s->kind == SegKind::Marker && s->marker == marker;
  });
  if (first == segs.end()) return -1;
  if ((*first)->ident == static_cast<uint32_t>(id)) h->RemoveSegment(first->get());
  if (marker == 0xE1) {
    // Every EXIF segment goes; APP1 segments of other kinds (XMP and the
    // like hold the user's own metadata) stay.
    std::vector<Segment*> exif;
    for (auto& s : segs)
      if (s->IsApp(1) && s->ident == kIdExif) exif.push_back(s.get());
    for (Segment* s : exif) h->RemoveSegment(s);
    h->exifSeg = nullptr;
    h->thumbPresent = false;
    h->thumbInMemory = false;
    h->thumb.clear();
    h->thumbType &= ~(0x200 | 0x400 | 0x800);
  }
  return 0;
}

namespace {

// Whether a block has the size and identifier of an EXIF segment's payload.
bool IsExifPayload(const EXIFBLOCK* block) {
  return block && block->data && block->size >= 6 + 8 && block->size <= 65533 &&
         std::memcmp(block->data, "Exif\0\0", 6) == 0;
}

}  // namespace

extern "C" int kExifCheckExifMarker(const EXIFBLOCK* block) {
  if (!IsExifPayload(block)) return -1;
  TiffTree tree;
  MemorySource src(std::span<const uint8_t>(block->data + 6, block->size - 6));
  ParseResult r;
  return ParseTiff(src, tree, r) ? 0 : -1;
}

extern "C" int kExifInsertExifMarker(EXIFHANDLE h, EXIFBLOCK* block) {
  if (!h || !h->IsJpeg() || !IsExifPayload(block)) return -1;
  auto seg = std::make_unique<Segment>();
  seg->marker = 0xE1;
  seg->ident = kIdExif;
  seg->data = std::vector<uint8_t>(block->data, block->data + block->size);
  seg->length = block->size;
  seg->tiff = std::make_unique<TiffTree>();
  MemorySource src(std::span<const uint8_t>(*seg->data).subspan(6));
  ParseResult r;
  if (!ParseTiff(src, *seg->tiff, r)) return -1;  // the block stays the caller's
  Segment* s = h->InsertAfterApp0OrSoi(std::move(seg));
  if (!s) return -1;
  // The library took the bytes over: the block is released here.
  std::free(block->data);
  block->data = nullptr;
  block->size = 0;
  h->exifSeg = s;
  h->exifPresent = h->exifPresent || r.exifPresent;
  h->thumbInMemory = false;
  h->thumb.clear();
  h->thumbPresent = r.thumbPresent;
  if (r.thumbPresent) {
    h->thumbType |= KEXIF_THUMB_JPEG;
    LoadThumbnail(*h);
  }
  return 0;
}
