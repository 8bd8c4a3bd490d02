#pragma once
// Correction grid lines for previews: chains of source pixels that come out
// as straight lines after the correction. A vertical line follows the pixels
// whose target column (in the final column map) stays closest to the column
// of its start; a horizontal line does the same with the row map.

#include <cstdint>
#include <vector>

// One point of a traced line, in source pixel coordinates.
struct GRIDPOINT {
  int32_t x;  // column
  int32_t y;  // row
};

// A list of points. A list owns the points it holds: Pop hands a point over
// to the caller, and points still held are freed with the list.
class CPointList {
 public:
  virtual ~CPointList() = default;
  // 0, or 1 when no node can be allocated (the point is then freed).
  virtual int Append(GRIDPOINT* item) = 0;
  // The front point, or null when empty.
  virtual GRIDPOINT* Peek() = 0;
  // Removes the front point and hands it over; null when empty.
  virtual GRIDPOINT* Pop() = 0;
};

// First in, first out.
class CPointQueue : public CPointList {
 public:
  CPointQueue() = default;
  ~CPointQueue() override;
  CPointQueue(const CPointQueue&) = delete;
  CPointQueue& operator=(const CPointQueue&) = delete;

  int Append(GRIDPOINT* item) override;
  GRIDPOINT* Peek() override;
  GRIDPOINT* Pop() override;
  int Count() const { return m_count; }

 private:
  struct Node {
    Node* next;
    GRIDPOINT* item;
  };
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
};

// One bit per pixel marking the pixels a trace has visited. Rows take
// ceil(width / 8) bytes rounded up to an even count; bit 7 of a byte is its
// lowest column.
class CBitGrid {
 public:
  // 0, or 1 when out of memory. Frees any old bits; the new ones are clear.
  int Create(int32_t width, int32_t height);
  // 2 when outside the grid, else 0.
  int Set(int32_t row, int32_t column);
  // The bit; -1 (which counts as set) outside the grid.
  int Test(int32_t row, int32_t column) const;

 private:
  std::vector<uint8_t> m_bits;
  int32_t m_width = 0, m_height = 0, m_rowBytes = 0;
};

// Traces nH horizontal lines into horz[0 .. nH - 1] and nV vertical lines
// into vert[0 .. nV - 1] on a w x h image with the final maps mx and my
// (row-major). A count of 1 traces one line through the centre; a null array
// or a count below 1 traces none of that direction.
void TraceGridLines(int32_t w, int32_t h, const double* mx, const double* my, int32_t nH,
                    int32_t nV, CPointQueue* horz, CPointQueue* vert);

// One line from the pixel (startRow, startColumn) into `list`, top to bottom
// (vertical) or left to right (horizontal). A line that cannot get its
// visited grid stays empty.
void TraceVerticalGridLine(int32_t w, int32_t h, const double* mx, int32_t startColumn,
                           int32_t startRow, CPointList& list);
void TraceHorizontalGridLine(int32_t w, int32_t h, const double* my, int32_t startColumn,
                             int32_t startRow, CPointList& list);
