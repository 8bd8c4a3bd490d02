#pragma once
// Small shared helpers for packed DIBs in memory blocks, fitting pictures
// into rectangles, delimited lists and variant file names.
//
// A global block (HGLOBAL) is the address of a block from malloc in this
// tree, as the conversion library hands out DIBs; its size is what the
// allocator reports for it. A heap block is a std::vector of bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

// A new zero-filled block holding the first `count` bytes of `block`; null
// for a count of 0, a null block or when memory runs out.
HGLOBAL DuplicateGlobal(HGLOBAL block, size_t count);
// Size of a global block (0 for null).
size_t GlobalBlockSize(HGLOBAL block);
void FreeGlobal(HGLOBAL block);

// Moves a heap block into a new global block (*global; nothing for an
// empty block, null when memory runs out) and empties the heap block.
void HeapToGlobal(std::vector<uint8_t>& heap, HGLOBAL* global);
// Moves a global block (of GlobalBlockSize bytes) into a heap block and
// frees it; nothing for a null block.
void GlobalToHeap(HGLOBAL global, std::vector<uint8_t>& heap);

// Width and height of a DIB's header (size[0], size[1]); 1, or 0 without one.
BOOL GetDibSize(const void* dib, int size[2]);
// First pixel byte: after the 40-byte header and the colour table of 1, 4
// and 8 bits per pixel (8, 64, 1024 bytes).
const BYTE* GetDibBits(const BITMAPINFOHEADER* header);

// The largest rectangle of the source's aspect centred in the target.
RECT* FitRectKeepAspect(RECT* out, const RECT& source, const RECT& target);

// Appends the pieces of `text` closed by `delimiter` (empty pieces left
// out; two delimiters in a row end the walk; a piece no delimiter closes is
// dropped); answers the array's size.
int SplitDelimited(const char* text, size_t length, std::vector<std::string>& out,
                   char delimiter);
bool IsAsciiString(std::string_view text);
// Folder, then prefix, then the name with the suffix before its last ".".
std::string MakeVariantFileName(const std::string& path, const std::string& prefix,
                                const std::string& suffix);
