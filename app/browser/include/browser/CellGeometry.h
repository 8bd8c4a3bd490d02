#pragma once
// The size of a thumbnail cell and how a picture fits it. The list sets the
// cell, the loader and the maker make thumbnails for it, the cache and the
// model check what they hold against it: all of them take the size as one
// ThumbSize and share these two rules, so none of them needs another's header
// for them.

#include <cstdint>
#include <span>

// A width and height in pixels: a thumbnail cell, or a thumbnail made for one.
struct ThumbSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ThumbSize&, const ThumbSize&) = default;
};

// 1 when a thumbnail DIB (BITMAPINFOHEADER first) is as wide as the cell or
// as high; 0 otherwise and for a DIB too short to hold its header.
int IsSizeMatch(ThumbSize cell, std::span<const uint8_t> dib);
int IsSizeMatch(int cellWidth, int cellHeight, std::span<const uint8_t> dib);
// The largest size of the picture's proportions that fits the cell: the
// scale is the larger of the two ratios, each side at least 1. A picture or
// cell without area keeps the picture's size (each side at least 1).
ThumbSize FitToCell(ThumbSize picture, ThumbSize cell);
