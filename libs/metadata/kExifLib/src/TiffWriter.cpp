/*
 * Lays a tag tree out as a TIFF structure and writes it front to back to a sink. Plan walks the
 * IFDs and gives each block a position, recorded in blocks_, ifdPos_ and valuePos_; Emit then
 * writes the header and the blocks, filling offsets from those maps. Plan must run first, and the
 * entries must not move in between, as the maps are keyed by their addresses. Blocks pinned by the
 * layout keep their positions, and everything else is placed around them.
 */
#include "TiffWriter.h"

#include <algorithm>
#include <unordered_map>

namespace kexif {

namespace {

constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kMaxStructure = 0xFFFFFFFFull;

// A pointer whose IFD was not read (stored again, or unreadable) would
// point nowhere once the structure is laid anew.
bool IsWritten(const Entry& e) { return !IsIfdPointerTag(e.tag) || e.sub; }

// Both the space planned for an IFD and the count written into it come from here, so the two
// agree.
size_t WrittenCount(const Ifd& ifd) {
  return static_cast<size_t>(std::count_if(ifd.entries.begin(), ifd.entries.end(), IsWritten));
}

class StructureWriter {
 public:
  StructureWriter(TiffTree& tree, const WriteLayout& layout) : tree_(tree), layout_(layout) {}

  // Gives every block its position.
  bool Plan(const TrailerFn& trailerFn) {
    for (auto& i : tree_.ifds) top_.push_back(i.get());
    // Sorts pointers only: the tree keeps its own order, and IFDs of equal index stay as they
    // were.
    std::stable_sort(top_.begin(), top_.end(), [](Ifd* a, Ifd* b) { return a->index < b->index; });
    for (Ifd* ifd : top_) {
      auto t = std::make_unique<IfdTrailer>();
      // Asked before PlanIfd, which counts the entries and notes their addresses; a change to them
      // after that would upset the plan.
      if (trailerFn && !trailerFn(*ifd, *t)) return false;
      PlanIfd(*ifd);
      const uint64_t at = Place(t->size);
      if (at + t->size > kMaxStructure) return false;
      // Called even for a size of 0. It runs before Emit reads the entries, so an inline offset
      // stored now still reaches the output.
      if (t->place) t->place(static_cast<uint32_t>(at));
      if (t->size) blocks_.push_back({Block::kTrailer, at, nullptr, nullptr, t.get()});
      trailers_.push_back(std::move(t));
    }
    for (const auto& p : layout_.pins)
      if (p.End() > kMaxStructure) return false;
    return cursor_ <= kMaxStructure;
  }

  bool Emit(const Sink& sink) {
    sink_ = &sink;
    std::vector<uint8_t> header;
    header.push_back(layout_.order == kMotorola ? 'M' : 'I');
    header.push_back(header[0]);
    Append16(header, 42, layout_.order);
    Append32(header, static_cast<uint32_t>(top_.empty() ? kHeaderSize : ifdPos_[top_[0]]), layout_.order);
    if (!Write(header)) return false;
    size_t pin = 0;
    const auto& pins = layout_.pins;
    for (const Block& b : blocks_) {
      // Relies on pins sorted by start: one that begins before the bytes already written makes
      // PadTo fail.
      for (; pin < pins.size() && pins[pin].start < b.pos; ++pin)
        if (!PadTo(pins[pin].start) || !Write(pins[pin].bytes)) return false;
      if (!PadTo(b.pos)) return false;
      bool ok = true;
      switch (b.kind) {
        case Block::kIfd: ok = Write(IfdBytes(*b.ifd)); break;
        case Block::kValue: ok = Write(ValueBytes(*b.entry)); break;
        case Block::kTrailer:
          ok = b.trailer->write && b.trailer->write(sink);
          // The trailer writes to the sink itself, past Write, so its size is added here; it must
          // write exactly that many bytes.
          pos_ += b.trailer->size;
          break;
      }
      if (!ok) return false;
    }
    for (; pin < pins.size(); ++pin)
      if (!PadTo(pins[pin].start) || !Write(pins[pin].bytes)) return false;
    return true;
  }

 private:
  struct Block {
    enum Kind { kIfd, kValue, kTrailer } kind;
    uint64_t pos;
    const Ifd* ifd;
    const Entry* entry;
    IfdTrailer* trailer;
  };

  // The next position from which `size` bytes clear every pinned block.
  uint64_t Place(uint64_t size) {
    if (size > 0)
      for (const auto& p : layout_.pins)
        if (cursor_ < p.End() && cursor_ + size > p.start) cursor_ = p.End();
    const uint64_t at = cursor_;
    cursor_ += size;
    return at;
  }

