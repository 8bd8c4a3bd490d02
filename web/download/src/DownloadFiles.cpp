#include "download/DownloadFiles.h"

#include <cstdio>

namespace download {
namespace {

constexpr size_t kLogAddressWidth = 60;

}  // namespace

std::optional<std::string> SafeFileName(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  last = last.substr(0, last.find_first_of("?#"));
  std::string name;
  for (char c : last) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '\\' || c == '/') continue;
    name += c;
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::string NumberedFileName(const std::string& name, int n) {
  if (n <= 0) return name;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "(" + std::to_string(n) + ")";
  return name.substr(0, dot) + "(" + std::to_string(n) + ")" + name.substr(dot);
}

std::string FormatLogLine(int counter, std::string_view address, std::string_view depthText,
                          std::string_view status) {
  char number[32];
  std::snprintf(number, sizeof number, "%3d  ", counter);
  std::string line = number;
  line += address;
  // The address column is 60 wide; a longer address keeps two spaces
  // before the next column.
  line.append(address.size() + 2 <= kLogAddressWidth ? kLogAddressWidth - address.size() : 2, ' ');
  line += depthText;
  line += status;
  return line;
}

}  // namespace download
