#include "TiffWriter.h"

#include <algorithm>

#include "Bytes.h"

namespace kexif {

size_t SerializeIfd(const Ifd& ifd, uint32_t base, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  const size_t n = ifd.entries.size();
  Append16(out, static_cast<uint16_t>(n));
  for (const auto& e : ifd.entries) {
    Append16(out, e.tag);
    Append16(out, e.type);
    Append32(out, e.count);
    out.insert(out.end(), e.value.begin(), e.value.end());
  }
  const size_t nextSlot = out.size();
  Append32(out, 0);
  auto valueSlot = [&](size_t i) { return start + 2 + i * 12 + 8; };
  for (size_t i = 0; i < n; ++i) {
    const auto& e = ifd.entries[i];
    if (e.Inline()) continue;
    Put32(out.data() + valueSlot(i), static_cast<uint32_t>(base + out.size()));
    std::vector<uint8_t> bytes = e.data;
    bytes.resize(e.ByteSize(), 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // Sub-IFDs: the Exif IFD (with its Interoperability IFD right after its own
  // entries and data), then the GPS IFD.
  for (uint16_t tag : {kTagExifIfd, kTagInteropIfd, kTagGpsIfd}) {
    for (size_t i = 0; i < n; ++i) {
      const auto& e = ifd.entries[i];
      if (e.tag != tag || !e.sub) continue;
      Put32(out.data() + valueSlot(i), static_cast<uint32_t>(base + out.size()));
      SerializeIfd(*e.sub, base, out);
    }
  }
  return nextSlot;
}

bool WriteTiffStructure(TiffTree& tree, const TrailerFn& trailer, const Sink& sink) {
  std::vector<Ifd*> order;
  for (auto& i : tree.ifds) order.push_back(i.get());
  std::stable_sort(order.begin(), order.end(), [](Ifd* a, Ifd* b) { return a->index < b->index; });

  const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
  if (!sink(header, 8)) return false;
  uint64_t pos = 8;
  for (size_t k = 0; k < order.size(); ++k) {
    Ifd& ifd = *order[k];
    IfdTrailer t;
    if (trailer && !trailer(ifd, t)) return false;
    std::vector<uint8_t> bytes;
    SerializeIfd(ifd, static_cast<uint32_t>(pos), bytes);
    const uint64_t after = pos + bytes.size();
    if (after + t.size > 0xFFFFFFFFull) return false;
    if (t.place) t.place(static_cast<uint32_t>(after));
    bytes.clear();
    size_t nextSlot = SerializeIfd(ifd, static_cast<uint32_t>(pos), bytes);
    const uint64_t next = after + t.size;
    if (k + 1 < order.size()) Put32(bytes.data() + nextSlot, static_cast<uint32_t>(next));
    if (!sink(bytes.data(), bytes.size())) return false;
    if (t.size && (!t.write || !t.write(sink))) return false;
    pos = next;
  }
  return true;
}

}  // namespace kexif
