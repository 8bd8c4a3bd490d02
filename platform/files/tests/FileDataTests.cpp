#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/FileData.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Bytes that differ from block to block, so that a block copied twice or
// skipped shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return bytes;
}

int g_calls = 0;

struct CopyCase {
  const char* name;
  platform::CopyRangeFn range;  // nullptr: the kernel's own
};

// copy_file_range refused outright, as across file systems or without support.
ssize_t Refuse(int, int, size_t) {
  ++g_calls;
  errno = EXDEV;
  return -1;
}
ssize_t NotSupported(int, int, size_t) {
  ++g_calls;
  errno = EOPNOTSUPP;
  return -1;
}
// A short first answer, then nothing: the rest must come by reading.
ssize_t ShortThenNothing(int in, int out, size_t length) {
  if (g_calls++ > 0) return 0;
  return ::copy_file_range(in, nullptr, out, nullptr, std::min<size_t>(length, 5000), 0);
}

class FileData : public ::testing::Test {
 protected:
  // Copies `source` into a new file through CopyFileData with `range` in
  // place of the kernel's copy; answers its result.
  int Copy(const fs::path& source, const fs::path& target, uint64_t size, platform::CopyRangeFn range) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(in, 0);
    EXPECT_GE(out, 0);
    const int err = platform::CopyFileData(in, out, size, range);
    ::close(in);
    ::close(out);
    return err;
  }

  const fs::path dir = vmbtest::MakeScratchDir("data");
};

TEST_F(FileData, CopiesEveryByteWhicheverWayTheKernelAnswers) {
  const CopyCase cases[] = {
      {"kernel", nullptr}, {"refused", Refuse}, {"not supported", NotSupported}, {"short", ShortThenNothing}};
  // Empty, under one block, several fallback blocks and a tail.
  const size_t sizes[] = {0, 1, 70000, (size_t{1} << 20) * 3 + 12345};
  for (const CopyCase& c : cases) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
      g_calls = 0;
      const std::string bytes = Pattern(size);
      vmbtest::WriteFile(dir / "in", bytes);
      ASSERT_EQ(Copy(dir / "in", dir / "out", size, c.range), 0);
      EXPECT_TRUE(vmbtest::ReadFile(dir / "out") == bytes);
      if (c.range && size > 0) EXPECT_GE(g_calls, 1);
    }
  }
}

TEST_F(FileData, ASparseFileArrivesWithItsHoleAsZeros) {
  const fs::path in = dir / "sparse";
  {
    const int fd = ::open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, 5 << 20), 4);
    ::close(fd);
  }
  const uint64_t size = (5 << 20) + 4;
  for (platform::CopyRangeFn range : {static_cast<platform::CopyRangeFn>(nullptr), &Refuse}) {
    ASSERT_EQ(Copy(in, dir / "out", size, range), 0);
    const std::string copied = vmbtest::ReadFile(dir / "out");
    ASSERT_EQ(copied.size(), size);
    EXPECT_EQ(copied.substr(0, 4), "head");
    EXPECT_EQ(copied.substr(copied.size() - 4), "tail");
    EXPECT_EQ(copied.find_first_not_of('\0', 4), copied.size() - 4);
  }
}

TEST_F(FileData, ASourceShorterThanToldFailsWhicheverWay) {
  vmbtest::WriteFile(dir / "in", Pattern(1000));
  for (platform::CopyRangeFn range : {static_cast<platform::CopyRangeFn>(nullptr), &Refuse}) {
    EXPECT_EQ(Copy(dir / "in", dir / "out", 4000, range), EIO);
  }
}

TEST_F(FileData, AnErrorOtherThanARefusalIsAnswered) {
  vmbtest::WriteFile(dir / "in", Pattern(1000));
  const platform::CopyRangeFn full = [](int, int, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_EQ(Copy(dir / "in", dir / "out", 1000, full), ENOSPC);
}

}  // namespace
