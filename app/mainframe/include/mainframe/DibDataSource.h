#pragma once
// A picture offered to other programs without decoding it first: the
// source keeps the picture's path and renders a packed device-independent
// bitmap (CF_DIB) only when a program asks for the data.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr UINT CF_DIB = 8;

class CDibDataSource {
 public:
  CDibDataSource() = default;
  explicit CDibDataSource(std::string path) : m_path(std::move(path)) {}

  void SetPath(std::string path) { m_path = std::move(path); }
  const std::string& GetPath() const { return m_path; }

  // Renders `format`: only CF_DIB, and only for a picture that can be
  // read. On failure `out` is empty and the answer FALSE.
  BOOL OnRenderGlobalData(UINT format, std::vector<uint8_t>& out) const;

 private:
  std::string m_path;
};

// The same DIB as a BMP file (file header in front), as programs of this
// desktop take pictures from the clipboard; empty for a DIB whose header
// does not give its length.
std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib);
