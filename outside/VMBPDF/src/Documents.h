#pragma once
// The library's own parts: page file patterns and the two kinds of open
// document behind the IVmbPDF interface.

#include <optional>
#include <string>
#include <string_view>

#include "VMBPDF/VMBPDF.h"

namespace vmbpdf {

// Pages are rendered at this resolution (dots per inch) ...
constexpr int kPageDpi = 96;
// ... but never wider or taller than this many pixels, so that a huge page
// size in a document cannot ask for gigabytes of pixels.
constexpr int kMaxPageSide = 4096;
// JPEG quality of the saved pages.
constexpr int kJpegQuality = 85;

// A page file pattern split at its one "%d".
class PagePattern {
 public:
  // Refuses a pattern without "%d", with more than one, or empty.
  static std::optional<PagePattern> Parse(std::string_view pattern);

  // The file of a page (pages count from 1).
  std::string PageFile(int page) const;
  // The pattern as Ghostscript's output file: its other '%' doubled.
  std::string GhostscriptOutputFile() const;
  // Removes the files of pages 1 to `count`.
  void RemovePages(int count) const;

 private:
  std::string head_;
  std::string tail_;
};

// The first bytes of a file tell its kind; 0 for none of ours.
int SniffDocumentType(const std::string& path);

// Open documents; nullptr when the document cannot be opened.
IVmbPDF* OpenPdfDocument(const std::string& path);
IVmbPDF* OpenPostScriptDocument(const std::string& path, int type);

}  // namespace vmbpdf
