// The read-only interface: single questions about a JPEG or TIFF file,
// answered by reading only what each question needs.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "TiffOrder.h"
#include "ExifInternal.h"

using namespace kexif;

namespace {

// Bounds the list that ScanJpeg keeps; FPXR segments after that many are passed over and take no
// part in a note.
constexpr size_t kMaxNoteSegments = 3000;
// IFD0 tags kept while the chain is read. The orientation is the main
// picture's only (IFD1 may hold one of its own for the thumbnail).
constexpr int kCachedTags[5] = {KEXIF_TAG_DATE_TIME, KEXIF_TAG_MAKE, KEXIF_TAG_MODEL, KEXIF_TAG_IMAGE_DESCRIPTION,
                                KEXIF_TAG_ORIENTATION};
// Used as a loop limit, so the first four entries are read from every IFD and the rest from IFD0
// alone. A new tag wanted from the whole chain has to stand before the orientation, with this
// index and the count raised.
constexpr int kFirstIfdOnly = 4;  // index in kCachedTags of the tags read from IFD0 only
constexpr int kCachedCount = 5;
constexpr size_t kMaxIfdChain = 256;

// Place of a segment's payload, counted from behind the marker and its length field; the ident is
// the payload's own first four bytes.
struct SegRecord {
  uint32_t ident = 0;
  uint64_t length = 0;
  uint64_t offset = 0;
};

// One tag's value as handed to callers. The data is one byte longer than the value because of the
// terminating zero, so count and type, not the vector's size, describe it.
struct TagRecord {
  bool set = false;
  int tag = 0, type = 0, count = 0;
  std::vector<uint8_t> data;
};

}  // namespace

// State behind one open file, filled as questions come. Opening a JPEG only records where its
// segments lie; the IFD chain is read at the first tag question and the thumbnail when first asked
// for. Tag and thumbnail answers point into this object, so they end with it.
struct REXIFHANDLE_ {
  int order = kIntel;
  // Has to stay declared before src, whose initialiser uses it: members are built in the order of
  // their declaration.
  FileSource file;
  // Every read goes through this: the segments and the EXIF structure at
  // the start of the file come in one or two reads.
  HeadBufferedSource src{file};
  int fileType = 0;
  bool hasExifSeg = false;
  SegRecord exifSeg;
  std::vector<SegRecord> notes;
  // Set when the chain gave something of use, not merely when it was walked. While it is false, a
  // tag question on a JPEG walks the chain again and a thumbnail question looks for IFD1 itself.
  bool chainRead = false;
  bool exifPresent = false, audioPresent = false, thumbPresent = false, thumbLoaded = false;
  // -1 stands for not found; the 64-bit type keeps it apart from every 32-bit offset a file can
  // hold.
  int64_t exifIfd = -1, gpsIfd = -1;
  TagRecord cached[kCachedCount];
  TagRecord last;
  std::vector<uint8_t> thumb;

  // The TIFF structure: the payload after its six identifier bytes, or the file.
  std::unique_ptr<ByteSource> Tiff() {
    if (fileType == KEXIF_FILE_TIFF) return std::make_unique<WindowSource>(src, 0, src.Size());
    // An empty window instead of null, so callers can go straight to reading the header without a
    // null check.
    if (!hasExifSeg || exifSeg.length < 6) return std::make_unique<WindowSource>(src, 0, 0);
    return std::make_unique<WindowSource>(src, exifSeg.offset + 6, exifSeg.length - 6);
  }
};

