#include "TiffTree.h"

#include <algorithm>
#include <set>

#include "Bytes.h"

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
  return unit == 2 ? Host16(p) : Host32(p);
}

void Entry::SetValue(uint16_t newType, uint32_t newCount, const void* bytes) {
  type = newType;
  count = newCount;
  value.fill(0);
  data.clear();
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
    if (ifd.entries[i].sub) WalkIfd(*ifd.entries[i].sub, &ifd, i, out);
  }
}

std::vector<EntryPos> WalkEntries(TiffTree& tree) {
  std::vector<EntryPos> out;
  for (auto& ifd : tree.ifds) WalkIfd(*ifd, nullptr, 0, out);
  return out;
}

static bool FindIn(const std::vector<EntryPos>& all, size_t from, uint16_t tag, EntryPos& out) {
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].entry().tag == tag) {
      out = all[i];
      return true;
    }
  return false;
}

bool FindFromIfd(TiffTree& tree, int ifd, uint16_t tag, EntryPos& out) {
  Ifd* start = tree.IfdByIndex(ifd);
  if (!start) return false;
  auto all = WalkEntries(tree);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].ifd == start || (all[i].parentIfd == nullptr && tree.PositionOf(all[i].ifd) > tree.PositionOf(start)))
      return FindIn(all, i, tag, out);
  return false;
}

bool FindExifPointer(TiffTree& tree, EntryPos& out) {
  for (const auto& p : WalkEntries(tree))
    if (p.entry().tag == kTagExifIfd && p.entry().sub) {
      out = p;
      return true;
    }
  return false;
}

bool FindFromExifPointer(TiffTree& tree, uint16_t tag, EntryPos& out) {
  auto all = WalkEntries(tree);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].entry().tag == kTagExifIfd && all[i].entry().sub) return FindIn(all, i + 1, tag, out);
  return false;
}

bool FindAnywhere(TiffTree& tree, uint16_t tag, EntryPos& out) {
  return FindIn(WalkEntries(tree), 0, tag, out);
}

namespace {
constexpr unsigned kReadExif = 1, kReadGps = 2, kReadInterop = 4;
constexpr int kMaxEntries = 100;
constexpr size_t kMaxIfds = 256;
}  // namespace

bool ParseIfd(const ByteSource& src, int order, uint32_t offset, Ifd& ifd, ParseResult& result,
              int depth, unsigned& subRead) {
  uint8_t b2[2];
  if (!src.ReadAt(offset, b2, 2)) return false;
  int count = Get16(b2, order);
  if (count < 1 || count > kMaxEntries) return false;
  std::vector<uint8_t> raw;
  if (!src.ReadVec(uint64_t{offset} + 2, static_cast<size_t>(count) * 12 + 4, raw)) {
    // The next-IFD offset may be missing at the very end of the data.
    if (!src.ReadVec(uint64_t{offset} + 2, static_cast<size_t>(count) * 12, raw)) return false;
    raw.resize(raw.size() + 4, 0);
  }
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = raw.data() + i * 12;
    Entry e;
    e.tag = Get16(p, order);
    e.type = Get16(p + 2, order);
    e.count = Get32(p + 4, order);
    if (e.type == 0) return false;
    std::copy(p + 8, p + 12, e.value.begin());
    if (UnitSize(e.type) != 0) {
      uint64_t size = uint64_t{e.count} * UnitSize(e.type);
      if (IsInline(e.type, e.count)) {
        ToHostOrder(e.value.data(), static_cast<size_t>(size), e.type, order);
      } else {
        uint32_t at = Get32(p + 8, order);
        if (!src.Has(at, size)) return false;
        if (!src.ReadVec(at, static_cast<size_t>(size), e.data)) return false;
        ToHostOrder(e.data.data(), e.data.size(), e.type, order);
      }
    }
    unsigned flag = e.tag == kTagExifIfd ? kReadExif
                    : e.tag == kTagGpsIfd ? kReadGps
                    : e.tag == kTagInteropIfd ? kReadInterop
                                              : 0;
    if (flag && !(subRead & flag) && e.count >= 1 && depth < 2 &&
        (UnitSize(e.type) == 4 || e.type == 13)) {
      subRead |= flag;
      auto sub = std::make_unique<Ifd>();
      if (!ParseIfd(src, order, Get32(p + 8, order), *sub, result, depth + 1, subRead)) return false;
      sub->nextOffset = 0;  // a sub-IFD's next IFD is not followed
      e.sub = std::move(sub);
    }
    if (e.tag == kTagExifIfd) result.exifPresent = true;
    if (e.tag == kTagThumbOffset) result.thumbPresent = true;
    ifd.entries.push_back(std::move(e));
  }
  ifd.nextOffset = Get32(raw.data() + count * 12, order);
  return true;
}

bool ParseTiff(const ByteSource& src, TiffTree& tree, ParseResult& result) {
  uint8_t head[8];
  if (!src.ReadAt(0, head, 8)) return false;
  if (head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return false;
  tree.order = head[0] == 'I' ? kIntel : kMotorola;
  tree.ifds.clear();
  uint32_t offset = Get32(head + 4, tree.order);
  std::set<uint32_t> seen;
  unsigned subRead = 0;
  while (offset != 0) {
    // A chain that comes back to an IFD already read ends there.
    if (!seen.insert(offset).second || tree.ifds.size() >= kMaxIfds) break;
    auto ifd = std::make_unique<Ifd>();
    ifd->index = static_cast<int>(tree.ifds.size());
    if (!ParseIfd(src, tree.order, offset, *ifd, result, 0, subRead)) return false;
    offset = ifd->nextOffset;
    tree.ifds.push_back(std::move(ifd));
  }
  return true;
}

}  // namespace kexif
