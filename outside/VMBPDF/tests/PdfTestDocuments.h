#pragma once
// Tiny real documents for tests, written by hand: PDF files with pages of
// given sizes, PostScript and EPS, and the size of a JPEG file.

#include <string>
#include <utility>
#include <vector>

namespace vmbpdftest {

// A PDF whose pages have the given sizes in points, each filled with a colour.
std::string MakePdf(const std::vector<std::pair<int, int>>& pageSizes);
// PostScript with two pages of 144 x 72 and 72 x 144 points.
std::string MakePostScript();
// An EPS with the bounding box 0 0 150 75.
std::string MakeEps();

// Width and height from a JPEG file's frame header; {0, 0} when it has none.
std::pair<int, int> JpegSize(const std::string& path);

}  // namespace vmbpdftest
