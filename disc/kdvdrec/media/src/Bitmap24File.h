#pragma once
// Reading of the 24-bit BMP files the engine takes as menu backgrounds and
// button masks: the file header checks and the rows, bottom row first.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/Com.h"

namespace kdvdrec {

class Bitmap24File {
 public:
  // 0x8004138B when the file cannot be opened; 0x8004139C without the "BM"
  // signature or the 40-byte info header; 0x8004139D for another depth or
  // plane count. On success the file stands on the first (bottom) row.
  HRESULT Open(const char* path);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Reads the next row of width * 3 bytes (plus its padding); 0x8004138D
  // when the file ends first.
  HRESULT ReadRow(std::uint8_t* row);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> m_file;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace kdvdrec
