#pragma once
// The two objects a rank file is made of: its header and one record per file.

#include <cstdint>
#include <string>
#include <vector>

#include "vmbDesc/DescTypes.h"

class CvmbRankHeader {
 public:
  std::string m_strText = "VmbRankFile Version:";
  int32_t m_nVersion = 1;
  int32_t m_nCount = 0;
};

class CvmbRankRecord {
 public:
  std::string m_strFileName;
  int32_t m_nVersion = DESC_RANKREC_VERSION;
  int32_t m_nLength = 4;  // bytes after the name: 4 for the rank plus the extension
  emDescRank m_rank = DESCRANK_NONE;
  std::vector<uint8_t> m_extData;
};
