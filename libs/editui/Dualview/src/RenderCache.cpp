/*
 * Divides one pixel block into tiles and renders those that are both dirty and touched by an area.
 * The constructor builds the grid, SetDirtyAll marks the cells, and RenderDirtyCells collects them
 * from the image and an optional mask, then calls the effect once per collected cell. The flags
 * live in the cells, so repeating a render finds no work until they are set again.
 */
#include "Dualview/RenderCache.h"

#include <algorithm>

RenderCache::RenderCache(unsigned width, unsigned height, unsigned bytesPerPixel,
                         unsigned tileWidth, unsigned tileHeight)
    : m_width(width),
      m_height(height),
      m_bpp(bytesPerPixel),
      m_tileW(std::max(1u, tileWidth)),
      m_tileH(std::max(1u, tileHeight)),
      m_block(static_cast<size_t>(width) * height * bytesPerPixel) {
  const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
  for (unsigned y0 = 0; y0 < height; y0 += m_tileH) {
    std::vector<Cell> row;
    for (unsigned x0 = 0; x0 < width; x0 += m_tileW) {
      const RECT r{static_cast<LONG>(x0), static_cast<LONG>(y0),
                   static_cast<LONG>(std::min(x0 + m_tileW, width)),
                   static_cast<LONG>(std::min(y0 + m_tileH, height))};
      // Cells point into m_block. At 600 pixels of 3 bytes, the cell at x 512, y 256 starts at 256
      // * 1800 + 1536 = 462336.
      row.push_back(Cell{m_block.data() + y0 * stride + static_cast<size_t>(x0) * bytesPerPixel, r, 0});
    }
    m_grid.push_back(std::move(row));
  }
}

void RenderCache::SetDirtyAll(BYTE flag) {
  for (auto& row : m_grid)
    for (Cell& c : row) c.dirty = flag;
}

BYTE* RenderCache::Collect(std::vector<Cell*>& list, const RECT& rect) {
  if (m_grid.empty()) return Block();
  const LONG lastRow = static_cast<LONG>(m_grid.size()) - 1;
  const LONG lastCol = static_cast<LONG>(m_grid.front().size()) - 1;
  // Both ends are inclusive: with 256-pixel tiles a bottom of 256 also takes in row 1.
  const LONG r0 = std::clamp<LONG>(rect.top / static_cast<LONG>(m_tileH), 0, lastRow);
  const LONG r1 = std::clamp<LONG>(rect.bottom / static_cast<LONG>(m_tileH), 0, lastRow);
  const LONG c0 = std::clamp<LONG>(rect.left / static_cast<LONG>(m_tileW), 0, lastCol);
  const LONG c1 = std::clamp<LONG>(rect.right / static_cast<LONG>(m_tileW), 0, lastCol);
  for (LONG r = r0; r <= r1; ++r)
    for (LONG c = c0; c <= c1; ++c) {
      Cell& cell = m_grid[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (cell.dirty) list.push_back(&cell);
    }
  return Block();
}

bool RenderDirtyCells(RenderCache& image, RenderCache* mask, const RECT& rect,
                      const RenderCellFn& effect) {
  std::vector<RenderCache::Cell*> work;
  BYTE* imageBlock = image.Collect(work, rect);
  BYTE* maskBlock = mask ? mask->Collect(work, rect) : nullptr;
  bool ok = true;
  for (RenderCache::Cell* cell : work) {
    if (!effect(cell->rect, imageBlock, maskBlock)) ok = false;
    // Cleared after a failure too, so the cell is not tried again until it is marked again.
    cell->dirty = 0;
  }
  return ok;
}
