// Writing a handle out as a new file. The new file is written whole to a
// temporary file beside the target and only then renamed over it, so that a
// failed save leaves the target as it was.

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ExifHandle.h"
#include "ExifInternal.h"
#include "TiffWriter.h"
#include "platform/AtomicFile.h"

using namespace kexif;

namespace {

constexpr size_t kCopyChunk = 1 << 20;
constexpr size_t kMaxSegmentPayload = 65533;
// The most bytes beyond the maker note itself that a rewrite keeps in place.
constexpr uint64_t kMaxKeptBytes = 16u << 20;

bool CopyRange(const ByteSource& src, uint64_t offset, uint64_t length, const Sink& sink) {
  if (!src.Has(offset, length)) return false;
  std::vector<uint8_t> buf;
  while (length > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(length, kCopyChunk));
    if (!src.ReadVec(offset, n, buf) || !sink(buf.data(), n)) return false;
    offset += n;
    length -= n;
  }
  return true;
}

// The trailer of an IFD whose image data (strips or tiles) is copied from
// the source: the arrays of offsets and byte counts are rewritten as LONGs.
bool ImageDataTrailer(Ifd& ifd, const ByteSource& src, IfdTrailer& t, uint16_t offTag, uint16_t lenTag) {
  Entry* off = ifd.Find(offTag);
  Entry* len = ifd.Find(lenTag);
  if (!off || !len) return true;
  const size_t n = std::min(off->count, len->count);
  if (n == 0) return true;
  auto starts = std::make_shared<std::vector<uint32_t>>();
  auto lengths = std::make_shared<std::vector<uint32_t>>();
  uint64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t o = off->UIntAt(i), l = len->UIntAt(i);
    if (!src.Has(o, l)) return false;
    starts->push_back(o);
    lengths->push_back(l);
    total += l;
  }
  off->SetValue(KEXIF_TYPE_LONG, static_cast<uint32_t>(n), nullptr);
  len->SetValue(KEXIF_TYPE_LONG, static_cast<uint32_t>(n), lengths->data());
  t.size = total;
  t.place = [&ifd, offTag, lengths](uint32_t start) {
    std::vector<uint32_t> placed;
    for (uint32_t l : *lengths) {
      placed.push_back(start);
      start += l;
    }
    Entry* e = ifd.Find(offTag);
    e->SetValue(KEXIF_TYPE_LONG, static_cast<uint32_t>(placed.size()), placed.data());
  };
  t.write = [&src, starts, lengths](const Sink& sink) {
    for (size_t i = 0; i < starts->size(); ++i)
      if (!CopyRange(src, (*starts)[i], (*lengths)[i], sink)) return false;
    return true;
  };
  return true;
}

// The thumbnail after its IFD, with 513 pointing at it and 514 its length.
void ThumbnailTrailer(Ifd& ifd, const std::vector<uint8_t>& thumb, IfdTrailer& t) {
  uint32_t size = static_cast<uint32_t>(thumb.size());
  if (Entry* len = ifd.Find(KEXIF_TAG_JPEG_IF_LENGTH)) len->SetLong(size);
  t.size = size;
  t.place = [&ifd](uint32_t start) { ifd.Find(KEXIF_TAG_JPEG_IF_OFFSET)->SetLong(start); };
  t.write = [&thumb](const Sink& sink) { return thumb.empty() || sink(thumb.data(), thumb.size()); };
}

