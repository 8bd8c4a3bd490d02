#pragma once
// Work over a picture's rows split in bands, one a core, for the per-pixel
// passes of the RAW decoder and development. The cores counted are those
// this process may run on (more threads than that only take turns on them,
// at more processor time), not the machine's.

#include <cstddef>
#include <functional>

namespace platform {

// The cores this process may run on, else the machine's; at least 1.
unsigned CoresAllowed();

// Runs work(first, last) over [0, rows) in bands, one a core (at most 8),
// each band's start a multiple of `align`; below a quarter megapixel, where
// threads cost more than they save, all of it on this thread. A band no
// thread can be had for runs on this thread.
void RunInBands(int rows, size_t pixels, int align, const std::function<void(int first, int last)>& work);

}  // namespace platform
