// The data disc writer: which image writer the flags pick and what it is
// told (through a writer that records its calls), and real CD and DVD
// images of a small tree read back by isoinfo and xorriso.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "data/KLXSimpleDataWriter.h"
#include "testing/TestEnvironment.h"

namespace discplan {
namespace {

namespace fs = std::filesystem;

// Checks the data disc writer first against recorders and then with real image files. The
// recorders append a piece of text for each call to this shared string; a test clears it, runs
// Write and compares the whole text, so the order of the calls is checked along with their
// arguments. Write gets flags, a label, an image path, a hook that fills the image's root folder
// and a callback for progress. The tests with real images work in a scratch folder and read the
// result back by running outside tools through Capture, so those tools must be installed.
std::string g_calls;

// Runs a program found on the path and gives its standard output; the exit
// code goes to `status`.
std::string Capture(const std::vector<std::string>& argv, int* status) {
  // The spawn call wants a null-terminated array of char pointers. They point into the strings of
  // `argv`, which stay alive until the function returns.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  *status = -1;
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child's standard output becomes the write end of the pipe, while its error output is
  // thrown away so that messages there do not mix with the text being searched.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  // posix_spawnp looks the program up on the path and returns an error number directly, so `rc` is
  // tested instead of errno.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading. As long as it stays open, the read
  // loop below never sees the end of the output.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  // All output is read before the child is waited for. The other way round, a child that fills the
  // pipe would block while the parent waits for it to exit. A read broken off by a signal is
  // simply repeated.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  // If the spawn failed there is no child to wait for, and the status stays at -1.
  if (rc != 0) return out;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

// Takes the place of a real image writer: each method notes its call and succeeds, and no file is
// made.
class RecordingImageWriter final : public IDataImageWriter {
 public:
  explicit RecordingImageWriter(const char* name) : name_(name) {}
  HRESULT Initialise() override {
    g_calls += std::string("init ") + name_ + "; ";
    return S_OK;
  }
  // The root handed out is a made-up address that only serves as a mark. The Hook below compares
  // it to prove that the writer passes on what GetSink gave it, and nobody may call through it.
  HRESULT GetSink(kdvdrec::IKdvdFileFolder** root) override {
    g_calls += "sink; ";
    *root = reinterpret_cast<kdvdrec::IKdvdFileFolder*>(0x1234);
    return S_OK;
  }
  HRESULT Build(DWORD option, LONG reserved, const char* imagePath, const char* label,
                burnhub::IKdvdProgress* progress) override {
    char text[200];
    // The # form puts 0x before a hexadecimal number but prints zero as a bare 0, which is why the
    // expected texts contain both build(0x8000000 and build(0.
    std::snprintf(text, sizeof text, "build(%#x, %ld, %s, %s, %s)", static_cast<unsigned>(option),
                  static_cast<long>(reserved), imagePath, label, progress ? "progress" : "none");
    g_calls += text;
    return S_OK;
  }

 private:
  const char* name_;
};

// The writer calls this with a class id to get its image writer. The text "create" is added before
// the id is looked at, so even an unknown id leaves a trace.
std::unique_ptr<IDataImageWriter> RecordingCreator(REFCLSID clsid) {
  g_calls += "create; ";
  if (IsEqualCLSID(clsid, CLSID_DvdImageWriter)) return std::make_unique<RecordingImageWriter>("dvd");
  if (IsEqualCLSID(clsid, CLSID_CdImageWriter)) return std::make_unique<RecordingImageWriter>("cd");
  return nullptr;
}

// Notes whether it was given the recorder's root and with which numbers, then returns `result`,
// which a test can set to a failure.
struct Hook final : IExtraFilesCallBack {
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG a, LONG b) override {
    char text[80];
    std::snprintf(text, sizeof text, "hook(%s, %ld, %ld); ", root == reinterpret_cast<void*>(0x1234) ? "sink" : "?",
                  static_cast<long>(a), static_cast<long>(b));
    g_calls += text;
    return result;
  }
  HRESULT result = S_OK;
};

// The burn callback as far as the writer uses it: its progress interface.
struct ProgressSink final : burnhub::IKdvdProgress {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // These objects live on the stack inside a Callback, so the counts are constant and nothing is
  // ever deleted.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Function(LONG) override { return S_OK; }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    last = percent;
    // A negative `cancelAt` means never cancel. With 0 the very first report already asks for the
    // stop, since every percentage is at least 0.
    if (cancel != nullptr && cancelAt >= 0 && percent >= cancelAt) *cancel = 1;
    return S_OK;
  }
  LONG last = -1;
  LONG cancelAt = -1;
};

struct Callback final : burnhub::ICallBack {
  HRESULT Function(LONG) override { return S_OK; }
  HRESULT Progress(LONG, LONG*) override { return S_OK; }
  HRESULT PostResult(UINT, WPARAM, LPARAM) override { return S_OK; }
  burnhub::IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  burnhub::IKdvdProgress* GetIKdvdProg() override { return &progress; }
  void Reset() override {}
  BOOL IsAbort() override { return FALSE; }
  void SetUserAbort(BOOL) override {}
  ProgressSink progress;
};

// Bit 1 alone picks the CD writer, and bit 2 picks the DVD writer even when bit 1 is set too, as
// the 0x10003 row shows. DVD builds get -1 as the reserved number and CD builds 0. The failing
// rows expect an empty text: with no medium bit, no path or no hook, Write gives up before it
// creates an image writer.
TEST(DataWriter, FlagsPickTheWriterAndItsArguments) {
  struct Case {
    DWORD flags;
    const char* path;
    bool hook, callback;
    HRESULT result;
    const char* calls;
  };
  const Case cases[] = {
      {0x10002, "d.iso", true, true, S_OK, "create; init dvd; sink; hook(sink, 0, 0); build(0x8000000, -1, d.iso, LABEL, progress)"},
      {0x10001, "c.ixa", true, true, S_OK, "create; init cd; sink; hook(sink, 0, 0); build(0x8000000, 0, c.ixa, LABEL, progress)"},
      {0x10003, "d.iso", true, true, S_OK, "create; init dvd; sink; hook(sink, 0, 0); build(0x8000000, -1, d.iso, LABEL, progress)"},
      {0x00001, "c.ixa", true, false, S_OK, "create; init cd; sink; hook(sink, 0, 0); build(0, 0, c.ixa, LABEL, none)"},
      {0x10000, "d.iso", true, true, E_FAIL, ""},
      {0x00000, "d.iso", true, true, E_FAIL, ""},
      {0x10002, "", true, true, E_FAIL, ""},
      {0x10002, nullptr, true, true, E_FAIL, ""},
      {0x10002, "d.iso", false, true, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << (c.path ? c.path : "(null)"));
    g_calls.clear();
    KLXSimpleDataWriter writer(nullptr, &RecordingCreator);
    Hook hook;
    Callback callback;
    EXPECT_EQ(writer.Write(c.flags, "LABEL", c.path, c.hook ? &hook : nullptr, c.callback ? &callback : nullptr),
              c.result);
    // The string is cleared at the start of each round, so this compares the calls of one Write
    // only.
    EXPECT_EQ(g_calls, c.calls);
  }
}

TEST(DataWriter, HookFailureStopsBeforeTheBuild) {
  g_calls.clear();
  KLXSimpleDataWriter writer(nullptr, &RecordingCreator);
  Hook hook;
  // An unusual failure code is used so the test can see that Write returns the hook's own result
  // and not a general one. The text ends after the hook, so Build was not called.
  hook.result = E_OUTOFMEMORY;
  EXPECT_EQ(writer.Write(0x10001, "L", "x.ixa", &hook, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(g_calls, "create; init cd; sink; hook(sink, 0, 0); ");
}

TEST(DataWriter, AnswersItsInterfacesAsOneObject) {
  auto* writer = new KLXSimpleDataWriter;
  // A new writer starts with a count of zero, so the first AddRef makes this test its owner. The
  // two queries add one reference each and both are given back, which leaves the last Release to
  // reach 0.
  writer->AddRef();
  IKLXDataWrite* write = nullptr;
  IUnknown* dual = nullptr;
  ASSERT_EQ(writer->QueryInterface(IID_IKLXDataWrite, reinterpret_cast<void**>(&write)), S_OK);
  ASSERT_EQ(writer->QueryInterface(IID_IKLXSimpleDataWriter, reinterpret_cast<void**>(&dual)), S_OK);
  dual->Release();
  write->Release();
  EXPECT_EQ(writer->Release(), 0u);
}

// ---- real images ----------------------------------------------------------------

// What a PC disc's hook does: a file at the root and a folder tree.
struct TreeHook final : IExtraFilesCallBack {
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
    int index = 0;
    kdvdrec::ImageItemInfo info;
    HRESULT hr = root->AddFileA(rootFile.c_str(), nullptr, nullptr, &index, &info);
    // If the file cannot be added, the tree is not tried, and Write receives the first failure.
    if (FAILED(hr)) return hr;
    kdvdrec::IKdvdFileFolder* added = nullptr;
    return root->AddTreeA(tree.c_str(), nullptr, nullptr, 1, &index, &info, &added);
  }
  std::string rootFile, tree;
};

class DataImage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("datadisc");
    hook.rootFile = (dir / "autorun.inf").string();
    vmbtest::WriteFile(hook.rootFile, "[autorun]\r\nopen=Discstart\r\n");
    const fs::path media = dir / "Media";
    fs::create_directories(media / "Day one");
    // The file sizes meet a 2048-byte sector in different ways: 5000 bytes fill two sectors and
    // 904 bytes of a third, the next file fills exactly one, and the last has no data at all. This
    // name also holds a letter outside ASCII.
    vmbtest::WriteFile(media / "Day one" / "Straße am Meer.jpg", std::string(5000, 'a'));
    vmbtest::WriteFile(media / "AutoSlideShow.kes", std::string(2048, 'k'));
    vmbtest::WriteFile(media / "empty.txt", "");
    hook.tree = media.string();
  }
  // A tool that fails is reported under its name but does not end the test; the caller still gets
  // whatever was printed.
  std::string Run(const std::vector<std::string>& argv) {
    int status = -1;
    std::string out = Capture(argv, &status);
    EXPECT_EQ(status, 0) << argv[0];
    return out;
  }
  fs::path dir;
  TreeHook hook;
};

