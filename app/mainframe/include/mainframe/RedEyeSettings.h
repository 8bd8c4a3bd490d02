#pragma once
// The red-eye plug-in's settings in the user's settings, section "RedEye":
// the part of its option block that the program keeps between runs (the
// strengths, the colours, the marked eyes), value by value at fixed byte
// offsets of the block. Loaded over the plug-in's defaults before a run,
// saved after a run that changed the picture.

#include <cstddef>

// Reads each value with the block's current value as the default, so a
// missing value keeps what the plug-in put there. Fields beyond `size` are
// left alone.
void LoadRedEyeSettings(void* block, size_t size);
// Writes every value that lies inside the block.
void SaveRedEyeSettings(const void* block, size_t size);
