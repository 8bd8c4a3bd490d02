#include "ExifTags.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Segments.h"
#include "kExifLib/kExifLib.h"

namespace metadata::carry {

namespace {

constexpr size_t kMaxEntries = 1000;
constexpr uint64_t kMaxValue = 60000;  // a value that fits one segment

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b), big_(b.size() >= 2 && b[0] == 'M') {}
  bool Has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint16_t U16(size_t at) const {
    const auto* p = reinterpret_cast<const uint8_t*>(b_.data()) + at;
    return big_ ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  uint32_t U32(size_t at) const {
    return big_ ? (uint32_t{U16(at)} << 16) | U16(at + 2) : U16(at) | (uint32_t{U16(at + 2)} << 16);
  }
  bool Motorola() const { return big_; }
  // Up to `n` bytes from `at`, as they stand.
  std::vector<uint8_t> Raw(uint64_t at, uint64_t n) const {
    if (at >= b_.size()) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(b_.data()) + at;
    return std::vector<uint8_t>(p, p + std::min<uint64_t>(n, b_.size() - at));
  }
  // A value in host order.
  std::vector<uint8_t> Value(size_t at, uint16_t type, uint32_t count) const {
    const uint32_t unit = KEXIF_TYPE_SIZE(type);
    std::vector<uint8_t> out(size_t{unit} * count);
    const size_t parts = type == KEXIF_TYPE_RATIONAL || type == KEXIF_TYPE_SRATIONAL ? 2 : 1;
    const uint32_t part = unit / static_cast<uint32_t>(parts);
    for (size_t i = 0; i < count * parts; ++i) {
      const size_t from = at + i * part;
      if (part == 2) {
        const uint16_t v = U16(from);
        std::memcpy(out.data() + i * 2, &v, 2);
      } else if (part == 4) {
        const uint32_t v = U32(from);
        std::memcpy(out.data() + i * 4, &v, 4);
      } else if (part == 8) {
        const uint64_t v = big_ ? (uint64_t{U32(from)} << 32) | U32(from + 4) : U32(from) | (uint64_t{U32(from + 4)} << 32);
        std::memcpy(out.data() + i * 8, &v, 8);
      } else {
        out[i] = static_cast<uint8_t>(b_[from]);
      }
    }
    return out;
  }

 private:
  std::string_view b_;
  bool big_;
};

// Where IFD0's pointers lead (0: nowhere).
struct SubIfds {
  uint32_t exif = 0, gps = 0, kodak = 0;
};

// The entries of the IFD at `at`; for IFD0, where its pointers lead.
bool ReadIfd(const Reader& r, uint64_t at, Dir dir, std::vector<Tag>& tags, SubIfds* subs) {
  if (!r.Has(at, 2)) return false;
  const size_t n = r.U16(static_cast<size_t>(at));
  if (n > kMaxEntries || !r.Has(at + 2, n * 12)) return false;
  for (size_t i = 0; i < n; ++i) {
    const size_t e = static_cast<size_t>(at) + 2 + i * 12;
    Tag t{dir, r.U16(e), r.U16(e + 2), r.U32(e + 4), {}};
    if (dir == Dir::kIfd0 && (t.tag == KEXIF_TAG_EXIF_IFD || t.tag == KEXIF_TAG_GPS_IFD || t.tag == kTagKodakIfd)) {
      uint32_t& to = t.tag == KEXIF_TAG_EXIF_IFD ? subs->exif : t.tag == KEXIF_TAG_GPS_IFD ? subs->gps : subs->kodak;
      if (t.count >= 1 && (t.type == KEXIF_TYPE_LONG || t.type == KEXIF_TYPE_IFD)) to = r.U32(e + 8);
      continue;
    }
    const uint32_t unit = KEXIF_TYPE_SIZE(t.type);
    const uint64_t size = uint64_t{unit} * t.count;
    if (unit == 0 || size > kMaxValue) continue;  // an entry that cannot be read is passed over
    if (dir == Dir::kIfd0 && !IsCarriedIfd0Tag(t.tag)) continue;
    if (dir == Dir::kExif && t.tag == KEXIF_TAG_INTEROP_IFD) continue;
    const uint64_t valueAt = size <= 4 ? e + 8 : r.U32(e + 8);
    if (!r.Has(valueAt, size)) continue;
    t.data = r.Value(static_cast<size_t>(valueAt), t.type, t.count);
    t.at = static_cast<uint32_t>(valueAt);
    t.motorola = r.Motorola();
    if (dir == Dir::kExif && t.tag == KEXIF_TAG_MAKER_NOTE) t.after = r.Raw(valueAt + size, kMaxValue);
    tags.push_back(std::move(t));
  }
  return true;
}

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

// A value's bytes in Intel order.
std::string IntelValue(const Tag& t) {
  std::string out;
  const uint32_t unit = KEXIF_TYPE_SIZE(t.type);
  const size_t parts = t.type == KEXIF_TYPE_RATIONAL || t.type == KEXIF_TYPE_SRATIONAL ? 2 : 1;
  const uint32_t part = unit / static_cast<uint32_t>(parts);
  for (size_t i = 0; i < t.count * parts && (i + 1) * part <= t.data.size(); ++i) {
    const uint8_t* p = t.data.data() + i * part;
    if (part == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      Put16(out, v);
    } else if (part == 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      Put32(out, v);
    } else if (part == 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      Put32(out, static_cast<uint32_t>(v));
      Put32(out, static_cast<uint32_t>(v >> 32));
    } else {
      out.push_back(static_cast<char>(*p));
    }
  }
  return out;
}

// Writes one IFD at the end of `s` (offsets count from the start of `s`,
// the TIFF header); `pointers` are extra LONG entries whose values are
// filled in later, by their place returned in `slots`.
void WriteIfd(std::string& s, std::vector<const Tag*> entries, const std::vector<uint16_t>& pointers,
              std::vector<size_t>& slots) {
  struct Row {
    uint16_t tag;
    const Tag* t;
  };
  std::vector<Row> rows;
  for (const Tag* t : entries) rows.push_back({t->tag, t});
  for (uint16_t p : pointers) rows.push_back({p, nullptr});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.tag < b.tag; });
  Put16(s, static_cast<uint16_t>(rows.size()));
  const size_t table = s.size();
  s.append(rows.size() * 12 + 4, '\0');
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string e;
    Put16(e, rows[i].tag);
    if (!rows[i].t) {
      Put16(e, KEXIF_TYPE_LONG);
      Put32(e, 1);
      Put32(e, 0);
      slots.push_back(table + i * 12 + 8);
    } else {
      const std::string value = IntelValue(*rows[i].t);
      Put16(e, rows[i].t->type);
      Put32(e, rows[i].t->count);
      if (value.size() <= 4) {
        e.append(value);
        e.append(4 - value.size(), '\0');
      } else {
        Put32(e, static_cast<uint32_t>(s.size()));
        s.append(value);
        if (s.size() % 2) s.push_back('\0');
      }
    }
    s.replace(table + i * 12, 12, e);
  }
}

