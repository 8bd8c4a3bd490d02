/*
 * Runs the scanning library against SANE's own test device, so no scanner is needed. Init points
 * SANE at a private configuration and registers the callbacks of Pages; k32ScanAcquire calls them
 * on the test's thread before it returns, so their records can be read straight afterwards without
 * locking. The library's current source and options outlast a test, which is why each test selects
 * its source itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "K32SCAN/K32SCAN.h"
#include "testing/TestEnvironment.h"

// SANE's test device sometimes leaves its reader's buffer behind when the
// process ends; that leak is the device's, not this code's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// SANE reads its configuration once per process: the test device only.
struct SaneTestDevice {
  // Must run before the first k32ScanInit, which starts SANE. The process id in the path keeps
  // test processes running side by side apart.
  SaneTestDevice() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("k32scan-sane-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(dir / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  }
};

// The members are static because the callbacks are plain function pointers without a context
// argument.
struct Pages {
  static inline std::vector<std::pair<HBUF32, DWORD>> got;
  static inline int dpi = 0, activated = 0, done = 0;
  static int OnImage(HBUF32 b, HPALETTE, int resolution, DWORD type) {
    got.emplace_back(b, type);
    dpi = resolution;
    return 1;
  }
  static int OnActivate() { return ++activated; }
  static int OnDone() { return ++done; }
  // Frees the buffers that OnImage took over and zeroes the counters; the checks for exactly one
  // page and one call of each notification rely on this between scans.
  static void Clear() {
    for (auto& [b, t] : got) buf32Free(b);
    got.clear();
    dpi = activated = done = 0;
  }
};

void Init() {
  // Built on the first call only, ahead of k32ScanInit; later calls just register the callbacks
  // again.
  static SaneTestDevice device;
  K32SCANINIT init{};
  init.onImage = Pages::OnImage;
  init.onActivate = Pages::OnActivate;
  init.onDone = Pages::OnDone;
  ASSERT_TRUE(k32ScanInit(&init));
}

TEST(K32Scan, ListsAndSelectsTheTestDevices) {
  Init();
  K32SCANSOURCE* list = nullptr;
  const int n = k32ScanEnumSource(&list);
  ASSERT_GE(n, 1);
  bool found = false;
  for (int i = 0; i < n; ++i) found |= std::strcmp(list[i].name, "test:0") == 0 && list[i].type == K32SCAN_TYPE_SCANNER;
  k32ScanFreeSourceList(list);
  EXPECT_TRUE(found);
  EXPECT_FALSE(k32ScanSetSource("nothing:9", K32SCAN_TYPE_SCANNER, 0));
  ASSERT_TRUE(k32ScanSetSource("test:0", K32SCAN_TYPE_SCANNER, 0));
  // K32SCAN_NAME_CHARS + 1 bytes, all of which k32ScanGetSource zeroes before copying.
  char name[35];
  ASSERT_TRUE(k32ScanGetSource(name, K32SCAN_TYPE_SCANNER));
  EXPECT_STREQ(name, "test:0");
  EXPECT_FALSE(k32ScanGetSource(name, K32SCAN_TYPE_CAMERA));
}

void OnTerminate(int) {}

// With a null new action, sigaction only reports the current handler.
bool HandlerIs(int signal, void (*handler)(int)) {
  struct sigaction now {};
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == handler;
}

TEST(K32Scan, AcquiresColourGreyAndLineArtPages) {
  Init();
  // The program's handlers of the end signals outlive the scans (the test
  // device's reader sets SIGTERM back to its default).
  struct sigaction mine {}, before[2] {};
  mine.sa_handler = OnTerminate;
  ASSERT_EQ(sigaction(SIGTERM, &mine, &before[0]), 0);
  ASSERT_EQ(sigaction(SIGINT, &mine, &before[1]), 0);
  ASSERT_TRUE(k32ScanSetSource("test:0", K32SCAN_TYPE_SCANNER, 0));
  struct Mode {
    const char* mode;
    const char* depth;
    BOOL sixteen;
    DWORD type;
    DWORD bits;
  };
  // The last two rows scan the same 16-bit colour: with 48-bit on it arrives as 48 bits a pixel,
  // with it off only each sample's high byte is kept, giving 24.
  for (const Mode& m : {Mode{"Color", "8", FALSE, IMGTYPE_RGB24, 24}, Mode{"Gray", "8", FALSE, IMGTYPE_GREY8, 8},
                        Mode{"Gray", "1", FALSE, IMGTYPE_BILEVEL, 1}, Mode{"Color", "16", TRUE, IMGTYPE_RGB48, 48},
                        Mode{"Color", "16", FALSE, IMGTYPE_RGB24, 24}}) {
    k32ScanSet48Bit(m.sixteen);
    ASSERT_TRUE(k32ScanSetOption("mode", m.mode));
    ASSERT_TRUE(k32ScanSetOption("depth", m.depth));
    // Differs from the library's fallback of 300, so the dpi check below proves the value came
    // from the device.
    ASSERT_TRUE(k32ScanSetOption("resolution", "50"));
    ASSERT_TRUE(k32ScanSetOption("test-picture", "Color pattern"));
    ASSERT_TRUE(k32ScanAcquire(1)) << m.mode << m.depth;
    ASSERT_EQ(Pages::got.size(), 1u);
    EXPECT_EQ(Pages::got[0].second, m.type) << m.mode << m.depth;
    BUFINFO info{};
    ASSERT_TRUE(buf32GetInfo(Pages::got[0].first, &info));
    EXPECT_EQ(info.bitsPerPixel, m.bits);
    EXPECT_GT(info.width, 20);
    EXPECT_GT(info.height, 20);
    EXPECT_EQ(Pages::dpi, 50);
    EXPECT_EQ(Pages::activated, 1);
    EXPECT_EQ(Pages::done, 1);
    EXPECT_TRUE(HandlerIs(SIGTERM, OnTerminate));
    EXPECT_TRUE(HandlerIs(SIGINT, OnTerminate));
    Pages::Clear();
  }
  // The switch is library-wide and would carry over into later scans.
  k32ScanSet48Bit(FALSE);
  sigaction(SIGTERM, &before[0], nullptr);
  sigaction(SIGINT, &before[1], nullptr);
}

TEST(K32Scan, OptionsOfTheCurrentSourceShowWhatWasSet) {
  Init();
  ASSERT_TRUE(k32ScanSetSource("test:0", K32SCAN_TYPE_SCANNER, 0));
  ASSERT_TRUE(k32ScanSetOption("mode", "Color"));
  std::vector<K32SCANOPTION> options;
  // Opens the device afresh and applies the kept options before reading values back, so "Color"
  // below has been through the device.
  ASSERT_TRUE(k32ScanGetOptions(&options));
  const K32SCANOPTION* mode = nullptr;
  for (const auto& o : options)
    if (o.name == "mode") mode = &o;
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->value, "Color");
  EXPECT_NE(std::find(mode->choices.begin(), mode->choices.end(), "Gray"), mode->choices.end());
}

}  // namespace