namespace {

// Reads an entry's value into a record, in host order, with a terminating
// zero byte after it.
bool ReadValue(const ByteSource& src, int order, const uint8_t* entry, TagRecord& rec) {
  const uint16_t tag = Load16(entry, order), type = Load16(entry + 2, order);
  const uint32_t count = Load32(entry + 4, order);
  const uint32_t unit = UnitSize(type);
  if (unit == 0) return false;
  const uint64_t size = uint64_t{count} * unit;
  std::vector<uint8_t> data;
  // The size is in 64 bits because the product can pass 32: a count of 0x40000000 with four-byte
  // units would come out as 0. Capping the request at one byte more than the source holds keeps it
  // bounded whatever the count claims, and the size comparison then turns it down.
  if (IsInline(type, count)) {
    data.assign(entry + 8, entry + 8 + size);
  } else if (!src.ReadVec(Load32(entry + 8, order), static_cast<size_t>(std::min<uint64_t>(size, src.Size() + 1)), data) ||
             data.size() != size) {
    return false;
  }
  if (!IsOpaqueTag(tag)) SwapToOrder(data.data(), data.size(), type, order);
  data.push_back(0);
  // The record is touched only from here on, so a value that cannot be read leaves an earlier one
  // in place.
  rec.set = true;
  rec.tag = tag;
  rec.type = type;
  rec.count = static_cast<int>(count);
  rec.data = std::move(data);
  return true;
}

// Reads the entry count of an IFD and its entries (12 bytes each).
bool ReadIfd(const ByteSource& src, int order, uint64_t offset, std::vector<uint8_t>& raw, int& count) {
  uint8_t b[2];
  if (!src.ReadAt(offset, b, 2)) return false;
  count = Load16(b, order);
  return src.ReadVec(offset + 2, static_cast<size_t>(count) * 12, raw);
}

// The order found here applies to every later number of the structure, beginning with the offset
// of IFD0 itself.
bool ReadHeader(const ByteSource& src, int& order, uint32_t& ifd0) {
  uint8_t head[8];
  if (!src.ReadAt(0, head, 8) || head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return false;
  order = head[0] == 'I' ? kIntel : kMotorola;
  ifd0 = Load32(head + 4, order);
  return true;
}

// Walks the IFD chain and fills the cached tags, the two sub-IFD offsets and the presence flags. A
// failed read ends the walk but keeps what was found before it.
void ReadChain(REXIFHANDLE_& h) {
  auto src = h.Tiff();
  uint32_t offset;
  if (!ReadHeader(*src, h.order, offset)) return;
  // A chain that leads back to an IFD already read ends here: with offsets 8, 200, 8 the second 8
  // is not inserted. The cap ends long chains that never repeat.
  std::set<uint32_t> seen;
  std::vector<uint8_t> raw;
  bool first = true;
  while (offset != 0 && seen.insert(offset).second && seen.size() <= kMaxIfdChain) {
    int count;
    if (!ReadIfd(*src, h.order, offset, raw, count)) return;
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = raw.data() + i * 12;
      const int tag = Load16(e, h.order);
      // For these tags a readable value in a later IFD replaces the one from an earlier IFD.
      for (int k = 0; k < (first ? kCachedCount : kFirstIfdOnly); ++k)
        if (tag == kCachedTags[k] && ReadValue(*src, h.order, e, h.cached[k])) h.chainRead = true;
      // The tag alone counts as a thumbnail here; its offset and length are checked only when the
      // bytes are loaded.
      if (tag == KEXIF_TAG_JPEG_IF_OFFSET) h.thumbPresent = h.chainRead = true;
      if ((tag == KEXIF_TAG_EXIF_IFD || tag == KEXIF_TAG_GPS_IFD) && Load32(e + 4, h.order) >= 1) {
        (tag == KEXIF_TAG_EXIF_IFD ? h.exifIfd : h.gpsIfd) = Load32(e + 8, h.order);
        h.exifPresent = h.chainRead = true;
      }
    }
    first = false;
    // The next IFD's offset follows the last entry: an IFD at 8 with 3 entries has them from 10 to
    // 45 and the offset at 46.
    uint8_t next[4];
    if (!src->ReadAt(offset + 2 + uint64_t(count) * 12, next, 4)) return;
    offset = Load32(next, h.order);
  }
}

// Bytes after a segment that hold the next few small ones (quantisation
// and Huffman tables, the frame header) up to the scan.
constexpr uint64_t kSegmentTail = 2048;

// Records the EXIF segment and the FPXR segments in front of the first SOS. A bad length or a
// failed read simply ends the scan, and what was recorded by then still serves the later
// questions.
void ScanJpeg(REXIFHANDLE_& h) {
  // Small first chunks: the markers lie a few bytes apart once the
  // segments are skipped.
  auto cursor = std::make_unique<ByteCursor>(h.src, 256);
  ByteCursor& cur = *cursor;
  int c;
  while ((c = cur.Get()) >= 0) {
    if (c != 0xFF) continue;
    const uint64_t at = cur.Tell() - 1;
    int code = cur.Get();
    if (code < 0) return;
    if (code == 0xFF) {
      cur.Seek(at + 1);
      continue;
    }
    // These codes have no length field, so the search goes on right behind them; reading a length
    // here would skip over real markers.
    if (code == 0xD8 || code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD9) {
      if (cur.AtEnd()) return;
      continue;
    }
    if (code == 0xDA) return;
    uint8_t b[6] = {};
    if (!h.src.ReadAt(at + 2, b, 2)) return;
    const uint32_t L = platform::LoadBE16(b);
    if (L < 2) return;
    // A segment that reaches past the bytes held comes in one read, with
    // what follows it.
    if (at + 2 + L > h.src.Buffered() && !h.src.Expect(at + 2 + L + kSegmentTail)) return;
    if (code >= 0xE0 && code <= 0xEF && L - 2 >= 4 && h.src.ReadAt(at + 4, b + 2, 4)) {
      SegRecord rec{platform::LoadLE32(b + 2), L - 2u, at + 4};
      if (code == 0xE1 && rec.ident == kIdExif) {
        // A further EXIF segment overwrites the record, so the last one before the scan is the one
        // used.
        h.exifSeg = rec;
        h.hasExifSeg = h.exifPresent = true;
      } else if (code == 0xE2 && rec.ident == kIdFpxr && h.notes.size() < kMaxNoteSegments) {
        h.notes.push_back(rec);
      }
    }
    cur.Seek(at + 2 + L);
  }
}

// The readers hold a reference to the handle but their own copy of the record, so the list must
// not outlive the handle. Payloads are not read until a reader is called.
std::vector<NoteSegment> NoteSegments(REXIFHANDLE_& h) {
  std::vector<NoteSegment> out;
  for (const auto& rec : h.notes) {
    if (static_cast<int64_t>(rec.length) <= 0) break;
    out.push_back({rec.length, [&h, rec](std::vector<uint8_t>& p) {
                     return h.src.ReadVec(rec.offset, static_cast<size_t>(rec.length), p);
                   }});
  }
  return out;
}

// Finds IFD1's thumbnail; loads its bytes when `load`.
bool FindThumbnail(REXIFHANDLE_& h, bool load) {
  auto src = h.Tiff();
  int order;
  uint32_t offset;
  if (!ReadHeader(*src, order, offset)) return false;
  if (h.fileType == KEXIF_FILE_JPEG && offset > h.exifSeg.length) return false;
  std::vector<uint8_t> raw;
  int count;
  if (!ReadIfd(*src, order, offset, raw, count) || count < 1) return false;
  uint8_t next[4];
  if (!src->ReadAt(offset + 2 + uint64_t(count) * 12, next, 4)) return false;
  const uint32_t ifd1 = Load32(next, order);
  // An IFD1 offset equal to IFD0's would find the main picture's entries again, so it counts as no
  // IFD1.
  if (ifd1 == 0 || ifd1 == offset || !ReadIfd(*src, order, ifd1, raw, count)) return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + i * 12;
    if (Load16(e, order) != KEXIF_TAG_JPEG_IF_OFFSET) continue;
    h.thumbPresent = true;
    if (!load) return true;
    // The length is looked for only behind the offset entry, since TIFF sorts an IFD's entries by
    // ascending tag.
    const uint8_t* len = nullptr;
    for (int k = i + 1; k < count && !len; ++k)
      if (Load16(raw.data() + k * 12, order) == KEXIF_TAG_JPEG_IF_LENGTH) len = raw.data() + k * 12;
    TagRecord where, length;
    if (!len || !ReadValue(*src, order, e, where) || !ReadValue(*src, order, len, length)) return false;
    auto value = [](const TagRecord& r) {
      return r.type == KEXIF_TYPE_SHORT ? platform::LoadLE16(r.data.data()) : platform::LoadLE32(r.data.data());
    };
    if (where.data.size() < 3 || length.data.size() < 3) return false;
    // As the read-write handle has it: no thumbnail at offset 0 or of no bytes.
    const uint32_t at = value(where), size = value(length);
    if (static_cast<int32_t>(at) <= 0 || static_cast<int32_t>(size) <= 0) return false;
    if (!src->ReadVec(at, size, h.thumb)) return false;
    h.thumbLoaded = true;
    return true;
  }
  return false;
}

}  // namespace

