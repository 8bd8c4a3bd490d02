// Extensions read from the machine-wide hive, their argument bytes, the
// program's argument vector and the selection rule.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "mainframe/ExtensionCommand.h"
#include "platform/HiveFile.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

using namespace extcmd;
using platform::hive::Key;
namespace fs = std::filesystem;

namespace {

// Puts the lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// One extension key to be written. With withSpare false the kValueReserved value is left out,
// which is enough for the loader to skip the key.
struct Entry {
  std::string name;
  int program;
  int multiple;
  std::string path;
  std::string parameters;
  bool withSpare = true;
};

// Builds the key tree in memory, writes it to a scratch file and returns the path, which the tests
// hand to LoadExtensionCommands in place of the real hive.
std::string WriteHive(const std::vector<Entry>& entries) {
  Key root;
  Key* key = root.AddSubkey("Software")->AddSubkey("Kavlo Systems")->AddSubkey("Kavlo Vimbra")->AddSubkey("Extensions");
  for (const Entry& e : entries) {
    Key* sub = key->AddSubkey(e.name);
    sub->SetValue(kValueIsProgram, 4, Le32(e.program));
    sub->SetValue(kValueMultipleFiles, 4, Le32(e.multiple));
    // The path is stored with a closing zero byte and the parameters without one, so the loader
    // has to read text stored either way.
    sub->SetValue(kValuePath, 1, e.path + std::string(1, '\0'));
    sub->SetValue(kValueParameters, 1, e.parameters);
    if (e.withSpare) sub->SetValue(kValueReserved, 4, Le32(0));
  }
  const auto path = vmbtest::MakeScratchDir("hive") / "machine.hive";
  vmbtest::WriteFile(path, platform::hive::SerializeHive(root));
  return path.string();
}

}  // namespace

TEST(ExtensionCommand, ArgumentBytesQuoteEachFileAndEndWithAnEmptyString) {
  using namespace std::string_literals;
  // A library gets only the files, each in quotes and closed by its own zero, then one more zero
  // for the empty string. A program gets path, parameters and file in a single string. The s
  // suffix keeps the zeros inside the literals; a plain literal would be cut at the first one.
  EXPECT_EQ(BuildExtensionArguments(false, "/x/lib.so", "", {"/p/a.jpg", "/p/b c.jpg"}),
            "\"/p/a.jpg\"\0\"/p/b c.jpg\"\0\0"s);
  EXPECT_EQ(BuildExtensionArguments(true, "/usr/bin/tool", "-v", {"/p/a.jpg"}), "/usr/bin/tool -v \"/p/a.jpg\"\0\0"s);
  EXPECT_EQ(BuildExtensionArguments(false, "", "", {}), "\0"s);
}

TEST(ExtensionCommand, LoadsUsableKeysAndSkipsBrokenOnes) {
  const std::string tool = "/bin/true";
  const std::string hive = WriteHive({
      {"A Tool", 1, 0, tool, "--one \"two words\""},
      {"B Missing Program", 1, 0, "/no/such/program", ""},
      {"C No Spare", 1, 0, tool, "", false},
      {"D Library", 0, 1, FAKE_EXTENSION_LIBRARY, ""},
      {"E Relative Library", 0, 1, "libfake_extension.so", ""},
  });
  ExtensionList list;
  // The result 1 means the hive was read; it is no count, as two of the five keys are loaded here.
  // A missing program, a missing reserved value and a relative library path each drop their key
  // without failing the rest.
  ASSERT_EQ(LoadExtensionCommands(list, hive, nullptr), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->MenuText(), "A Tool");
  EXPECT_TRUE(list[0]->IsProgram());
  // A program gets its parameters and only the first file, each one word.
  EXPECT_EQ(list[0]->ProgramArguments({"/p/a b.jpg", "/p/c.jpg"}),
            (std::vector<std::string>{tool, "--one", "two words", "/p/a b.jpg"}));
  EXPECT_EQ(list[0]->Run(nullptr, {"/p/a.jpg"}), 1);
  // A library names itself: the text comes from the library and not from its key, "D Library".
  EXPECT_EQ(list[1]->MenuText(), "Fake Extension");
  EXPECT_EQ(list[1]->StatusText(), "Runs the fake extension");
  EXPECT_FALSE(list[1]->IsProgram());

  ExtensionList none;
  EXPECT_EQ(LoadExtensionCommands(none, (vmbtest::TempDir() / "absent.hive").string(), nullptr), 0);
  EXPECT_TRUE(none.empty());
}

// A FIFO or a device as the hive or as a program is refused at once: no open
// that waits for a writer, no device read.
TEST(ExtensionCommand, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path dir = vmbtest::MakeScratchDir("special");
  vmbtest::MakeFifo(dir / "pipe");
  vmbtest::LinkToZeroDevice(dir / "zero");
  // Taken before the loads so that the difference at the end covers all three. A device that never
  // runs out of zeros would soon pass the limit of 1 MiB.
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  const std::string programs = WriteHive({{"Pipe", 1, 0, (dir / "pipe").string(), ""},
                                          {"Zero", 1, 0, (dir / "zero").string(), ""}});
  for (const std::string& hive : {programs, (dir / "pipe").string(), (dir / "zero").string()}) {
    ExtensionList list;
    // Neither of the loader's expected results, so a load that never finished cannot pass for one.
    int loaded = -1;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit, [&] { loaded = LoadExtensionCommands(list, hive, nullptr); }, {dir / "pipe"}))
        << hive;
    // The first hive is a regular file whose two programs are refused, so it loads with an empty
    // list. The pipe and the device are refused as hives themselves.
    EXPECT_EQ(loaded, hive == programs ? 1 : 0) << hive;
    EXPECT_TRUE(list.empty()) << hive;
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

TEST(ExtensionCommand, LibraryReceivesEveryPath) {
  const std::string hive = WriteHive({{"Lib", 0, 1, FAKE_EXTENSION_LIBRARY, ""}});
  ExtensionList list;
  ASSERT_EQ(LoadExtensionCommands(list, hive, nullptr), 1);
  ASSERT_EQ(list.size(), 1u);
  // Kept loaded by the test so that its record outlives the run.
  void* keep = ::dlopen(FAKE_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // The loader counts references to a library, so this handle reaches the same copy that Run uses,
  // along with its record.
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(list[0]->Run(nullptr, {"/p/a.jpg", "/p/b.jpg"}), 1);
  auto last = reinterpret_cast<const char* (*)(size_t*)>(::dlsym(keep, "FakeExtensionLastArguments"));
  size_t size = 0;
  const char* bytes = last(&size);
  using namespace std::string_literals;
  // Built with the size because the bytes contain zeros. They belong to the library, so they are
  // compared before it is closed.
  EXPECT_EQ(std::string(bytes, size), "\"/p/a.jpg\"\0\"/p/b.jpg\"\0\0"s);
  ::dlclose(keep);
}

TEST(ExtensionCommand, SelectionRule) {
  CExtensionCommand single;  // a fresh one takes one file only
  struct Case {
    int count;
    bool image;
    bool on;
  } cases[] = {{0, false, false}, {1, true, true}, {1, false, false}, {2, true, false}};
  // Just one image passes: no file, a file that is no image, and two images are all refused.
  for (const Case& c : cases) EXPECT_EQ(CanRunOnSelection(single, c.count, c.image), c.on) << c.count;
}