TEST_F(DataImage, CdImageListsTheTreeUnderJolietAndIsoNames) {
  // Enough names that a folder's directory takes several sectors.
  for (int i = 0; i < 150; ++i) {
    // Joliet stores two bytes for each character, so such a name makes a directory record of about
    // 90 bytes, and 150 of them come to more than 13,000 bytes. Each file holds its own number as
    // its content.
    vmbtest::WriteFile(fs::path(hook.tree) / "Many" / ("Holiday picture number " + std::to_string(i) + ".jpg"),
                       std::to_string(i));
  }
  const fs::path image = dir / "disc.ixa";
  KLXSimpleDataWriter writer;
  Callback callback;
  ASSERT_EQ(writer.Write(0x10001, "SLIDESHOW", image.c_str(), &hook, &callback), S_OK);
  EXPECT_EQ(callback.progress.last, 100);

  const std::string joliet = Run({"isoinfo", "-l", "-J", "-i", image.string()});
  EXPECT_NE(joliet.find("Directory listing of /Media/Day one/"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("5000"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("AutoSlideShow.kes"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("autorun.inf"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("empty.txt"), std::string::npos) << joliet;
  const std::string iso = Run({"isoinfo", "-l", "-i", image.string()});
  // Without -J the tool reads the plain ISO names, which are upper case and end in a version
  // number.
  EXPECT_NE(iso.find("AUTORUN.INF;1"), std::string::npos) << iso;
  size_t many = 0;
  // Stepping on by one after each match keeps the search from finding the same place again.
  // Exactly 150 hits mean that no name is lost or doubled where the directory crosses a sector.
  for (size_t at = 0; (at = joliet.find("Holiday picture number ", at)) != std::string::npos; ++at) ++many;
  EXPECT_EQ(many, 150u);
  // The content "149" shows that the entry points to the data of the right file and not just to
  // some file of the same length.
  EXPECT_EQ(Run({"isoinfo", "-J", "-x", "/Media/Many/Holiday picture number 149.jpg;1", "-i", image.string()}), "149");
  EXPECT_NE(Run({"isoinfo", "-d", "-i", image.string()}).find("Volume id: SLIDESHOW"), std::string::npos);
  // The data comes back as written (Joliet names carry the version too).
  EXPECT_EQ(Run({"isoinfo", "-J", "-x", "/Media/AutoSlideShow.kes;1", "-i", image.string()}),
            std::string(2048, 'k'));
  EXPECT_EQ(Run({"isoinfo", "-x", "/AUTORUN.INF;1", "-i", image.string()}),
            "[autorun]\r\nopen=Discstart\r\n");
}

TEST_F(DataImage, DvdImageHoldsTheTreeForXorriso) {
  const fs::path image = dir / "disc.iso";
  KLXSimpleDataWriter writer;
  ASSERT_EQ(writer.Write(0x10002, "SLIDESHOW", image.c_str(), &hook, nullptr), S_OK);
  const std::string found =
      Run({"xorriso", "-abort_on", "FAILURE", "-indev", image.string(), "-find", "/Media", "-type", "f"});
  EXPECT_NE(found.find("'/Media/AutoSlideShow.kes'"), std::string::npos) << found;
  // The name is matched only up to the letters before the ß, so the check does not depend on how
  // the tool prints that letter.
  EXPECT_NE(found.find("'/Media/Day one/Stra"), std::string::npos) << found;
  const fs::path out = dir / "back.kes";
  // xorriso refuses to copy files out of an image unless -osirrox is switched on.
  Run({"xorriso", "-abort_on", "FAILURE", "-osirrox", "on", "-indev", image.string(), "-extract",
       "/Media/AutoSlideShow.kes", out.string()});
  EXPECT_EQ(vmbtest::ReadFile(out), std::string(2048, 'k'));
  // udfinfo reads the UDF side of the image, so the label has to be there as well as in the ISO
  // part.
  EXPECT_NE(Run({"udfinfo", image.string()}).find("SLIDESHOW"), std::string::npos);
}

// Whatever a computer opens the disc with lists every file under its own
// name with its own size, and nothing else: xorriso's walk of the tree, on
// the CD and the DVD (no empty video folders on a data DVD).
TEST_F(DataImage, EveryFileIsListedWithItsNameAndSize) {
  // 6145 bytes reach one byte into a fourth sector, so a listing that gave sizes rounded up to
  // whole sectors would show 8192 and fail.
  vmbtest::WriteFile(fs::path(hook.tree) / "Day one" / "clip.mpg", std::string(3 * 2048 + 1, 'v'));
  std::map<std::string, uintmax_t> expected = {{"/autorun.inf", fs::file_size(hook.rootFile)}};
  for (const auto& entry : fs::recursive_directory_iterator(hook.tree)) {
    if (entry.is_regular_file()) {
      // The expected names are built from the source folder itself, relative to it and under
      // /Media, the place where the hook's tree lands in the image.
      expected["/Media/" + fs::relative(entry.path(), hook.tree).string()] = entry.file_size();
    }
  }
  for (const auto& [flags, name] : {std::pair{0x10001u, "disc.ixa"}, std::pair{0x10002u, "disc.iso"}}) {
    SCOPED_TRACE(name);
    const fs::path image = dir / name;
    KLXSimpleDataWriter writer;
    ASSERT_EQ(writer.Write(flags, "SLIDESHOW", image.c_str(), &hook, nullptr), S_OK);
    const std::string listing = Run({"xorriso", "-abort_on", "FAILURE", "-joliet", "on", "-indev", image.string(),
                                     "-find", "/", "-exec", "lsdl"});
    std::map<std::string, uintmax_t> found;
    std::set<std::string> folders;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      // "-rw-r--r--    1 0        0            5000 Jan  1 00:00 '/Media/...'"
      const size_t quote = line.find(" '");
      // Only lines that end in a quoted path are entries of the listing; other lines of the tool's
      // output are passed over.
      if (line.empty() || quote == std::string::npos || line.back() != '\'') continue;
      // `quote` is the position of the space before the opening quote, so the path starts two
      // characters later. For the line "x '/a'", with length 6 and quote 1, the path length is 6 -
      // 1 - 3 = 2, which is "/a".
      if (line[0] == 'd') folders.insert(line.substr(quote + 2, line.size() - quote - 3));
      if (line[0] != '-') continue;
      std::istringstream fields(line.substr(0, quote));
      std::string mode, links, user, group;
      uintmax_t size = 0;
      // The size is the fifth field, so the four before it have to be read to reach it.
      fields >> mode >> links >> user >> group >> size;
      found[line.substr(quote + 2, line.size() - quote - 3)] = size;
    }
    EXPECT_EQ(found, expected) << listing;
    // The whole set is compared, so one folder too many fails the test just as a missing one does.
    EXPECT_EQ(folders, (std::set<std::string>{"/", "/Media", "/Media/Day one"})) << listing;
  }
}

TEST_F(DataImage, CancelledOrFailedImageLeavesNoFile) {
  const fs::path image = dir / "disc.ixa";
  KLXSimpleDataWriter writer;
  Callback callback;
  callback.progress.cancelAt = 0;
  // The first progress report asks for the stop, and Write answers E_ABORT.
  EXPECT_EQ(writer.Write(0x10001, "X", image.c_str(), &hook, &callback), E_ABORT);
  EXPECT_FALSE(fs::exists(image));
  // A source file that went away since the hook added it.
  struct GoneHook final : IExtraFilesCallBack {
    HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
      int index = 0;
      kdvdrec::ImageItemInfo info;
      const HRESULT hr = root->AddFileA(path.c_str(), nullptr, nullptr, &index, &info);
      // The file is removed only after it was added successfully, so the trouble comes when the
      // image is built and not in the hook. The exact error code is left open.
      fs::remove(path);
      return hr;
    }
    std::string path;
  } gone;
  gone.path = hook.rootFile;
  // The same writer object is used again after the cancelled run, and the target is again expected
  // to be absent afterwards.
  EXPECT_TRUE(FAILED(writer.Write(0x10001, "X", image.c_str(), &gone, nullptr)));
  EXPECT_FALSE(fs::exists(image));
}

}  // namespace
}  // namespace discplan