extern "C" REXIFHANDLE kRExifBeginRead(const char* path) {
  auto h = std::make_unique<REXIFHANDLE_>();
  if (!h->file.Open(path)) return nullptr;
  uint8_t head[2];
  if (!h->src.ReadAt(0, head, 2)) return nullptr;
  if (head[0] == 0xFF && head[1] == 0xD8) {
    h->fileType = KEXIF_FILE_JPEG;
    ScanJpeg(*h);
  } else if (head[0] == head[1] && (head[0] == 'I' || head[0] == 'M')) {
    h->fileType = KEXIF_FILE_TIFF;
    // A TIFF's chain is read at once, as its EXIF presence is known only from there. kRExifGetTag
    // does not try again for a TIFF when this found nothing.
    ReadChain(*h);
  } else {
    return nullptr;
  }
  return h.release();
}

extern "C" int kRExifGetFileFormat(REXIFHANDLE h) { return h ? h->fileType : 0; }

extern "C" void kRExifEndRead(REXIFHANDLE h) { delete h; }

extern "C" int kRExifIsExifExist(REXIFHANDLE h) { return h && h->exifPresent ? 1 : 0; }

// Answers from the cached tags first and otherwise searches the Exif IFD on each call. The data
// handed out belongs to the handle and must not be freed by the caller.
extern "C" int kRExifGetTag(REXIFHANDLE h, int tag, EXIFTAGVALUE* out) {
  if (!h || !out) return -1;
  if (!h->chainRead) {
    if (h->fileType == KEXIF_FILE_TIFF || !h->hasExifSeg) return -1;
    ReadChain(*h);
  }
  auto answer = [out](TagRecord& r) {
    out->type = r.type;
    out->count = r.count;
    out->data = r.data.data();
    return 0;
  };
  for (int k = 0; k < kCachedCount; ++k)
    if (tag == kCachedTags[k] && h->cached[k].set) return answer(h->cached[k]);
  if (!IsExifIfdTag(tag) || h->exifIfd < 0) return -1;
  auto src = h->Tiff();
  std::vector<uint8_t> raw;
  int count;
  if (!ReadIfd(*src, h->order, static_cast<uint64_t>(h->exifIfd), raw, count)) return -1;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + i * 12;
    if (Load16(e, h->order) != tag) continue;
    TagRecord rec;
    if (!ReadValue(*src, h->order, e, rec)) return -1;
    // Replaces the previous Exif IFD answer, so a caller has to copy that value before asking for
    // another such tag. Cached tags are not affected.
    h->last = std::move(rec);
    return answer(h->last);
  }
  return -1;
}