// The tag of a 12-byte IFD entry in Intel order.
uint16_t RowTag(const std::string& row) {
  return static_cast<uint16_t>(static_cast<uint8_t>(row[0]) | (static_cast<uint8_t>(row[1]) << 8));
}
bool RowTagBefore(const std::string& a, const std::string& b) { return RowTag(a) < RowTag(b); }

void Patch32(std::string& s, size_t at, uint32_t v) {
  std::string b;
  Put32(b, v);
  s.replace(at, 4, b);
}

}  // namespace

bool IsCarriedIfd0Tag(uint16_t tag) {
  switch (tag) {
    case KEXIF_TAG_IMAGE_DESCRIPTION:
    case KEXIF_TAG_MAKE:
    case KEXIF_TAG_MODEL:
    case KEXIF_TAG_ORIENTATION:
    case KEXIF_TAG_X_RESOLUTION:
    case KEXIF_TAG_Y_RESOLUTION:
    case KEXIF_TAG_RESOLUTION_UNIT:
    case KEXIF_TAG_SOFTWARE:
    case KEXIF_TAG_DATE_TIME:
    case 315:    // Artist
    case 33432:  // Copyright
    case 50341:  // PrintIM, the print matching data
    case 18246:  // Rating
    case 18249:  // RatingPercent
    case 40091: case 40092: case 40093: case 40094: case 40095:  // the Windows title, comment, author, keywords, subject
      return true;
    default:
      return false;
  }
}

