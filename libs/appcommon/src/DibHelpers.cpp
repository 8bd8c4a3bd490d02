/*
 * Keeps HGLOBAL blocks as plain C heap memory, moves bytes between them and vectors, and reads
 * size and pixel position from packed DIBs; the rest fits rectangles, splits text and builds file
 * names. A block carries no length of its own, so GlobalBlockSize asks the allocator, whose answer
 * may be larger than the size once requested. A block must be released once, through FreeGlobal or
 * by handing it to GlobalToHeap.
 */
#include "appcommon/DibHelpers.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "k32Comm/PathHelpers.h"

HGLOBAL DuplicateGlobal(HGLOBAL block, size_t count) {
  if (count == 0 || !block) return nullptr;
  void* copy = std::calloc(count, 1);
  if (!copy) return nullptr;
  // Bounded by both sizes; if count is the larger one, the tail stays zero from calloc.
  std::memcpy(copy, block, std::min(count, GlobalBlockSize(block)));
  return copy;
}

size_t GlobalBlockSize(HGLOBAL block) { return block ? malloc_usable_size(block) : 0; }

void FreeGlobal(HGLOBAL block) { std::free(block); }

void HeapToGlobal(std::vector<uint8_t>& heap, HGLOBAL* global) {
  if (heap.empty() || !global) return;
  void* block = std::calloc(heap.size(), 1);
  if (block) std::memcpy(block, heap.data(), heap.size());
  *global = block;
  heap.clear();
  heap.shrink_to_fit();
}

void GlobalToHeap(HGLOBAL global, std::vector<uint8_t>& heap) {
  if (!global) return;
  const auto* p = static_cast<const uint8_t*>(global);
  // The usable size may be rounded up, so a vector sent through HeapToGlobal can come back longer,
  // with extra bytes at its end.
  heap.assign(p, p + GlobalBlockSize(global));
  std::free(global);
}

BOOL GetDibSize(const void* dib, int size[2]) {
  if (!dib || !size) return 0;
  BITMAPINFOHEADER h;
  // Copying the header out avoids any alignment demand on dib.
  std::memcpy(&h, dib, sizeof h);
  size[0] = h.biWidth;
  size[1] = h.biHeight;
  return 1;
}

const BYTE* GetDibBits(const BITMAPINFOHEADER* header) {
  if (!header) return nullptr;
  // A colour table takes 4 bytes per entry: 2, 16 or 256 entries give 8, 64 or 1024 bytes.
  size_t table = 0;
  switch (header->biBitCount) {
    case 1: table = 8; break;
    case 4: table = 64; break;
    case 8: table = 1024; break;
    default: break;
  }
  return reinterpret_cast<const BYTE*>(header) + 40 + table;
}

RECT* FitRectKeepAspect(RECT* out, const RECT& source, const RECT& target) {
  const long sw = long{source.right} - source.left;
  long sh = long{source.bottom} - source.top;
  if (sh == 0) sh = 1;
  double ratio = double(sw) / double(sh);
  if (ratio == 0) ratio = 1;
  const long tw = long{target.right} - target.left;
  const long th = long{target.bottom} - target.top;
  long w, h;
  // The tighter side decides. A 200x100 source in a 100x100 target has ratio 2, and 100 < 200, so
  // w = 100, h = 50 and top moves down by 25.
  if (tw < ratio * th) {
    w = tw;
    h = static_cast<long>(tw / ratio);
  } else {
    h = th;
    w = static_cast<long>(th * ratio);
  }
  out->left = static_cast<LONG>(target.left + (tw - w) / 2);
  out->top = static_cast<LONG>(target.top + (th - h) / 2);
  out->right = static_cast<LONG>(out->left + w);
  out->bottom = static_cast<LONG>(out->top + h);
  return out;
}

int SplitDelimited(const char* text, size_t length, std::vector<std::string>& out,
                   char delimiter) {
  std::string piece;
  for (size_t i = 0; text && i < length; ++i) {
    if (text[i] == delimiter) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
      // Two delimiters in a row end the list: "a;b;;c" gives a and b.
      if (i + 1 < length && text[i + 1] == delimiter) break;
    } else {
      piece += text[i];
    }
  }
  // Counts what out already held too, since it is not cleared here.
  return static_cast<int>(out.size());
}

bool IsAsciiString(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string MakeVariantFileName(const std::string& path, const std::string& prefix,
                                const std::string& suffix) {
  char name[MAX_PATH] = {};
  char folder[MAX_PATH] = {};
  kfdSplitPathname(path.c_str(), name, folder);
  std::string result = prefix + name;
  const size_t dot = result.rfind('.');
  // A dot inside the prefix is no extension: "v1." + "pic" gets its suffix at the end, while "p_"
  // + "a.jpg" with "_s" gives "p_a_s.jpg".
  if (dot == std::string::npos || dot < prefix.size()) {
    result += suffix;
  } else {
    result.insert(dot, suffix);
  }
  return std::string(folder) + result;
}