extern "C" int kRExifIsThumbnailExist(REXIFHANDLE h) {
  if (!h) return 0;
  if (h->thumbPresent) return 1;
  // A chain that was read would have set thumbPresent, so no second search is needed.
  if (h->chainRead) return 0;
  return FindThumbnail(*h, false) ? 1 : 0;
}

extern "C" int kRExifGetThumbnailData(REXIFHANDLE h, EXIFBLOCK* out) {
  if (!h || !out) return -1;
  // Loaded once and then kept, so repeated calls give the same bytes, which stay valid until
  // kRExifEndRead.
  if (!h->thumbLoaded) {
    if (h->chainRead && !h->thumbPresent) return -1;
    if (!FindThumbnail(*h, true)) return -1;
  }
  out->data = h->thumb.data();
  out->size = static_cast<uint32_t>(h->thumb.size());
  return 0;
}

extern "C" int kRExifGetExifMarker(REXIFHANDLE h, EXIFBLOCK* out) {
  if (!h || !out || h->fileType != KEXIF_FILE_JPEG || !h->hasExifSeg) return -1;
  std::vector<uint8_t> bytes;
  if (!h->src.ReadVec(h->exifSeg.offset, static_cast<size_t>(h->exifSeg.length), bytes)) return -1;
  // The caller owns this copy, unlike the thumbnail's bytes. At least one byte is asked for
  // because malloc(0) may return null, which would look like a failure.
  auto* p = static_cast<unsigned char*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (!p) return -1;
  std::memcpy(p, bytes.data(), bytes.size());
  out->data = p;
  out->size = static_cast<uint32_t>(bytes.size());
  return 0;
}