bool ReadExifTags(std::string_view tiff, std::vector<Tag>& tags) {
  if (tiff.size() < 8 || !(tiff.starts_with("II") || tiff.starts_with("MM"))) return false;
  const Reader r(tiff);
  SubIfds subs;
  if (!ReadIfd(r, r.U32(4), Dir::kIfd0, tags, &subs)) return false;
  // An IFD that cannot be read gives no tags, and takes none of the others.
  const std::pair<uint32_t, Dir> under[] = {{subs.exif, Dir::kExif}, {subs.gps, Dir::kGps}, {subs.kodak, Dir::kKodak}};
  for (const auto& [at, dir] : under) {
    const size_t before = tags.size();
    if (at && !ReadIfd(r, at, dir, tags, nullptr)) tags.resize(before);
  }
  return true;
}

std::string MakeExifSegment(const std::vector<Tag>& tags) {
  std::vector<const Tag*> ifd0, exif, gps, kodak;
  for (const Tag& t : tags)
    (t.dir == Dir::kIfd0 ? ifd0 : t.dir == Dir::kExif ? exif : t.dir == Dir::kGps ? gps : kodak).push_back(&t);
  if (tags.empty()) return {};
  std::string s = "II";
  Put16(s, 42);
  Put32(s, 8);
  // The pointers in tag order, as WriteIfd sorts them.
  std::vector<uint16_t> pointers;
  if (!exif.empty()) pointers.push_back(KEXIF_TAG_EXIF_IFD);
  if (!gps.empty()) pointers.push_back(KEXIF_TAG_GPS_IFD);
  if (!kodak.empty()) pointers.push_back(kTagKodakIfd);
  std::sort(pointers.begin(), pointers.end());
  std::vector<size_t> slots;
  WriteIfd(s, ifd0, pointers, slots);
  size_t slot = 0;
  std::vector<const std::vector<const Tag*>*> lists;
  for (uint16_t p : pointers)
    lists.push_back(p == KEXIF_TAG_EXIF_IFD ? &exif : p == KEXIF_TAG_GPS_IFD ? &gps : &kodak);
  for (const auto* list : lists) {
    Patch32(s, slots[slot++], static_cast<uint32_t>(s.size()));
    std::vector<size_t> none;
    WriteIfd(s, *list, {}, none);
  }
  return MakeSegment(kApp1, std::string(kExifId) + s);
}

bool AppendSubIfd(std::string& tiff, uint16_t pointerTag, const std::vector<Tag>& tags) {
  if (tags.empty() || tiff.size() < 8 || !tiff.starts_with(std::string_view("II*\0", 4))) return false;
  const Reader r(tiff);
  const uint32_t ifd0 = r.U32(4);
  if (!r.Has(ifd0, 2)) return false;
  const size_t n = r.U16(ifd0);
  if (n == 0 || n > kMaxEntries || !r.Has(uint64_t{ifd0} + 2, n * 12 + 4)) return false;
  std::vector<std::string> rows;
  for (size_t i = 0; i < n; ++i) {
    rows.push_back(tiff.substr(ifd0 + 2 + i * 12, 12));
    if (r.U16(ifd0 + 2 + i * 12) == pointerTag) return false;
  }
  const uint32_t next = r.U32(ifd0 + 2 + n * 12);
  std::string out = tiff;
  if (out.size() % 2) out.push_back('\0');
  const uint32_t subAt = static_cast<uint32_t>(out.size());
  std::vector<const Tag*> entries;
  for (const Tag& t : tags) entries.push_back(&t);
  std::vector<size_t> none;
  WriteIfd(out, entries, {}, none);
  if (out.size() % 2) out.push_back('\0');
  // IFD0 again with the pointer among its entries; every value it points
  // at stays where it was.
  std::string pointer;
  Put16(pointer, pointerTag);
  Put16(pointer, KEXIF_TYPE_LONG);
  Put32(pointer, 1);
  Put32(pointer, subAt);
  rows.push_back(pointer);
  std::stable_sort(rows.begin(), rows.end(), RowTagBefore);
  const uint32_t newIfd0 = static_cast<uint32_t>(out.size());
  Put16(out, static_cast<uint16_t>(rows.size()));
  for (const std::string& row : rows) out += row;
  Put32(out, next);
  Patch32(out, 4, newIfd0);
  tiff = std::move(out);
  return true;
}

