#pragma once
// Size texts shown to the user: the status bar and property form
// ("12.3 MB") and the list column form ("1,024 KB", "1.5 MB", "512B").
// Unit names come from the program's resource library.

#include <cstdint>
#include <string>

#include "res/Vmb_Res.h"

namespace appcore {

// Resource ids of the unit texts.
constexpr unsigned kIdsUnitBytes = res::Vmb_Res::text::UnitBytes;
constexpr unsigned kIdsUnitKilo = res::Vmb_Res::text::UnitKilobytes;
constexpr unsigned kIdsUnitMega = res::Vmb_Res::text::UnitMegabytes;
constexpr unsigned kIdsUnitGiga = res::Vmb_Res::text::UnitGigabytes;

// One decimal and a unit: bytes up to 1024 (and negative sizes, shown by
// their low 32 bits), kilobytes above 1024, megabytes from 2^20, gigabytes
// from 2^30.
std::string FormatByteSize(int64_t size);
inline void FormatByteSize(std::string& out, int64_t size) { out = FormatByteSize(size); }

// The list column form. `unit` is 'A' (automatic: bytes below 1024 as
// "<n>B", then kilobytes or megabytes, no thousands separators), 'K' or 'M'
// (with thousands separators). Whole units are rounded up; megabytes up to
// 10 show one decimal, cut off rather than rounded.
std::string FormatSizeWithUnit(uint64_t size, char unit);

}  // namespace appcore
