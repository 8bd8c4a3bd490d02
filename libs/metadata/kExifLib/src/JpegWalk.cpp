/*
 * Splits a JPEG byte stream into a flat list of segments in file order. One loop looks for the
 * next 0xFF, decides from the byte after it whether a marker counts there, and gathers everything
 * else into one pending run. That run becomes a scan segment just before the next marker's segment
 * is added, or when the loop ends. The walk state carries the position and the past-SOS flag from
 * one call to the next.
 */
#include "JpegWalk.h"

#include "TiffOrder.h"

namespace kexif {

bool WalkJpeg(const ByteSource& src, JpegWalk& walk, bool stopAtImage, std::vector<std::unique_ptr<Segment>>& out,
              const std::function<bool(Segment&)>& onMarker) {
  // Small first reads (again after each segment skipped): the next marker
  // usually lies right there, and a read that reaches past what a buffered
  // source holds would make it read more of the file.
  ByteCursor cur(src, 512);
  cur.Seek(walk.pos);
  walk.stopped = false;
  uint64_t scanStart = 0, scanCount = 0;
  // Each run handed in continues the one before without a gap, so the first gives the start and
  // the later ones only add to the count.
  auto scan = [&](uint64_t at, uint64_t n) {
    if (n == 0) return;
    if (scanCount == 0) scanStart = at;
    scanCount += n;
  };
  auto flush = [&] {
    if (!scanCount) return;
    auto s = std::make_unique<Segment>();
    s->kind = SegKind::Scan;
    s->offset = scanStart;
    s->length = scanCount;
    out.push_back(std::move(s));
    scanCount = 0;
  };
  auto add = [&](SegKind kind, uint8_t marker, uint64_t offset, uint64_t length) -> Segment& {
    flush();
    auto s = std::make_unique<Segment>();
    s->kind = kind;
    s->marker = marker;
    s->offset = offset;
    s->length = length;
    out.push_back(std::move(s));
    return *out.back();
  };
  bool ok = true;
  for (;;) {
    const uint64_t from = cur.Tell();
    const bool found = cur.SkipTo(0xFF);
    scan(from, cur.Tell() - from);
    if (!found) break;
    const uint64_t at = cur.Tell();
    cur.Get();  // the 0xFF
    const int code = cur.Get();
    if (code < 0) {
      scan(at, 1);
      break;
    }
    // Only the first 0xFF is used up, as the second may open the marker: FF FF E1 gives one scan
    // byte, then the marker at the second FF.
    if (code == 0xFF) {  // a fill byte before a marker
      scan(at, 1);
      cur.Seek(at + 1);
      continue;
    }
    if (code == 0x00 || (code >= 0xD0 && code <= 0xDF && code != 0xD8 && code != 0xD9 && code != 0xDA &&
                         code != 0xDB && code != 0xDD)) {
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
    if (!app && walk.afterSos) {
      scan(at, 2);
      continue;
    }
    uint8_t len[2];
    if (!src.ReadAt(at + 2, len, 2)) {
      ok = false;
      break;
    }
    // The length counts its own two bytes: a marker at 100 with L = 16 has its 14 payload bytes
    // from 104, and the next marker is looked for at 118.
    const uint32_t L = platform::LoadBE16(len);
    if (L < 2 || !src.Has(at + 4, L - 2)) {
      ok = false;
      break;
    }
    Segment& seg = add(SegKind::Marker, static_cast<uint8_t>(code), at + 4, L - 2);
    if (L - 2 >= 4) {
      uint8_t id[4];
      if (!src.ReadAt(at + 4, id, 4)) {
        ok = false;
        break;
      }
      seg.ident = platform::LoadLE32(id);
    }
    if (onMarker && !onMarker(seg)) {
      ok = false;
      break;
    }
    cur.Seek(at + 2 + L);
    if (code == 0xDA && !walk.afterSos) {
      walk.afterSos = true;
      if (stopAtImage) {
        walk.stopped = true;
        break;
      }
    }
  }
  flush();
  walk.pos = cur.Tell();
  return ok;
}

}  // namespace kexif