namespace {

uint16_t Load16(const uint8_t* p, bool big) { return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p, bool big) {
  return big ? uint32_t{Load16(p, true)} << 16 | Load16(p + 2, true) : Load16(p, false) | uint32_t{Load16(p + 2, false)} << 16;
}

// Whether the bytes at `p` read as an IFD: a count of entries that fit,
// each of a known type. A sub-IFD may be empty.
bool LooksLikeIfd(const std::vector<uint8_t>& blob, size_t p, bool big, bool mayBeEmpty) {
  constexpr size_t kMaxNoteEntries = 512;
  if (p + 2 > blob.size()) return false;
  const size_t count = Load16(blob.data() + p, big);
  if ((count == 0 && !mayBeEmpty) || count > kMaxNoteEntries || p + 2 + 12 * count > blob.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t type = Load16(blob.data() + p + 2 + 12 * i + 2, big);
    if (type == 0 || type > 13) return false;
  }
  return true;
}

// A walk over a maker note's IFD and the IFDs it leads to, in the note's
// bytes followed by those after it: what it reaches and where its offsets
// lie. A position is an offset plus `zero`.
struct NoteWalk {
  const std::vector<uint8_t>& blob;
  bool big;
  int64_t zero;
  std::vector<std::pair<size_t, size_t>> ranges;  // [from, to) reached
  std::vector<size_t> fields;                       // offset fields

  // The IFD at `p`: false when it is no IFD, or points before the note or
  // into bytes past those given.
  bool Ifd(size_t p, int depth, bool subIfdTags) {
    if (!LooksLikeIfd(blob, p, big, depth > 0)) return false;
    const size_t count = Load16(blob.data() + p, big);
    ranges.push_back({p, std::min(blob.size(), p + 2 + 12 * count + 4)});
    uint32_t previewStart = 0, previewLength = 0;
    size_t previewField = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t e = p + 2 + 12 * i;
      const uint16_t tag = Load16(blob.data() + e, big), type = Load16(blob.data() + e + 2, big);
      const uint32_t n = Load32(blob.data() + e + 4, big), value = Load32(blob.data() + e + 8, big);
      // The Nikon note's preview and scan IFDs are LONG pointers.
      const bool sub = n == 1 && depth == 0 &&
                       (type == 13 || (subIfdTags && type == KEXIF_TYPE_LONG && (tag == 0x0011 || tag == 0x0E10)));
      if (sub) {
        const int64_t at = int64_t{value} + zero;
        if (at >= static_cast<int64_t>(blob.size())) continue;  // led past the structure: nothing to carry
        if (at < 0 || !Ifd(static_cast<size_t>(at), depth + 1, false)) return false;
        fields.push_back(e + 8);
        continue;
      }
      if (depth > 0 && type == KEXIF_TYPE_LONG && n == 1 && tag == KEXIF_TAG_JPEG_IF_OFFSET) {
        previewStart = value;
        previewField = e + 8;
      }
      if (depth > 0 && n == 1 && tag == KEXIF_TAG_JPEG_IF_LENGTH) previewLength = type == KEXIF_TYPE_SHORT ? value & 0xFFFF : value;
      const uint64_t size = uint64_t{type == 13 ? 4u : KEXIF_TYPE_SIZE(type)} * n;
      if (size <= 4) continue;
      if (!Reach(int64_t{value} + zero, size)) return false;
      fields.push_back(e + 8);
    }
    if (previewField && previewLength) {
      if (!Reach(int64_t{previewStart} + zero, previewLength)) return false;
      fields.push_back(previewField);
    }
    return true;
  }
  bool Reach(int64_t at, uint64_t size) {
    if (at < 0 || static_cast<uint64_t>(at) + size > blob.size()) return false;
    ranges.push_back({static_cast<size_t>(at), static_cast<size_t>(at + static_cast<int64_t>(size))});
    return true;
  }
};

