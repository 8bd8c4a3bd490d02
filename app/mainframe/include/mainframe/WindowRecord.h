#pragma once
// The record by which the main window registers with the window registry
// shared by the maker's programs: 464 bytes, little-endian, zero-filled.
//
//   0    process id
//   4    the product information's leading text (32 bytes)
//   36   the window class name (32 bytes)
//   68   the program file's path (260 bytes)
//   328  1; 329 byte 350 and 330 byte 348 of the product information
//   332  16 window entries of {handle, flags}: the main window with 0x24
//   460  the 32-bit value at byte 436 of the product information

#include <array>
#include <cstdint>
#include <span>
#include <string>

constexpr size_t kWindowRecordSize = 464;
constexpr size_t kProductInfoSize = 440;
constexpr uint32_t kMainWindowEntryFlags = 0x24;

// `productInfo` is the product information record as filled at start-up
// (shorter records leave the fields they lack zero). A path or class name
// that does not fit its field whole is left empty rather than cut.
std::array<uint8_t, kWindowRecordSize> MakeWindowRecord(uint32_t processId, std::span<const uint8_t> productInfo,
                                                        const std::string& windowClass,
                                                        const std::string& programPath, uint32_t window);
