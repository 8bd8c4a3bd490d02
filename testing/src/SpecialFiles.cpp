#include "testing/SpecialFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vmbtest {

void MakeFifo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}

void LinkToZeroDevice(const fs::path& p) {
  fs::create_directories(p.parent_path());
  fs::create_symlink("/dev/zero", p);
}

bool EndsWithin(std::chrono::milliseconds bound, const std::function<void()>& body,
                const std::vector<fs::path>& fifos) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    body();
    done = true;
  });
  const auto step = std::chrono::milliseconds(10);
  for (auto waited = std::chrono::milliseconds(0); !done && waited < bound; waited += step)
    std::this_thread::sleep_for(step);
  const bool ended = done;
  // Release a reader stuck in open(): a writer that comes and goes gives it
  // an empty file. Bounded as well, so that a body stuck elsewhere is
  // reported instead of waited for (the thread is then left behind).
  for (int round = 0; !done && round < 1000; ++round) {
    for (const fs::path& fifo : fifos) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(step);
  }
  if (done)
    worker.join();
  else
    worker.detach();
  return ended;
}

uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

}  // namespace vmbtest
