/*
 * Splits a range of rows into bands and runs the callback on them in parallel, the calling thread
 * taking the first band and then joining the others.
 */
#include "platform/Bands.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

unsigned CoresAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunInBands(int rows, size_t pixels, int align, const std::function<void(int, int)>& work) {
  if (rows <= 0) return;
  align = std::max(1, align);
  const unsigned cores = pixels < (size_t{1} << 18) ? 1u : std::clamp(CoresAllowed(), 1u, 8u);
  int band = (rows + static_cast<int>(cores) - 1) / static_cast<int>(cores);
  // Rounds up to a multiple of align: 100 rows, 8 cores and align 8 give 13, then 16, so seven
  // bands, the last of 4 rows.
  band = (band + align - 1) / align * align;
  if (band >= rows) {
    work(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  for (int first = band; first < rows; first += band) {
    const int last = std::min(rows, first + band);
    try {
      workers.emplace_back(work, first, last);
    } catch (const std::system_error&) {
      work(first, last);  // no thread to be had: this one does the band
    }
  }
  work(0, band);
  for (std::thread& t : workers) t.join();
}

}  // namespace platform
