// Loading a JPEG or TIFF file into a read-write handle, and the handle's
// segment helpers.

#include <algorithm>
#include <cstring>

#include "TiffOrder.h"
#include "ExifHandle.h"
#include "JpegWalk.h"

using namespace kexif;

bool EXIFHANDLE_::SegmentBytes(const Segment& s, std::vector<uint8_t>& out) const {
  if (s.data) {
    out = *s.data;
    return true;
  }
  if (s.kind == SegKind::AudioChunk || sourceClosed) return false;
  return source.ReadVec(s.offset, static_cast<size_t>(s.length), out);
}

void EXIFHANDLE_::ResolveTail() {
  Segment* tail = pendingTail;
  pendingTail = nullptr;
  if (!tail || sourceClosed) return;
  auto at = std::find_if(segments.begin(), segments.end(), [tail](auto& s) { return s.get() == tail; });
  if (at == segments.end()) return;
  // Past the first SOS: an EXIF segment there is not the handle's (the one
  // in front is), so it is not parsed.
  JpegWalk walk;
  walk.pos = tail->offset;
  walk.afterSos = true;
  std::vector<std::unique_ptr<Segment>> found;
  // A tail whose markers cannot be followed stays as it is: saved, its
  // bytes are copied unchanged.
  if (!WalkJpeg(source, walk, false, found, nullptr)) return;
  at = segments.erase(at);
  segments.insert(at, std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

Segment* EXIFHANDLE_::InsertAfterApp0OrSoi(std::unique_ptr<Segment> seg) {
  ResolveTail();
  auto at = std::find_if(segments.begin(), segments.end(), [](auto& s) { return s->IsApp(0); });
  if (at == segments.end())
    at = std::find_if(segments.begin(), segments.end(), [](auto& s) { return s->kind == SegKind::Soi; });
  if (at == segments.end()) return nullptr;
  return segments.insert(at + 1, std::move(seg))->get();
}

Segment* EXIFHANDLE_::CreateExifSegment() {
  auto seg = std::make_unique<Segment>();
  seg->marker = 0xE1;
  seg->ident = kIdExif;
  seg->data = std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0};
  seg->length = 6;
  seg->tiff = std::make_unique<TiffTree>();
  seg->tiff->order = kIntel;
  Segment* s = InsertAfterApp0OrSoi(std::move(seg));
  if (s) exifSeg = s;
  return s;
}

void EXIFHANDLE_::RemoveSegment(const Segment* s) {
  if (exifSeg == s) exifSeg = nullptr;
  std::erase_if(segments, [s](auto& p) { return p.get() == s; });
}

std::unique_ptr<ByteSource> kexif::TiffSourceOf(EXIFHANDLE_& h) {
  if (h.fileType == KEXIF_FILE_TIFF) {
    if (h.sourceClosed) return nullptr;
    return std::make_unique<WindowSource>(h.source, 0, h.source.Size());
  }
  if (!h.exifSeg) return nullptr;
  if (h.exifSeg->data) {
    const auto& d = *h.exifSeg->data;
    if (d.size() < 6) return nullptr;
    return std::make_unique<MemorySource>(std::span<const uint8_t>(d).subspan(6));
  }
  if (h.sourceClosed || h.exifSeg->length < 6) return nullptr;
  return std::make_unique<WindowSource>(h.source, h.exifSeg->offset + 6, h.exifSeg->length - 6);
}

namespace {

// What is read beyond a marker segment's end with it.
constexpr uint64_t kLoadReadAhead = 4096;

bool ParseExifSegment(EXIFHANDLE_& h, const ByteSource& src, Segment& seg) {
  if (seg.length < 6 + 8) return false;
  seg.tiff = std::make_unique<TiffTree>();
  WindowSource win(src, seg.offset + 6, seg.length - 6);
  ParseResult r;
  if (!ParseTiff(win, *seg.tiff, r)) return false;
  h.exifSeg = &seg;
  h.exifPresent = h.exifPresent || r.exifPresent;
  if (r.thumbPresent) {
    h.thumbPresent = true;
    h.thumbType |= KEXIF_THUMB_JPEG;
  }
  return true;
}

// The segments up to the image data; the rest of the file stays one scan
// segment until a caller needs its markers (ResolveTail). A file without an
// EXIF segment in front is walked to its end, as one may follow the image.
// `head` buffers the file's first bytes: the metadata's many small reads
// come from it.
bool ScanJpeg(EXIFHANDLE_& h, const HeadBufferedSource& head) {
  auto onMarker = [&](Segment& seg) {
    // A segment that reaches past what is held comes in one read with the
    // small ones that usually follow it (which then need no read of their
    // own).
    const uint64_t end = seg.offset + seg.length;
    if (end > head.Buffered() && !head.Expect(end + kLoadReadAhead)) return false;
    if (seg.marker == 0xE1 && seg.ident == kIdExif && !h.exifSeg) return ParseExifSegment(h, head, seg);
    return true;
  };
  JpegWalk walk;
  if (!WalkJpeg(head, walk, true, h.segments, onMarker)) return false;
  if (!walk.stopped) return true;
  if (!h.exifSeg) return WalkJpeg(h.source, walk, false, h.segments, onMarker);
  if (walk.pos < h.source.Size()) {
    auto tail = std::make_unique<Segment>();
    tail->kind = SegKind::Scan;
    tail->offset = walk.pos;
    tail->length = h.source.Size() - walk.pos;
    h.pendingTail = tail.get();
    h.segments.push_back(std::move(tail));
  }
  return true;
}

}  // namespace

extern "C" EXIFHANDLE kExifLoadFile(const char* path) {
  auto h = std::make_unique<EXIFHANDLE_>();
  if (!h->source.Open(path)) return nullptr;
  h->path = ResolvePath(path);
  const HeadBufferedSource buffered(h->source);
  uint8_t head[4];
  if (!buffered.ReadAt(0, head, 4)) return nullptr;
  if (head[0] == head[1] && (head[0] == 'I' || head[0] == 'M')) {
    h->fileType = KEXIF_FILE_TIFF;
    ParseResult r;
    if (!ParseTiff(h->source, h->tiff, r)) return nullptr;
    h->exifPresent = r.exifPresent;
    if (r.thumbPresent) {
      h->thumbPresent = true;
      h->thumbType |= KEXIF_THUMB_JPEG;
    }
    return h.release();
  }
  if (head[0] == 0xFF && head[1] == 0xD8) {
    h->fileType = KEXIF_FILE_JPEG;
    if (!ScanJpeg(*h, buffered)) return nullptr;
    return h.release();
  }
  return nullptr;
}

extern "C" int kExifGetFileFormat(EXIFHANDLE h) { return h ? h->fileType : 0; }

extern "C" int kExifIsExifExist(EXIFHANDLE h) { return h && h->exifPresent ? 1 : 0; }

extern "C" void kExifDestroy(EXIFHANDLE h) { delete h; }
