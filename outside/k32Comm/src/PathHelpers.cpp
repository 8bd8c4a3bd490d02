/*
 * Splits and tidies paths in the caller's buffers, taking only '/' as a separator; null arguments
 * are tolerated throughout.
 */
#include "k32Comm/PathHelpers.h"

#include <cstring>
#include <string_view>

namespace {

void CopyCut(char* out, std::string_view s) {
  if (!out) return;
  const size_t n = std::min(s.size(), MAX_PATH - 1);
  if (n > 0) std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

extern "C" {

void kfdSplitPathname(const char* path, char* name, char* folder) {
  const std::string_view p = path ? std::string_view(path) : std::string_view();
  const size_t cut = p.rfind('/');
  if (cut == std::string_view::npos) {
    CopyCut(name, p);
    CopyCut(folder, {});
  } else {
    // The separator stays with the folder: "/a/b.txt" gives "b.txt" and "/a/", while "/a/" gives
    // an empty name.
    CopyCut(name, p.substr(cut + 1));
    CopyCut(folder, p.substr(0, cut + 1));
  }
}

void kfdAddSlash(char* folder) {
  if (!folder) return;
  const size_t n = std::strlen(folder);
  // A text of 259 characters fills the buffer with its zero, so it is left without a separator.
  if (n == 0 || folder[n - 1] == '/' || n + 1 >= MAX_PATH) return;
  folder[n] = '/';
  folder[n + 1] = '\0';
}

void kfdDelSlash(char* folder) {
  if (!folder) return;
  const size_t n = std::strlen(folder);
  if (n > 1 && folder[n - 1] == '/') folder[n - 1] = '\0';
}

void kfdRemoveBlanks(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  size_t start = 0;
  while (start < n && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (n > start && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  // The two ranges can overlap, hence memmove. For blanks only, start equals n and the text
  // becomes empty.
  std::memmove(text, text + start, n - start);
  text[n - start] = '\0';
}
}
