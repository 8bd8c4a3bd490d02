#include "TiffTree.h"

#include <algorithm>
#include <array>

namespace kexif {

bool Entry::IsInlineValue() const {
  return UnitSize(type) == 0 || IsInline(type, count);
}

size_t Entry::ByteSize() const {
  if (UnitSize(type) == 0) return 4;
  return static_cast<size_t>(count) * UnitSize(type);
}

uint32_t Entry::UIntAt(size_t i) const {
  uint32_t unit = UnitSize(type);
  if ((unit != 2 && unit != 4) || i >= count) return 0;
  const uint8_t* p = Bytes() + i * unit;
  return unit == 2 ? platform::LoadLE16(p) : platform::LoadLE32(p);
}

void Entry::SetValue(uint16_t newType, uint32_t newCount, const void* bytes) {
  type = newType;
  count = newCount;
  value.fill(0);
  data.clear();
  sourceOffset = -1;
  size_t n = ByteSize();
  if (Inline()) {
    if (bytes && n) std::memcpy(value.data(), bytes, std::min<size_t>(n, 4));
  } else {
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (b) data.assign(b, b + n);
    else data.assign(n, 0);
  }
}

Entry* Ifd::Find(uint16_t tag) {
  for (auto& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

Entry& Ifd::Add(Entry e) {
  size_t pos = 0;
  while (pos < entries.size() && entries[pos].tag < e.tag) ++pos;
  return *entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
}

Ifd* TiffTree::IfdByIndex(int index) {
  for (auto& i : ifds)
    if (i->index == index) return i.get();
  return nullptr;
}

size_t TiffTree::PositionOf(const Ifd* ifd) const {
  for (size_t i = 0; i < ifds.size(); ++i)
    if (ifds[i].get() == ifd) return i;
  return ifds.size();
}

static void WalkIfd(Ifd& ifd, Ifd* parent, size_t parentIdx, std::vector<EntryPos>& out) {
  for (size_t i = 0; i < ifd.entries.size(); ++i) {
    out.push_back({&ifd, i, parent, parentIdx});
    if (ifd.entries[i].sub && !IsPrivateIfdTag(ifd.entries[i].tag)) WalkIfd(*ifd.entries[i].sub, &ifd, i, out);
  }
}

std::vector<EntryPos> WalkEntries(TiffTree& tree) {
  std::vector<EntryPos> out;
  for (auto& ifd : tree.ifds) WalkIfd(*ifd, nullptr, 0, out);
  return out;
}

namespace {

// Visits the entries in WalkEntries' order, from the IFD at position `from`
// of the tree on, until `f` answers true (then true), building no list.
template <class F>
bool VisitIfd(Ifd& ifd, Ifd* parent, size_t parentIdx, F& f) {
  for (size_t i = 0; i < ifd.entries.size(); ++i) {
    if (f(EntryPos{&ifd, i, parent, parentIdx})) return true;
    if (ifd.entries[i].sub && !IsPrivateIfdTag(ifd.entries[i].tag) && VisitIfd(*ifd.entries[i].sub, &ifd, i, f))
      return true;
  }
  return false;
}

template <class F>
bool Visit(TiffTree& tree, size_t from, F&& f) {
  for (size_t k = from; k < tree.ifds.size(); ++k)
    if (VisitIfd(*tree.ifds[k], nullptr, 0, f)) return true;
  return false;
}

bool IsExifPointer(const EntryPos& p) { return p.entry().tag == KEXIF_TAG_EXIF_IFD && p.entry().sub; }

// The first entry of a tag in WalkEntries' order, from an IFD of the tree
// on. Every lookup of a tag goes this way, so it compares tag numbers in a
// plain loop rather than through a visitor. The Interoperability IFD's tags
// 1 and 2 are not the GPS tags of the same numbers: a GPS tag is only ever
// found outside that IFD. From the Exif pointer on, only what follows the
// first Exif IFD pointer that has its IFD counts.
class TagFinder {
 public:
  TagFinder(uint16_t tag, bool fromExifPointer) : tag_(tag), gps_(IsGpsTag(tag)), past_(!fromExifPointer) {}

  bool Find(TiffTree& tree, size_t from, EntryPos& out) {
    for (size_t k = from; k < tree.ifds.size(); ++k)
      if (In(*tree.ifds[k], nullptr, 0, out)) return true;
    return false;
  }

 private:
  bool In(Ifd& ifd, Ifd* parent, size_t parentIdx, EntryPos& out) {
    const bool mayMatch = !(gps_ && parent && parent->entries[parentIdx].tag == KEXIF_TAG_INTEROP_IFD);
    for (size_t i = 0; i < ifd.entries.size(); ++i) {
      const Entry& e = ifd.entries[i];
      if (!past_) {
        past_ = e.tag == KEXIF_TAG_EXIF_IFD && e.sub;
      } else if (e.tag == tag_ && mayMatch) {
        out = {&ifd, i, parent, parentIdx};
        return true;
      }
      if (e.sub && !IsPrivateIfdTag(e.tag) && In(*e.sub, &ifd, i, out)) return true;
    }
    return false;
  }

  const uint16_t tag_;
  const bool gps_;
  bool past_;
};

}  // namespace

bool FindFromIfd(TiffTree& tree, int ifd, uint16_t tag, EntryPos& out) {
  Ifd* start = tree.IfdByIndex(ifd);
  return start && TagFinder(tag, false).Find(tree, tree.PositionOf(start), out);
}

bool FindExifPointer(TiffTree& tree, EntryPos& out) {
  return Visit(tree, 0, [&](const EntryPos& p) { return IsExifPointer(p) && (out = p, true); });
}

bool FindFromExifPointer(TiffTree& tree, uint16_t tag, EntryPos& out) {
  return TagFinder(tag, true).Find(tree, 0, out);
}

bool FindAnywhere(TiffTree& tree, uint16_t tag, EntryPos& out) { return TagFinder(tag, false).Find(tree, 0, out); }

namespace {

constexpr unsigned kReadExif = 1, kReadGps = 2, kReadInterop = 4, kReadKodak = 8;
constexpr int kMaxEntries = 100;
constexpr size_t kMaxIfds = 256;

class Parser {
 public:
  Parser(const ByteSource& src, TiffTree& tree, ParseResult& result) : src_(src), tree_(tree), result_(result) {}

  // Reads one IFD at `offset` into `ifd`; sub-IFDs (depth > 0) may be empty.
  bool ReadIfd(uint32_t offset, Ifd& ifd, int depth) {
    uint8_t b2[2];
    if (!src_.ReadAt(offset, b2, 2)) return false;
    const int count = Load16(b2, order());
    if (count > kMaxEntries || (count < 1 && depth == 0)) return false;
    // The entries and the next-IFD offset, which may be missing at the very
    // end of the data (then 0).
    std::array<uint8_t, kMaxEntries * 12 + 4> raw;
    const size_t entryBytes = static_cast<size_t>(count) * 12;
    if (!src_.ReadAt(uint64_t{offset} + 2, raw.data(), entryBytes + 4)) {
      if (!src_.ReadAt(uint64_t{offset} + 2, raw.data(), entryBytes)) return false;
      std::fill_n(raw.data() + entryBytes, 4, uint8_t{0});
    }
    Use(offset, 2 + entryBytes + 4);
    ifd.entries.reserve(ifd.entries.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = raw.data() + i * 12;
      Entry e;
      e.tag = Load16(p, order());
      e.type = Load16(p + 2, order());
      e.count = Load32(p + 4, order());
      std::copy(p + 8, p + 12, e.value.begin());
      const bool opaque = IsOpaqueTag(e.tag);
      const size_t usedBefore = tree_.used.size();
      // An entry of a type without a unit size (0, or above 12) keeps its
      // raw field. One whose value lies outside the data, or a pointer whose
      // IFD cannot be read, is left out: the other entries still count.
      if (UnitSize(e.type) != 0) {
        uint64_t size = uint64_t{e.count} * UnitSize(e.type);
        if (IsInline(e.type, e.count)) {
          if (!opaque) SwapFieldToOrder(e.value.data(), static_cast<size_t>(size), e.type, order());
        } else {
          uint32_t at = Load32(p + 8, order());
          if (!src_.Has(at, size) || !src_.ReadVec(at, static_cast<size_t>(size), e.data)) continue;
          if (!opaque) SwapToOrder(e.data.data(), e.data.size(), e.type, order());
          e.sourceOffset = at;
          Use(at, size);
        }
      }
      if (!FollowPointer(e, Load32(p + 8, order()), depth)) {
        tree_.used.resize(usedBefore);
        continue;
      }
      if (e.tag == KEXIF_TAG_EXIF_IFD) result_.exifPresent = true;
      if (e.tag == KEXIF_TAG_JPEG_IF_OFFSET) result_.thumbPresent = true;
      ifd.entries.push_back(std::move(e));
    }
    // A chain IFD none of whose entries could be read is no IFD.
    if (depth == 0 && ifd.entries.empty()) return false;
    ifd.nextOffset = Load32(raw.data() + count * 12, order());
    return true;
  }

  bool ReadChain() {
    uint8_t head[8];
    if (!src_.ReadAt(0, head, 8)) return false;
    if (head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return false;
    tree_.order = head[0] == 'I' ? kIntel : kMotorola;
    tree_.ifds.clear();
    tree_.used.clear();
    tree_.used.reserve(64);  // a camera's structure: its IFDs and values held apart
    tree_.sourceSize = src_.Size();
    Use(0, 8);
    uint32_t offset = Load32(head + 4, order());
    chain_.clear();
    while (offset != 0) {
      // A chain that comes back to an IFD already read ends there.
      if (std::find(chain_.begin(), chain_.end(), offset) != chain_.end() || tree_.ifds.size() >= kMaxIfds) break;
      chain_.push_back(offset);
      auto ifd = std::make_unique<Ifd>();
      ifd->index = static_cast<int>(tree_.ifds.size());
      // Without IFD0 there is nothing to read; an IFD after it that cannot
      // be read ends the chain, and what was read before stays.
      const size_t usedBefore = tree_.used.size();
      if (!ReadIfd(offset, *ifd, 0)) {
        if (tree_.ifds.empty()) return false;
        tree_.used.resize(usedBefore);
        break;
      }
      offset = ifd->nextOffset;
      tree_.ifds.push_back(std::move(ifd));
    }
    for (auto& ifd : tree_.ifds) {
      UseImageData(*ifd, KEXIF_TAG_JPEG_IF_OFFSET, KEXIF_TAG_JPEG_IF_LENGTH);
      UseImageData(*ifd, KEXIF_TAG_STRIP_OFFSETS, KEXIF_TAG_STRIP_BYTE_COUNTS);
      UseImageData(*ifd, KEXIF_TAG_TILE_OFFSETS, KEXIF_TAG_TILE_BYTE_COUNTS);
    }
    return true;
  }

 private:
  int order() const { return tree_.order; }

  void Use(uint64_t start, uint64_t size) {
    if (size) tree_.used.push_back({start, start + size});
  }
  void UseImageData(Ifd& ifd, uint16_t offTag, uint16_t lenTag) {
    Entry* off = ifd.Find(offTag);
    Entry* len = ifd.Find(lenTag);
    if (!off || !len) return;
    for (size_t i = 0; i < std::min(off->count, len->count); ++i) Use(off->UIntAt(i), len->UIntAt(i));
  }

  // The first Exif, GPS and Interoperability pointer met leads to its IFD;
  // one met again stays a plain entry. False when the entry is to be left
  // out: a pointer of the proper type whose IFD cannot be read, as its
  // offset would lead nowhere once the structure is written anew, and one
  // that leads back to an IFD of the chain (IFD0, say), which holds nothing
  // of its own and would be written as a copy of that IFD.
  bool FollowPointer(Entry& e, uint32_t offset, int depth) {
    const unsigned flag = e.tag == KEXIF_TAG_EXIF_IFD    ? kReadExif
                          : e.tag == KEXIF_TAG_GPS_IFD    ? kReadGps
                          : e.tag == KEXIF_TAG_INTEROP_IFD ? kReadInterop
                          : e.tag == kTagKodakIfd && depth == 0 && e.count == 1 ? kReadKodak
                                                           : 0;
    if (!flag || (subRead_ & flag) || e.count < 1 || depth >= 2) return true;
    if (std::find(chain_.begin(), chain_.end(), offset) != chain_.end()) return false;
    subRead_ |= flag;
    auto sub = std::make_unique<Ifd>();
    const size_t usedBefore = tree_.used.size();
    if (!ReadIfd(offset, *sub, depth + 1)) {
      // A pointer of the proper type must lead somewhere; one stored as text
      // or the like that does not is kept as what it claims to be.
      tree_.used.resize(usedBefore);
      if (IsPrivateIfdTag(e.tag)) return true;
      const bool properType = UnitSize(e.type) == 4 || e.type == KEXIF_TYPE_IFD;
      return !properType;
    }
    sub->nextOffset = 0;  // a sub-IFD's next IFD is not followed
    e.sub = std::move(sub);
    return true;
  }

  const ByteSource& src_;
  TiffTree& tree_;
  ParseResult& result_;
  unsigned subRead_ = 0;
  std::vector<uint32_t> chain_;  // where each IFD of the chain was read (mostly two)
};

}  // namespace

bool ParseTiff(const ByteSource& src, TiffTree& tree, ParseResult& result) {
  return Parser(src, tree, result).ReadChain();
}

}  // namespace kexif
