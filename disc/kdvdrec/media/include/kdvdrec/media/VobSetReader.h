#pragma once
// Reads the VOB files of one title set as one stream: file i of the set is
// the name prefix followed by the digit '1' + i and ".VOB" (VTS_01_1.VOB,
// VTS_01_2.VOB, ...), each of the size the disc's tables give.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/ByteStream.h"

namespace kdvdrec {

class CVobSetReader {
 public:
  HRESULT Open(const std::string& prefix, const std::vector<std::uint64_t>& sizes);
  void Close();
  // Moves to a position of the set; 0x8004139A at or beyond its total size.
  HRESULT Seek(std::uint64_t position);
  // Reads on through the files; fewer bytes at the end of the set.
  HRESULT Read(std::uint8_t* buffer, std::size_t bytes, std::size_t* read);
  std::uint64_t Size() const { return m_total; }

 private:
  HRESULT OpenFile(std::size_t index, std::uint64_t offset);
  std::string m_prefix;
  std::vector<std::uint64_t> m_sizes;
  std::uint64_t m_total = 0;
  std::size_t m_file = 0;
  std::uint64_t m_inFile = 0;
  ByteStreamPtr m_stream;
};

}  // namespace kdvdrec