  void PlanIfd(const Ifd& ifd) {
    // A 2-byte count, 12 bytes an entry and the 4-byte next offset: 3 entries take 42 bytes.
    const uint64_t at = Place(2 + 12 * uint64_t{WrittenCount(ifd)} + 4);
    ifdPos_[&ifd] = at;
    blocks_.push_back({Block::kIfd, at, &ifd, nullptr, nullptr});
    for (const auto& e : ifd.entries) {
      if (!IsWritten(e) || e.sub || e.Inline()) continue;
      if (&e == layout_.pinnedValue) {
        // The entry will point at the pinned position, and no value block is queued for it.
        valuePos_[&e] = layout_.pinnedValueAt;
        continue;
      }
      const uint64_t v = Place(e.ByteSize());
      valuePos_[&e] = v;
      blocks_.push_back({Block::kValue, v, nullptr, &e, nullptr});
    }
    // The Exif IFD (with its Interoperability IFD right after its own
    // entries and data), then the GPS IFD and a maker's own.
    for (int tag : {int{KEXIF_TAG_EXIF_IFD}, int{KEXIF_TAG_INTEROP_IFD}, int{KEXIF_TAG_GPS_IFD}, int{kTagKodakIfd}})
      for (const auto& e : ifd.entries)
        if (e.tag == tag && e.sub) PlanIfd(*e.sub);
  }

  std::vector<uint8_t> IfdBytes(const Ifd& ifd) {
    const int order = layout_.order;
    std::vector<uint8_t> out;
    Append16(out, static_cast<uint16_t>(WrittenCount(ifd)), order);
    for (const auto& e : ifd.entries) {
      if (!IsWritten(e)) continue;
      Append16(out, e.tag, order);
      uint8_t field[4];
      if (e.sub) {
        // A pointer is written as one LONG, whatever type it was read with.
        Append16(out, KEXIF_TYPE_LONG, order);
        Append32(out, 1, order);
        Store32(field, static_cast<uint32_t>(ifdPos_[e.sub.get()]), order);
      } else {
        Append16(out, e.type, order);
        Append32(out, e.count, order);
        if (e.Inline()) {
          std::copy(e.value.begin(), e.value.end(), field);
          if (UnitSize(e.type) && !IsOpaqueTag(e.tag)) SwapFieldToOrder(field, e.ByteSize(), e.type, order);
        } else {
          Store32(field, static_cast<uint32_t>(valuePos_[&e]), order);
        }
      }
      out.insert(out.end(), field, field + 4);
    }
    uint32_t next = 0;
    auto it = std::find(top_.begin(), top_.end(), &ifd);
    // Only chain IFDs are in top_, so a sub-IFD, like the last of the chain, gets a next offset of
    // 0.
    if (it != top_.end() && it + 1 != top_.end()) next = static_cast<uint32_t>(ifdPos_[*(it + 1)]);
    Append32(out, next, order);
    return out;
  }

  std::vector<uint8_t> ValueBytes(const Entry& e) const {
    std::vector<uint8_t> bytes = e.data;
    // Cut or zero-filled to the size that PlanIfd reserved, so the blocks after it stay in place.
    bytes.resize(e.ByteSize(), 0);
    if (!IsOpaqueTag(e.tag)) SwapToOrder(bytes.data(), bytes.size(), e.type, layout_.order);
    return bytes;
  }

  bool Write(const std::vector<uint8_t>& bytes) {
    pos_ += bytes.size();
    return bytes.empty() || (*sink_)(bytes.data(), bytes.size());
  }
  bool PadTo(uint64_t to) {
    static const uint8_t kZeros[4096] = {};
    // Output cannot go back, so an overlap ends the write.
    if (to < pos_) return false;
    while (pos_ < to) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(to - pos_, sizeof kZeros));
      if (!(*sink_)(kZeros, n)) return false;
      pos_ += n;
    }
    return true;
  }

  TiffTree& tree_;
  const WriteLayout& layout_;
  std::vector<Ifd*> top_;
  std::vector<Block> blocks_;
  std::vector<std::unique_ptr<IfdTrailer>> trailers_;
  std::unordered_map<const Ifd*, uint64_t> ifdPos_;
  std::unordered_map<const Entry*, uint64_t> valuePos_;
  uint64_t cursor_ = kHeaderSize;
  // Starts at 0, unlike cursor_, because the header itself goes through Write.
  uint64_t pos_ = 0;
  const Sink* sink_ = nullptr;
};

}  // namespace

bool WriteTiffStructure(TiffTree& tree, const TrailerFn& trailer, const Sink& sink, const WriteLayout& layout) {
  StructureWriter w(tree, layout);
  // A failed Plan has sent nothing to the sink; a failed Emit may leave part of the structure
  // there.
  return w.Plan(trailer) && w.Emit(sink);
}

}  // namespace kexif