// How far past its own value a maker note's entries reach in the source: a
// note's values may run beyond the length it declares, over bytes that the
// structure counts as another entry's (a Nikon note's last value runs into
// the user comment that follows it), and the IFDs it points at may lie
// beyond it (where the first two bytes, an IFD's count, say how it reads).
// Read for notes that are an IFD at their start, with offsets from the TIFF
// header, and for notes with their own TIFF header after a "Nikon" name,
// whose offsets count from it. 0 when the note is neither or its IFD cannot
// be read.
// A sub-IFD pointer that leads just past the end of the source's structure
// read nothing there; its place goes into `beyond`, to be kept unreadable.
uint64_t NoteReach(const std::vector<uint8_t>& note, uint64_t start, int order, const ByteSource& src,
                   std::vector<uint64_t>& beyond) {
  // The Nikon note's entries that lead to IFDs of their own (its preview's
  // and its scan's), besides entries of the IFD type.
  constexpr uint16_t kNikonSubIfds[] = {0x0011, 0x0E10};
  constexpr uint16_t kTypeIfd = 13;
  uint64_t base = 0;  // where the note's offsets count from, in the source
  size_t ifdAt = 0;   // in the note
  bool nikon = false;
  if (note.size() >= 18 && std::memcmp(note.data(), "Nikon\0", 6) == 0 &&
      (std::memcmp(note.data() + 10, "II*\0", 4) == 0 || std::memcmp(note.data() + 10, "MM\0*", 4) == 0)) {
    order = note[10] == 'M' ? kMotorola : kIntel;
    base = start + 10;
    ifdAt = 10 + Load32(note.data() + 14, order);
    nikon = true;
  }
  if (ifdAt + 2 > note.size()) return 0;
  const size_t count = Load16(note.data() + ifdAt, order);
  if (count == 0 || count > 512 || ifdAt + 2 + 12 * count > note.size()) return 0;
  uint64_t reach = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = note.data() + ifdAt + 2 + 12 * i;
    const uint16_t tag = Load16(e, order), type = Load16(e + 2, order);
    const uint32_t n = Load32(e + 4, order);
    const bool subIfd = n == 1 && (type == kTypeIfd || (nikon && type == KEXIF_TYPE_LONG &&
                                                        std::find(std::begin(kNikonSubIfds), std::end(kNikonSubIfds),
                                                                  tag) != std::end(kNikonSubIfds)));
    if (subIfd) {
      const uint64_t at = base + Load32(e + 8, order);
      std::vector<uint8_t> head;
      if (at >= src.Size() && at - src.Size() < kMaxSegmentPayload) beyond.push_back(at);
      if (at < start || !src.ReadVec(at, 2, head)) continue;
      const uint16_t entries = Load16(head.data(), order);
      // A readable IFD whole (count, entries, next offset); else the count
      // that makes it unreadable.
      const uint64_t size = entries <= 512 && src.Has(at, 2 + 12u * entries + 4) ? 2 + 12u * entries + 4 : 2;
      reach = std::max(reach, at + size);
      continue;
    }
    const uint32_t unit = type > 12 ? 0 : UnitSize(type);
    const uint64_t size = uint64_t{unit} * n;
    if (unit == 0 || size <= 4) continue;
    reach = std::max(reach, base + Load32(e + 8, order) + size);
  }
  return reach;
}

// How much of the source's layout a rewrite keeps: a maker note counts its
// offsets from the TIFF header and reads its numbers in the structure's byte
// order, and may point at bytes beyond its own value that the structure does
// not account for (preview images). Kept, in falling order of preference:
// the maker note with every byte after it that nothing else claims, the
// maker note alone, nothing (a fresh Intel-order layout).
enum class Keep { kMakerNoteAndRest, kMakerNote, kNothing };