// The note's bytes as carried: its own, then the reached ones after it.
std::vector<uint8_t> CarriedBytes(const std::vector<uint8_t>& blob, size_t own, const NoteWalk& w) {
  size_t end = own;
  for (const auto& [from, to] : w.ranges) end = std::max(end, to);
  std::vector<uint8_t> out(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<bool> reached(end - own, false);
  for (const auto& [from, to] : w.ranges)
    for (size_t i = std::max(from, own); i < to; ++i) reached[i - own] = true;
  for (size_t i = own; i < end; ++i)
    if (!reached[i - own]) out[i] = 0;
  return out;
}

}  // namespace

NotePlan PlanMakerNote(const Tag& note, bool nikonMake) {
  NotePlan plan;
  plan.from = note.at;
  plan.bytes = note.data;
  const std::vector<uint8_t>& n = note.data;
  std::vector<uint8_t> blob = n;
  blob.insert(blob.end(), note.after.begin(), note.after.end());
  const std::string_view bytes(reinterpret_cast<const char*>(n.data()), n.size());
  auto carryAsItIs = [&](size_t ifd, bool big, int64_t zero, bool subIfds) {
    NoteWalk w{blob, big, zero, {}, {}};
    plan.kind = NotePlan::kAsItIs;
    if (w.Ifd(ifd, 0, subIfds)) plan.bytes = CarriedBytes(blob, n.size(), w);
    return plan;
  };
  // Notes that count from themselves or from a TIFF header of their own.
  if (bytes.starts_with(std::string_view("Nikon\0\2", 7)) && n.size() >= 18)
    return carryAsItIs(10 + Load32(n.data() + 14, n[10] == 'M'), n[10] == 'M', 10, true);
  if (bytes.starts_with("FUJIFILM") && n.size() >= 12) return carryAsItIs(Load32(n.data() + 8, false), false, 0, false);
  if (bytes.starts_with(std::string_view("OLYMPUS\0", 8)) && n.size() >= 12) return carryAsItIs(12, n[8] == 'M', 0, false);
  if (bytes.starts_with(std::string_view("OM SYSTEM\0", 10)) && n.size() >= 16) return carryAsItIs(16, n[12] == 'M', 0, false);
  // An IFD at the note's start or after its maker's name, in the order of
  // the structure it came from (or the other): what it reaches counted from
  // the structure's header moves with the note; counted from the note
  // itself it reads anywhere. The first place that holds an IFD decides.
  const bool nikon = nikonMake || bytes.starts_with(std::string_view("Nikon\0", 6));
  for (bool big : {note.motorola, !note.motorola}) {
    for (size_t start : {0, 6, 8, 10, 12, 14, 18}) {
      NoteWalk fromHeader{blob, big, -int64_t{note.at}, {}, {}};
      if (fromHeader.Ifd(start, 0, nikon)) {
        plan.kind = fromHeader.fields.empty() ? NotePlan::kAsItIs : NotePlan::kRelocated;
        plan.bytes = CarriedBytes(blob, n.size(), fromHeader);
        plan.offsetFields = std::move(fromHeader.fields);
        plan.motorola = big;
        return plan;
      }
      // Counted from the note, its values lie within it.
      NoteWalk fromNote{n, big, 0, {}, {}};
      if (fromNote.Ifd(start, 0, nikon)) {
        plan.kind = NotePlan::kAsItIs;
        return plan;
      }
      // An IFD whose values lie where neither base finds them.
      if (LooksLikeIfd(blob, start, big, false)) return plan;
    }
  }
  // No IFD: a maker's own layout, with no offsets to move.
  plan.kind = NotePlan::kAsItIs;
  return plan;
}

