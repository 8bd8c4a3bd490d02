#pragma once
// Packed DIBs read into and written from the buffers' row layout. The DIB
// format itself (checking a header against its length, finding rows, the
// palette and colour masks, laying out and writing a header) is the
// platform's (platform/ui/Dib.h); what is the buffers' own is here: their
// depths and row layouts, COLORREF colour tables and the error record.
// Shared by the buffer library (buffers over a DIB) and the conversion
// library.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

namespace k32common {

using platform::ui::DibInfo;

// Largest width or height of a buffer written out as a DIB.
constexpr int kMaxSide = 1 << 20;

// Reads and checks the header of a packed DIB of dib.size() bytes against
// that length. A failure's reason goes to the error record:
// ERROR_NOT_SUPPORTED for compressed DIBs, ERROR_INVALID_DATA otherwise.
bool ReadLayout(std::span<const BYTE> dib, DibInfo& out);
// The same for a DIB in memory that does not say its length: its header
// gives the length, which is then checked as above. Returns the DIB's bytes
// (empty on failure).
std::span<const BYTE> ReadLayout(const BYTE* dib, DibInfo& out);

// Bits per pixel of the buffer that holds the DIB's pixels: 4-bit DIBs widen
// to 8 bits, BI_BITFIELDS 16-bit DIBs to 24.
int BufferBits(const DibInfo& layout);

// Row y (counted from the top) of a checked DIB in the buffer layout of
// BufferBits: 24 bits as red, green, blue; 32 bits as red, green, blue and
// the fourth byte; 16-bit BI_RGB words as they are (5-5-5); palette indexes
// one a byte for 4 bits, packed as they are for 1 bit.
void ReadRow(std::span<const BYTE> dib, const DibInfo& layout, int y, BYTE* out);

// The colour table as COLORREF values (none for deeper than 8 bits).
std::vector<COLORREF> ReadColours(std::span<const BYTE> dib, const DibInfo& layout);

// Lays out a bottom-up BI_RGB DIB of buffer rows; false (ERROR_NOT_ENOUGH_MEMORY)
// when a side passes kMaxSide or the DIB cannot be made.
bool LayOut(int width, int height, int bitCount, size_t colours, DibInfo& out);
// Writes the header and colour table of such a DIB and zeroes its rows
// (dib holds layout.totalSize bytes).
void WriteHeader(std::span<BYTE> dib, const DibInfo& layout, const std::vector<COLORREF>& colours);
// Writes row y (counted from the top) from the buffer layout of the same
// depth: 24 and 32 bits swap red and blue, 4 bits pack two indexes a byte,
// the others are copied.
void WriteRow(std::span<BYTE> dib, const DibInfo& layout, int y, const BYTE* row);

}  // namespace k32common
