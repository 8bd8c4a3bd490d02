#pragma once
// The pixel work under the trim dialog's skins, without a window: merging a
// row of 24-bit pixels over another (weighted, through an 8-bit mask, with
// white as the key colour of weighted merges), the cells of a tiled
// rectangle, and the process-wide cache of skin bitmaps by resource id.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace klcutcf {

// Source weight w out of d.
struct MergeWeights {
  int w = 1;
  int d = 1;
};

// Merges n pixels (3 bytes each, any order) of src over dst. With weights a
// pure white source pixel is skipped; without weights and mask the source
// is copied. A mask byte m gives the source m/255 of the result.
void MergeRow(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n, const MergeWeights* weights);

struct TileRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TileRect&) const = default;
};

// The tiles of a tileW x tileH cell over the rectangle, from its top-left
// corner, the last column and row cut to it. None for an empty rectangle
// or tile.
std::vector<TileRect> TileCells(const TileRect& area, int tileW, int tileH);

// One copy of a face piece: the source block and where it lands (the
// source block is cut to the landing place's size).
struct SliceBlit {
  TileRect src;
  TileRect dst;
  bool operator==(const SliceBlit&) const = default;
};

// A cellW x cellH face cut into 3 x 3 pieces (a third of each side, rounded
// down) stretched to a w x h button: the centre piece tiled over the whole
// button, then the edge pieces tiled along the sides between the corners,
// the four corners last. The source blocks are relative to the cell.
std::vector<SliceBlit> NineSliceBlits(int cellW, int cellH, int w, int h);

// Skin bitmaps by resource id, loaded once on first request. The id alone
// is the key; the cache holds 256 ids, after which new ids get nothing
// (ids already held are still served). A failed load is not remembered.
template <typename Bitmap>
class CSkinCache {
 public:
  static constexpr int kSlots = 256;
  using Loader = std::function<Bitmap(unsigned id)>;

  // `ok` tells whether a loaded bitmap is usable.
  CSkinCache(Loader loader, std::function<bool(const Bitmap&)> ok) : m_loader(std::move(loader)), m_ok(std::move(ok)) {}

  // The bitmap of `id`, or a default (unusable) one.
  Bitmap Get(unsigned id) {
    for (const auto& slot : m_slots)
      if (slot.first == id) return slot.second;
    if (static_cast<int>(m_slots.size()) >= kSlots) return Bitmap();
    Bitmap loaded = m_loader(id);
    if (!m_ok(loaded)) return Bitmap();
    m_slots.emplace_back(id, loaded);
    return loaded;
  }
  int Count() const { return static_cast<int>(m_slots.size()); }
  void Free() { m_slots.clear(); }

 private:
  Loader m_loader;
  std::function<bool(const Bitmap&)> m_ok;
  std::vector<std::pair<unsigned, Bitmap>> m_slots;
};

}  // namespace klcutcf