extern "C" int kRExifGetTIFExifData(REXIFHANDLE h, EXIFITEMLIST** out) {
  if (!h || !out || h->fileType != KEXIF_FILE_TIFF || h->exifIfd < 0) return -1;
  auto src = h->Tiff();
  std::vector<uint8_t> raw;
  int count;
  if (!ReadIfd(*src, h->order, static_cast<uint64_t>(h->exifIfd), raw, count)) return -1;
  auto* list = static_cast<EXIFITEMLIST*>(std::calloc(1, sizeof(EXIFITEMLIST)));
  if (!list) return -1;
  // There is room for every entry, but those that cannot be read are left out, so count may end
  // below the number of slots. calloc starts it at zero.
  list->items = static_cast<EXIFITEM**>(std::calloc(count ? count : 1, sizeof(EXIFITEM*)));
  for (int i = 0; list->items && i < count; ++i) {
    TagRecord rec;
    if (!ReadValue(*src, h->order, raw.data() + i * 12, rec)) continue;
    auto* item = static_cast<EXIFITEM*>(std::malloc(sizeof(EXIFITEM)));
    void* data = std::malloc(rec.data.size());
    // Either allocation may have failed alone; free accepts null, so one branch releases whichever
    // succeeded.
    if (!item || !data) {
      std::free(item);
      std::free(data);
      continue;
    }
    std::memcpy(data, rec.data.data(), rec.data.size());
    *item = EXIFITEM{rec.tag, rec.type, rec.count, data};
    list->items[list->count++] = item;
  }
  *out = list;
  return 0;
}

extern "C" int kRExifIsAudioExist(REXIFHANDLE h) {
  if (!h) return 0;
  // Only a found note is remembered; without one, each call searches the segments again.
  if (!h->audioPresent) {
    size_t start = 0;
    h->audioPresent = FindNote(NoteSegments(*h), start, nullptr);
  }
  return h->audioPresent ? 1 : 0;
}

extern "C" int kRExifGetAudioFile(REXIFHANDLE h, const char* path) {
  if (!h || !path || h->notes.empty()) return -1;
  return ExtractNote(NoteSegments(*h), path);
}

// Gives 1 whenever no orientation can be had: no path, a file that does not open, a TIFF, a
// missing tag, another type, or a value outside 1 to 8.
extern "C" int kExifReadOrientation(const char* path) {
  if (!path) return 1;
  REXIFHANDLE h = kRExifBeginRead(path);
  if (!h) return 1;
  int orientation = 1;
  EXIFTAGVALUE v{};
  if (kRExifGetFileFormat(h) == KEXIF_FILE_JPEG && kRExifGetTag(h, KEXIF_TAG_ORIENTATION, &v) == 0 &&
      v.type == KEXIF_TYPE_SHORT && v.count >= 1 && v.data) {
    const int value = platform::LoadLE16(static_cast<const uint8_t*>(v.data));  // values come in our order
    if (value >= 1 && value <= 8) orientation = value;
  }
  // Closed only after the value was taken, as v.data points into the handle.
  kRExifEndRead(h);
  return orientation;
}
