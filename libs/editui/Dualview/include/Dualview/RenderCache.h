#pragma once
// The result of an effect kept as one full-size pixel block cut into a grid
// of tiles, each with a dirty flag: a change of options marks every tile
// dirty, and only the dirty tiles that meet the area shown are rendered.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

class RenderCache {
 public:
  struct Cell {
    BYTE* pixels;  // the tile's first pixel in the block
    RECT rect;     // x0, y0, x1, y1 in image pixels
    BYTE dirty;
  };

  // Throws std::bad_alloc when the block cannot be had.
  RenderCache(unsigned width, unsigned height, unsigned bytesPerPixel, unsigned tileWidth,
              unsigned tileHeight);
  RenderCache(const RenderCache&) = delete;
  RenderCache& operator=(const RenderCache&) = delete;

  void SetDirtyAll(BYTE flag);
  // Appends the dirty cells of the grid range covering `rect`, row by row,
  // and answers the block.
  BYTE* Collect(std::vector<Cell*>& list, const RECT& rect);

  BYTE* Block() { return m_block.data(); }
  unsigned Width() const { return m_width; }
  unsigned Height() const { return m_height; }
  unsigned BytesPerPixel() const { return m_bpp; }
  size_t Rows() const { return m_grid.size(); }
  size_t Columns() const { return m_grid.empty() ? 0 : m_grid.front().size(); }
  Cell& At(size_t row, size_t column) { return m_grid[row][column]; }

 private:
  unsigned m_width;
  unsigned m_height;
  unsigned m_bpp;
  unsigned m_tileW;
  unsigned m_tileH;
  std::vector<BYTE> m_block;
  std::vector<std::vector<Cell>> m_grid;
};

#include <functional>

// Renders the dirty cells of `image` (and of `mask`, when given) that meet
// `rect`: one call of `effect` a cell with the cell's rectangle and both
// blocks, after which the cell is clean. False when any call failed (the
// cells handled before stay clean).
using RenderCellFn = std::function<bool(const RECT& cell, BYTE* imageBlock, BYTE* maskBlock)>;
bool RenderDirtyCells(RenderCache& image, RenderCache* mask, const RECT& rect,
                      const RenderCellFn& effect);
