// The voice note of a read-write handle: found, extracted, removed, and a new
// one embedded from a file at the next save.

#include <algorithm>

#include "TiffOrder.h"
#include "ExifInternal.h"

using namespace kexif;

namespace {

// The APP2 segments in file order, as the note walk sees them.
std::vector<NoteSegment> App2Segments(EXIFHANDLE_& h, std::vector<Segment*>* nodes = nullptr) {
  std::vector<NoteSegment> out;
  h.ResolveTail();
  for (auto& sp : h.segments) {
    Segment* s = sp.get();
    if (!s->IsApp(2)) continue;
    if (nodes) nodes->push_back(s);
    out.push_back({s->length, [&h, s](std::vector<uint8_t>& p) { return h.SegmentBytes(*s, p); }});
  }
  return out;
}

void RemoveNote(EXIFHANDLE_& h) {
  std::vector<Segment*> nodes;
  auto segs = App2Segments(h, &nodes);
  size_t start = 0;
  std::vector<size_t> members;
  if (!FindNote(segs, start, &members)) return;
  for (size_t i : members) h.RemoveSegment(nodes[i]);
  h.audioPresent = false;
}

}  // namespace

extern "C" int kExifIsAudioExist(EXIFHANDLE h) {
  if (!h || !h->IsJpeg()) return 0;
  if (!h->audioChecked) {
    size_t start = 0;
    h->audioPresent = FindNote(App2Segments(*h), start, nullptr);
    h->audioChecked = true;
  }
  return h->audioPresent ? 1 : 0;
}

extern "C" int kExifGetAudioFile(EXIFHANDLE h, const char* path) {
  if (!h || !path || !h->IsJpeg()) return -1;
  int r = ExtractNote(App2Segments(*h), path);
  h->audioChecked = true;
  h->audioPresent = r == 0;
  return r;
}

extern "C" int kExifRemoveAudio(EXIFHANDLE h) {
  if (h && h->IsJpeg()) RemoveNote(*h);
  return 1;
}

extern "C" int kExifSetAudioFile(EXIFHANDLE h, const char* path) {
  if (!h || !path || !h->IsJpeg()) return -1;
  FileSource audio;
  if (!audio.Open(path)) return -1;
  const uint64_t size = audio.Size();
  audio.Close();
  h->pendingAudio = ResolvePath(path);

  RemoveNote(*h);
  std::erase_if(h->segments, [](auto& s) { return s->kind == SegKind::AudioChunk; });

  // After the run of APP1 segments that starts at the first APP1, else after
  // APP0, else after SOI.
  auto& segs = h->segments;
  auto at = std::find_if(segs.begin(), segs.end(), [](auto& s) { return s->IsApp(1); });
  if (at != segs.end()) {
    while (at + 1 != segs.end() && (*(at + 1))->IsApp(1)) ++at;
  } else {
    at = std::find_if(segs.begin(), segs.end(), [](auto& s) { return s->IsApp(0); });
    if (at == segs.end())
      at = std::find_if(segs.begin(), segs.end(), [](auto& s) { return s->kind == SegKind::Soi; });
    if (at == segs.end()) return -1;
  }
  ++at;
  uint64_t offset = 0;
  do {
    auto chunk = std::make_unique<Segment>();
    chunk->kind = SegKind::AudioChunk;
    chunk->marker = 0xE2;
    chunk->audioOffset = offset;
    chunk->length = std::min<uint64_t>(size - offset, kAudioChunkSize);
    offset += chunk->length;
    at = segs.insert(at, std::move(chunk)) + 1;
  } while (offset < size);
  h->audioChecked = false;
  return 0;
}
