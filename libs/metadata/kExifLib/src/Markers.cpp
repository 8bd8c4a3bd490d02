// Removing whole segments from a JPEG handle, inserting an EXIF segment and
// replacing the payload of one of the user's metadata segments.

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

namespace {

// The first segment `marker` before the picture whose payload starts with
// the ident; its payload in `payload`.
Segment* FindMarker(EXIFHANDLE h, int marker, const void* ident, uint32_t identSize, std::vector<uint8_t>& payload) {
  if (!h || !h->IsJpeg() || (identSize && !ident)) return nullptr;
  for (auto& s : h->segments) {
    if (s->kind == SegKind::Scan) break;
    if (s->kind != SegKind::Marker || s->marker != marker) continue;
    if (s->data) payload = *s->data;
    else if (!h->source.ReadVec(s->offset, static_cast<size_t>(s->length), payload)) continue;
    if (payload.size() >= identSize && std::memcmp(payload.data(), ident, identSize) == 0) return s.get();
  }
  return nullptr;
}

}  // namespace

extern "C" int kExifGetMarkerPayload(EXIFHANDLE h, int marker, const void* ident, uint32_t identSize,
                                     EXIFBLOCK* out) {
  std::vector<uint8_t> payload;
  if (!out || !FindMarker(h, marker, ident, identSize, payload) || payload.empty()) return -1;
  out->data = static_cast<unsigned char*>(std::malloc(payload.size()));
  if (!out->data) return -1;
  std::memcpy(out->data, payload.data(), payload.size());
  out->size = static_cast<uint32_t>(payload.size());
  return 0;
}

extern "C" int kExifSetMarkerPayload(EXIFHANDLE h, int marker, const void* ident, uint32_t identSize,
                                     const EXIFBLOCK* in) {
  constexpr uint32_t kMaxPayload = 65533;
  std::vector<uint8_t> payload;
  if (!in || (in->size && !in->data) || in->size > kMaxPayload) return -1;
  Segment* s = FindMarker(h, marker, ident, identSize, payload);
  if (!s || s == h->exifSeg) return -1;
  s->data = std::vector<uint8_t>(in->data, in->data + in->size);
  s->length = in->size;
  return 0;
}
