// The window manager the kit starts for a test takes the screen and says
// nothing while it does: its lines would land in every passing test's log.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/ui/WindowSystem.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

class WindowManagerTest : public vmbuitest::UiTest {};

TEST_F(WindowManagerTest, TakesTheScreenWithoutALineInTheLog) {
  if (platform::ui::OnWayland()) GTEST_SKIP() << "the compositor is the window manager";
  // The manager writes where this process does: to a file while it lives.
  const std::filesystem::path log = vmbtest::TempDir() / "manager.log";
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  bool running = false;
  {
    vmbuitest::WindowManager manager;
    running = manager.Running();
  }  // ended and waited for: all it wrote is in the file
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  EXPECT_TRUE(running);
  std::stringstream written;
  written << std::ifstream(log).rdbuf();
  EXPECT_EQ(written.str(), "");
}

}  // namespace
