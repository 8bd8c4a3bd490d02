#include <cstdio>
#include <cstring>
#include <string_view>

#include "Documents.h"
#include "platform/RegularFile.h"

namespace vmbpdf {

namespace {

// How far into a file the "%PDF-" mark may lie (some writers put junk first).
constexpr size_t kSniffSize = 1024;
// The binary EPS header: C5 D0 D3 C6, then offsets of its PostScript part.
constexpr unsigned char kBinaryEpsMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};

}  // namespace

int SniffDocumentType(const std::string& path) {
  std::FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (f == nullptr) return 0;
  char head[kSniffSize];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const std::string_view text(head, n);
  if (n >= 4 && std::memcmp(head, kBinaryEpsMagic, 4) == 0) return VMBPDF_TYPE_EPS;
  if (text.starts_with("%!")) {
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    return firstLine.find("EPSF") != std::string_view::npos ? VMBPDF_TYPE_EPS : VMBPDF_TYPE_POSTSCRIPT;
  }
  if (text.find("%PDF-") != std::string_view::npos) return VMBPDF_TYPE_PDF;
  return 0;
}

}  // namespace vmbpdf

extern "C" IVmbPDF* gfnIVmbPDF(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  const std::string file(path);
  switch (vmbpdf::SniffDocumentType(file)) {
    case VMBPDF_TYPE_PDF:
      return vmbpdf::OpenPdfDocument(file);
    case VMBPDF_TYPE_POSTSCRIPT:
      return vmbpdf::OpenPostScriptDocument(file, VMBPDF_TYPE_POSTSCRIPT);
    case VMBPDF_TYPE_EPS:
      return vmbpdf::OpenPostScriptDocument(file, VMBPDF_TYPE_EPS);
    default:
      return nullptr;
  }
}
