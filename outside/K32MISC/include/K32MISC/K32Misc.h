#pragma once
// Byte helpers used by the GIF codec on pixel rows. Plain C functions so that
// any module can call them.

#include <cstdint>

extern "C" {

// Compares the first n bytes of two areas: 0 when equal, else the sign of the
// first differing byte (as unsigned bytes).
int k32MiscCompare(const void* a, const void* b, uint32_t n);

// Copies n bytes; the areas may overlap.
void k32MiscCopy(void* target, const void* source, uint32_t n);

// Inverts n bytes in place (every bit flipped).
void k32MiscInvert(void* bytes, uint32_t n);

// Packs n bytes into n bits, most significant bit first: a non-zero byte gives
// a 1 bit. The last partial byte is padded with 0 bits. `flags` must be 0.
void k32MiscPackBits(const uint8_t* source, uint8_t* target, uint32_t n, int flags);

}  // extern "C"
