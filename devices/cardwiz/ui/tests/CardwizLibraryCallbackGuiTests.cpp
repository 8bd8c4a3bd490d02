// The transfer library's card-callback entry points, looked up by name as a
// client does: what was registered comes back, and a null callback ends the
// watching. And its start-up: without its resource library it does not load.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Cardwiz/CardwizApi.h"
#include "platform/Modules.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

void OnCard(int32_t, int32_t) {}

TEST(CardwizLibraryCallback, RegisteredCallbackComesBackAndNullEndsIt) {
  void* library = dlopen(CARDWIZ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto reg = reinterpret_cast<PFN_DSCWREGISTERCALLBACK>(dlsym(library, cardwiz::kRegisterCallBack));
  auto get = reinterpret_cast<PFN_DSCWGETCALLBACK>(dlsym(library, cardwiz::kGetCallBack));
  ASSERT_TRUE(reg && get);
  ASSERT_EQ(reg(&OnCard, 42), 1);
  DSCW_CARD_CALLBACK callback = nullptr;
  int32_t value = 0;
  EXPECT_EQ(get(&callback, &value), 42);
  EXPECT_EQ(callback, &OnCard);
  EXPECT_EQ(value, 42);
  ASSERT_EQ(reg(nullptr, 0), 1);
  EXPECT_EQ(get(&callback, nullptr), 0);
  EXPECT_EQ(callback, nullptr);
  dlclose(library);
}

// Loads the library as the program does and notes what happened: whether it
// loaded and the texts of the message boxes it showed.
std::string LoadAndNote() {
  std::string shown;
  auto previous = platform::ui::SetMessageBoxSink([&shown](const platform::ui::MessageBoxRequest& r) {
    shown += r.text + "|";
    return IDOK;
  });
  HMODULE library = LoadLibrary(CARDWIZ_LIBRARY);
  const std::string note = std::string(library ? "loaded" : "refused") + " " + shown;
  if (library) FreeLibrary(library);
  platform::ui::SetMessageBoxSink(previous);
  return note;
}

TEST(CardwizLibraryStart, LoadsWithItsResourcesAndRefusesToLoadWithoutThem) {
  // The second half runs in a child of this program, whose resource lookup
  // sees neither this program's folder nor the build's library folder.
  if (const char* out = std::getenv("VMB_CARDWIZ_START_NOTE")) {
    vmbtest::WriteFile(out, LoadAndNote());
    return;
  }
  EXPECT_EQ(LoadAndNote(), "loaded ");

  const fs::path alone = vmbtest::MakeScratchDir("cardwiz-alone");
  const fs::path bin = fs::path(CARDWIZ_LIBRARY).parent_path();
  fs::copy_file(bin / "libplatform_resource.so", alone / "libplatform_resource.so");
  const fs::path note = alone / "note.txt";
  // Only the note counts there: the toolkit's own allocations at exit are not
  // this test's business.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 LD_LIBRARY_PATH='" + alone.string() + "' VMB_CARDWIZ_START_NOTE='" + note.string() +
                              "' '" + vmbtest::SelfExe().string() +
                              "' --gtest_filter=CardwizLibraryStart.* >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(vmbtest::ReadFile(note), "refused Load Cardwiz_Res.dll fail!|");
}

}  // namespace
