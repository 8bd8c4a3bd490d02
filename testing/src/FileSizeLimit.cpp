#include "testing/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace vmbtest {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  // The write past the limit fails with EFBIG instead of ending the
  // process by SIGXFSZ.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &signalBefore_), 0);
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
  struct rlimit limit = before_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &before_);
  ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
}

}  // namespace vmbtest