bool MakeLayout(TiffTree& tree, const ByteSource* src, Keep keep, WriteLayout& layout) {
  layout = WriteLayout{};
  if (keep == Keep::kNothing) return true;
  EntryPos pos;
  if (!FindFromExifPointer(tree, KEXIF_TAG_MAKER_NOTE, pos) || !pos.Under(KEXIF_TAG_EXIF_IFD))
    return true;
  const Entry& note = pos.entry();
  if (note.Inline() || note.sourceOffset < 8 || note.data.empty()) return true;
  const uint64_t start = static_cast<uint64_t>(note.sourceOffset);
  layout.order = tree.order;
  layout.pinnedValue = &note;
  layout.pinnedValueAt = start;
  layout.pins.push_back({start, note.data});
  if (keep != Keep::kMakerNoteAndRest || !src) return true;
  std::vector<ByteRange> used = tree.used;
  std::sort(used.begin(), used.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  uint64_t at = start + note.data.size();
  // The source's bytes that the note's values run into stay as they were,
  // together with the whole of each value they overlap: that value (a
  // user comment being changed) is written elsewhere, and the note still
  // reads what it read.
  std::vector<uint64_t> beyond;
  uint64_t reach = NoteReach(note.data, start, tree.order, *src, beyond);
  for (const auto& r : used)
    if (r.start < reach && r.end > at && r.start >= at) reach = std::max(reach, r.end);
  if (reach > at) {
    reach = std::min({reach, tree.sourceSize, src->Size()});
    PinnedBytes over{at, {}};
    if (reach > at && reach - at <= kMaxKeptBytes) {
      if (!src->ReadVec(at, static_cast<size_t>(reach - at), over.bytes)) return false;
      layout.pins.front().bytes.insert(layout.pins.front().bytes.end(), over.bytes.begin(), over.bytes.end());
      at = reach;
    }
  }
  uint64_t gaps = 0;
  auto keepGap = [&](uint64_t end) {
    if (end <= at) return true;
    gaps += end - at;
    if (gaps > kMaxKeptBytes) return true;
    PinnedBytes gap{at, {}};
    if (!src->ReadVec(at, static_cast<size_t>(end - at), gap.bytes)) return false;
    layout.pins.push_back(std::move(gap));
    return true;
  };
  for (const auto& r : used) {
    if (r.end <= at) continue;
    if (!keepGap(std::min(r.start, tree.sourceSize))) return false;
    at = std::max(at, r.end);
  }
  if (!keepGap(std::min(tree.sourceSize, src->Size()))) return false;
  // Where the note's IFD pointers led past the structure, they still find
  // no IFD: a count no IFD has, rather than whatever the new layout puts
  // there.
  std::sort(beyond.begin(), beyond.end());
  for (uint64_t b : beyond)
    if (b >= std::max(at, layout.pins.back().End())) layout.pins.push_back({b, {0xFF, 0xFF}});
  // A file with much that nothing accounts for (a TIFF's unknown images)
  // keeps only the maker note.
  if (gaps > kMaxKeptBytes) layout.pins.resize(1);
  return true;
}

bool WriteTiffFile(EXIFHANDLE_& h, const Sink& sink) {
  if (h.thumbPresent && (h.thumbType & KEXIF_THUMB_JPEG)) LoadThumbnail(h);
  const ByteSource& src = h.source;
  auto trailer = [&](Ifd& ifd, IfdTrailer& t) {
    Entry* sub = ifd.Find(KEXIF_TAG_NEW_SUBFILE_TYPE);
    if (sub && sub->UIntAt(0) == 1 && h.thumbInMemory && ifd.Find(KEXIF_TAG_JPEG_IF_OFFSET)) {
      ThumbnailTrailer(ifd, h.thumb, t);
      return true;
    }
    if (ifd.Find(KEXIF_TAG_STRIP_OFFSETS)) return ImageDataTrailer(ifd, src, t, KEXIF_TAG_STRIP_OFFSETS, KEXIF_TAG_STRIP_BYTE_COUNTS);
    return ImageDataTrailer(ifd, src, t, KEXIF_TAG_TILE_OFFSETS, KEXIF_TAG_TILE_BYTE_COUNTS);
  };
  WriteLayout layout;
  if (!MakeLayout(h.tiff, &src, Keep::kMakerNoteAndRest, layout)) return false;
  // Samples wider than a byte are copied as they are and read in the file's
  // order: such a file keeps it.
  for (const auto& ifd : h.tiff.ifds) {
    const Entry* bits = ifd->Find(KEXIF_TAG_BITS_PER_SAMPLE);
    for (size_t i = 0; bits && i < bits->count; ++i)
      if (bits->UIntAt(i) > 8) layout.order = h.tiff.order;
  }
  return WriteTiffStructure(h.tiff, trailer, sink, layout);
}

bool WriteAudioChunk(const Segment& s, const ByteSource& audio, bool first, const Sink& sink) {
  if (s.length == 0 || !audio.Has(s.audioOffset, s.length)) return false;
  std::vector<uint8_t> head;
  head.push_back(0xFF);
  head.push_back(0xE2);
  platform::AppendBE16(head, static_cast<uint16_t>(s.length + (first ? 43 : 15)));
  const uint8_t fixed[7] = {'F', 'P', 'X', 'R', 0, 0, 2};
  head.insert(head.end(), fixed, fixed + 7);
  platform::AppendBE16(head, kAudioStreamIndex);
  platform::AppendBE32(head, static_cast<uint32_t>(s.audioOffset));
  if (first) head.insert(head.end(), kAudioStreamHeader, kAudioStreamHeader + 28);
  return sink(head.data(), head.size()) && CopyRange(audio, s.audioOffset, s.length, sink);
}

bool WriteJpegFile(EXIFHANDLE_& h, const Sink& sink) {
  std::vector<uint8_t> payload;
  if (h.exifSeg && !BuildExifPayload(h, payload)) return false;
  FileSource audio;
  bool hasChunks = std::any_of(h.segments.begin(), h.segments.end(),
                               [](auto& s) { return s->kind == SegKind::AudioChunk; });
  if (hasChunks && !audio.Open(h.pendingAudio.c_str())) return false;
  bool firstChunk = true;
  for (auto& sp : h.segments) {
    const Segment& s = *sp;
    switch (s.kind) {
      case SegKind::Soi:
      case SegKind::Eoi: {
        const uint8_t m[2] = {0xFF, s.marker};
        if (!sink(m, 2)) return false;
        break;
      }
      case SegKind::Scan:
        if (!CopyRange(h.source, s.offset, s.length, sink)) return false;
        break;
      case SegKind::AudioChunk:
        if (!WriteAudioChunk(s, audio, firstChunk, sink)) return false;
        firstChunk = false;
        break;
      case SegKind::Marker: {
        const bool isExif = &s == h.exifSeg;
        const uint64_t length = isExif ? payload.size() : (s.data ? s.data->size() : s.length);
        if (length > kMaxSegmentPayload) return false;
        const uint8_t m[4] = {0xFF, s.marker, static_cast<uint8_t>((length + 2) >> 8),
                              static_cast<uint8_t>(length + 2)};
        if (!sink(m, 4)) return false;
        if (isExif) {
          if (!sink(payload.data(), payload.size())) return false;
        } else if (s.data) {
          if (!s.data->empty() && !sink(s.data->data(), s.data->size())) return false;
        } else if (!CopyRange(h.source, s.offset, s.length, sink)) {
          return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool kexif::BuildExifPayload(EXIFHANDLE_& h, std::vector<uint8_t>& payload) {
  TiffTree* tree = h.Tree();
  if (!tree) return false;
  if (h.thumbPresent && (h.thumbType & KEXIF_THUMB_JPEG)) LoadThumbnail(h);
  auto src = TiffSourceOf(h);
  // A strip thumbnail's entries are rewritten by each attempt below; every
  // attempt starts from the source's.
  struct Saved {
    Entry* entry;
    uint16_t type;
    uint32_t count;
    std::array<uint8_t, 4> value;
    std::vector<uint8_t> data;
  };
  std::vector<Saved> saved;
  for (auto& ifd : tree->ifds)
    for (auto& e : ifd->entries)
      if (e.tag == KEXIF_TAG_STRIP_OFFSETS || e.tag == KEXIF_TAG_STRIP_BYTE_COUNTS)
        saved.push_back({&e, e.type, e.count, e.value, e.data});
  for (Keep keep : {Keep::kMakerNoteAndRest, Keep::kMakerNote, Keep::kNothing}) {
    for (auto& s : saved) {
      s.entry->type = s.type;
      s.entry->count = s.count;
      s.entry->value = s.value;
      s.entry->data = s.data;
    }
    WriteLayout layout;
    if (!MakeLayout(*tree, src.get(), keep, layout)) continue;
    bool stripTaken = false;
    auto trailer = [&](Ifd& ifd, IfdTrailer& t) {
      if (h.thumbType & KEXIF_THUMB_JPEG) {
        if (ifd.index == 1 && ifd.Find(KEXIF_TAG_JPEG_IF_OFFSET)) {
          if (!h.thumbInMemory) h.thumb.clear();  // unreadable: written empty
          ThumbnailTrailer(ifd, h.thumb, t);
        }
        return true;
      }
      // An uncompressed strip thumbnail is carried through unchanged.
      Entry* off = ifd.Find(KEXIF_TAG_STRIP_OFFSETS);
      Entry* len = ifd.Find(KEXIF_TAG_STRIP_BYTE_COUNTS);
      if (stripTaken || !src || !off || !len || off->count != 1 || len->count != 1) return true;
      stripTaken = true;
      return ImageDataTrailer(ifd, *src, t, KEXIF_TAG_STRIP_OFFSETS, KEXIF_TAG_STRIP_BYTE_COUNTS);
    };
    payload.assign({'E', 'x', 'i', 'f', 0, 0});
    auto sink = [&](const void* d, size_t n) {
      const auto* b = static_cast<const uint8_t*>(d);
      payload.insert(payload.end(), b, b + n);
      return payload.size() <= kMaxSegmentPayload;
    };
    if (WriteTiffStructure(*tree, trailer, sink, layout)) return true;
  }
  return false;
}

extern "C" int kExifSaveFile(EXIFHANDLE h, const char* path) {
  if (!h || !path || h->sourceClosed) return -1;
  std::string target = TargetPath(path);
  if (target.empty()) return -1;
  platform::AtomicFileWriter out;
  std::error_code ec;
  if (!out.Open(std::filesystem::path(target), ec)) return -1;
  auto sink = [&out](const void* d, size_t n) { return out.Write(d, n); };
  bool ok = h->IsJpeg() ? WriteJpegFile(*h, sink) : WriteTiffFile(*h, sink);
  if (!ok || !out.Commit(ec)) {
    out.Abandon();
    return -1;
  }
  h->source.Close();
  h->sourceClosed = true;
  return 0;
}
