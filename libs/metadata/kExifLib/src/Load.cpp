// Loading a JPEG or TIFF file into a read-write handle, and the handle's
// segment helpers.

#include <algorithm>
#include <cstring>

#include "TiffOrder.h"
#include "ExifHandle.h"

using namespace kexif;

bool EXIFHANDLE_::SegmentBytes(const Segment& s, std::vector<uint8_t>& out) const {
  if (s.data) {
    out = *s.data;
    return true;
  }
  if (s.kind == SegKind::AudioChunk || sourceClosed) return false;
  return source.ReadVec(s.offset, static_cast<size_t>(s.length), out);
}

Segment* EXIFHANDLE_::InsertAfterApp0OrSoi(std::unique_ptr<Segment> seg) {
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

bool ParseExifSegment(EXIFHANDLE_& h, Segment& seg) {
  if (seg.length < 6 + 8) return false;
  seg.tiff = std::make_unique<TiffTree>();
  WindowSource win(h.source, seg.offset + 6, seg.length - 6);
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

bool ScanJpeg(EXIFHANDLE_& h) {
  auto cursor = std::make_unique<ByteCursor>(h.source);
  ByteCursor& cur = *cursor;
  uint64_t scanStart = 0, scanCount = 0;
  bool afterSos = false;
  auto scan = [&](uint64_t at, uint64_t n) {
    if (scanCount == 0) scanStart = at;
    scanCount += n;
  };
  auto add = [&](SegKind kind, uint8_t marker, uint64_t offset, uint64_t length) -> Segment& {
    if (scanCount) {
      auto s = std::make_unique<Segment>();
      s->kind = SegKind::Scan;
      s->offset = scanStart;
      s->length = scanCount;
      h.segments.push_back(std::move(s));
      scanCount = 0;
    }
    auto s = std::make_unique<Segment>();
    s->kind = kind;
    s->marker = marker;
    s->offset = offset;
    s->length = length;
    h.segments.push_back(std::move(s));
    return *h.segments.back();
  };
  int c;
  while ((c = cur.Get()) >= 0) {
    const uint64_t at = cur.Tell() - 1;
    if (c != 0xFF) {
      scan(at, 1);
      continue;
    }
    int code = cur.Get();
    if (code < 0) {
      scan(at, 1);
      break;
    }
    if (code == 0xFF) {  // a fill byte before a marker
      scan(at, 1);
      cur.Seek(at + 1);
      continue;
    }
    if (code == 0x00 || (code >= 0xD0 && code <= 0xDF && code != 0xD8 && code != 0xD9 &&
                         code != 0xDA && code != 0xDB && code != 0xDD)) {
      scan(at, 2);
      continue;
    }
    if (code == 0xD8) {
      add(SegKind::Soi, 0xD8, at, 0);
      continue;
    }
    if (code == 0xD9) {
      add(SegKind::Eoi, 0xD9, at, 0);
      if (cur.AtEnd()) break;
      continue;
    }
    const bool app = code >= 0xE0 && code <= 0xEF;
    if (!app && afterSos) {
      scan(at, 2);
      continue;
    }
    uint8_t len[2];
    if (!h.source.ReadAt(at + 2, len, 2)) return false;
    const uint32_t L = platform::LoadBE16(len);
    if (L < 2 || !h.source.Has(at + 4, L - 2)) return false;
    Segment& seg = add(SegKind::Marker, static_cast<uint8_t>(code), at + 4, L - 2);
    if (L - 2 >= 4) {
      uint8_t id[4];
      if (!h.source.ReadAt(at + 4, id, 4)) return false;
      seg.ident = platform::LoadLE32(id);
    }
    if (code == 0xE1 && seg.ident == kIdExif && !h.exifSeg) {
      if (!ParseExifSegment(h, seg)) return false;
    }
    if (code == 0xDA) afterSos = true;
    cur.Seek(at + 2 + L);
  }
  if (scanCount) add(SegKind::Scan, 0, 0, 0), h.segments.pop_back();
  return true;
}

}  // namespace

extern "C" EXIFHANDLE kExifLoadFile(const char* path) {
  auto h = std::make_unique<EXIFHANDLE_>();
  if (!h->source.Open(path)) return nullptr;
  h->path = ResolvePath(path);
  uint8_t head[4];
  if (!h->source.ReadAt(0, head, 4)) return nullptr;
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
    if (!ScanJpeg(*h)) return nullptr;
    return h.release();
  }
  return nullptr;
}

extern "C" int kExifGetFileFormat(EXIFHANDLE h) { return h ? h->fileType : 0; }

extern "C" int kExifIsExifExist(EXIFHANDLE h) { return h && h->exifPresent ? 1 : 0; }

extern "C" void kExifDestroy(EXIFHANDLE h) { delete h; }
