#include "browser/WorkInParts.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace browser {

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work) {
  if (count == 0) return;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(count / std::max<size_t>(partSize, 1), 1, std::min(mostParts, cores));
  std::vector<std::exception_ptr> thrown(parts);
  auto run = [&](size_t p) {
    try {
      work(count * p / parts, count * (p + 1) / parts);
    } catch (...) {
      thrown[p] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(parts);
  size_t handed = 1;
  for (; handed < parts; ++handed) {
    try {
      helpers.emplace_back(run, handed);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the parts left are worked on here
    }
  }
  run(0);
  for (size_t p = handed; p < parts; ++p) run(p);
  for (auto& helper : helpers) helper.join();
  for (const auto& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace browser
