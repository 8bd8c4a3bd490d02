/*
 * Splits a page file pattern at its single "%d" and joins the halves around a page number, so any
 * other '%' stays literal.
 */
#include <cstdio>

#include "Documents.h"

namespace vmbpdf {

std::optional<PagePattern> PagePattern::Parse(std::string_view pattern) {
  const size_t at = pattern.find("%d");
  if (at == std::string_view::npos || pattern.find("%d", at + 2) != std::string_view::npos) {
    return std::nullopt;
  }
  PagePattern p;
  p.head_ = std::string(pattern.substr(0, at));
  p.tail_ = std::string(pattern.substr(at + 2));
  return p;
}

std::string PagePattern::PageFile(int page) const {
  return head_ + std::to_string(page) + tail_;
}

std::string PagePattern::GhostscriptOutputFile() const {
  const auto escape = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      out += c;
      // "50% off/p%d.jpg" becomes "50%% off/p%d.jpg", as Ghostscript reads the name as a format.
      if (c == '%') out += '%';
    }
    return out;
  };
  return escape(head_) + "%d" + escape(tail_);
}

void PagePattern::RemovePages(int count) const {
  // Results are ignored, so a page that was never written does no harm.
  for (int page = 1; page <= count; ++page) std::remove(PageFile(page).c_str());
}

}  // namespace vmbpdf