std::vector<uint8_t> RelocatedNote(const NotePlan& plan, uint32_t at) {
  std::vector<uint8_t> out = plan.bytes;
  if (plan.kind != NotePlan::kRelocated) return out;
  for (size_t f : plan.offsetFields) {
    const uint32_t moved = Load32(out.data() + f, plan.motorola) - plan.from + at;
    for (int i = 0; i < 4; ++i)
      out[f + static_cast<size_t>(i)] = static_cast<uint8_t>(plan.motorola ? moved >> (24 - 8 * i) : moved >> (8 * i));
  }
  return out;
}

uint32_t MakerNoteOffset(std::string_view tiff) {
  if (tiff.size() < 8 || !tiff.starts_with(std::string_view("II*\0", 4))) return 0;
  const Reader r(tiff);
  auto entryOf = [&](uint32_t ifd, uint16_t tag) -> size_t {
    if (!r.Has(ifd, 2)) return 0;
    const size_t n = r.U16(ifd);
    if (n > kMaxEntries || !r.Has(uint64_t{ifd} + 2, n * 12)) return 0;
    for (size_t i = 0; i < n; ++i)
      if (r.U16(ifd + 2 + i * 12) == tag) return ifd + 2 + i * 12;
    return 0;
  };
  const size_t pointer = entryOf(r.U32(4), KEXIF_TAG_EXIF_IFD);
  if (!pointer) return 0;
  const size_t note = entryOf(r.U32(pointer + 8), KEXIF_TAG_MAKER_NOTE);
  if (!note || r.U32(note + 4) <= 4) return 0;
  return r.U32(note + 8);
}

bool AppendExifEntries(std::string& tiff, const std::vector<Tag>& extra) {
  if (extra.empty() || tiff.size() < 8 || !tiff.starts_with(std::string_view("II*\0", 4))) return false;
  const Reader r(tiff);
  const uint32_t ifd0 = r.U32(4);
  if (!r.Has(ifd0, 2)) return false;
  const size_t n0 = r.U16(ifd0);
  if (n0 > kMaxEntries || !r.Has(uint64_t{ifd0} + 2, n0 * 12 + 4)) return false;
  size_t pointerAt = 0;
  for (size_t i = 0; i < n0; ++i)
    if (r.U16(ifd0 + 2 + i * 12) == KEXIF_TAG_EXIF_IFD) pointerAt = ifd0 + 2 + i * 12 + 8;
  if (pointerAt == 0) return false;
  const uint32_t exif = r.U32(pointerAt);
  if (!r.Has(exif, 2)) return false;
  const size_t n = r.U16(exif);
  if (n > kMaxEntries || !r.Has(uint64_t{exif} + 2, n * 12 + 4)) return false;
  std::vector<std::string> rows;
  for (size_t i = 0; i < n; ++i) rows.push_back(tiff.substr(exif + 2 + i * 12, 12));
  const uint32_t next = r.U32(exif + 2 + n * 12);
  std::string out = tiff;
  for (const Tag& t : extra) {
    const auto same = [&t](const std::string& row) { return RowTag(row) == t.tag; };
    if (t.dir != Dir::kExif || std::any_of(rows.begin(), rows.end(), same)) continue;
    const std::string value = IntelValue(t);
    std::string row;
    Put16(row, t.tag);
    Put16(row, t.type);
    Put32(row, t.count);
    if (value.size() <= 4) {
      row.append(value);
      row.append(4 - value.size(), '\0');
    } else {
      if (out.size() % 2) out.push_back('\0');
      Put32(row, static_cast<uint32_t>(out.size()));
      out.append(value);
    }
    rows.push_back(row);
  }
  if (rows.size() == n || rows.size() > kMaxEntries) return false;
  // The Exif IFD again at the end with the new entries among its own; every
  // value its old entries point at stays where it was.
  std::stable_sort(rows.begin(), rows.end(), RowTagBefore);
  if (out.size() % 2) out.push_back('\0');
  const uint32_t newExif = static_cast<uint32_t>(out.size());
  Put16(out, static_cast<uint16_t>(rows.size()));
  for (const std::string& row : rows) out += row;
  Put32(out, next);
  Patch32(out, pointerAt, newExif);
  tiff = std::move(out);
  return true;
}

}  // namespace metadata::carry
