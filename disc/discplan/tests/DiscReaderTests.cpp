// The disc folder reader: VCD and SVCD folders and a DVD folder made at
// test time (clips from ffmpeg, the DVD by dvdauthor, read through the
// recorder's component), and the title copy with its progress, abort and
// failures over streams that misbehave.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/mux/TitleStreamSource.h"
#include "platform/Modules.h"
#include "read/KLXDVDVRDiscReader.h"
#include "read/TitleCopy.h"
#include "testing/TestEnvironment.h"

namespace discplan {
namespace {

namespace fs = std::filesystem;

// Reads disc folders made on the spot and copies title streams to files. ffmpeg and dvdauthor,
// started through RunQuietIn, supply the real material; it returns their exit code, or -1 if the
// program did not start or did not exit normally. The copy tests use a fake stream and a progress
// recorder instead, so that piece sizes, percentages and failures are exact. The reader tests
// share one path: make a reader, open a folder, query it by title index counted from 0, and expect
// the last Release to return 0.
int RunQuietIn(std::vector<const char*> args, const fs::path& folder) {
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes only in the child, so relative names such as clip.mpg resolve there while
  // the test process keeps its own working folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A signal can break off the wait, and only that case is tried again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that is missing counts as 0 bytes and nothing is thrown. Where an empty file must be told
// from a missing one, the test has to ask for its existence as well.
std::uintmax_t SizeOf(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// A new reader starts with a count of zero; the AddRef makes the caller the owner, who ends it
// with Release.
KLXDVDVRDiscReader* NewReader() {
  auto* reader = new KLXDVDVRDiscReader;
  reader->AddRef();
  return reader;
}

// Progress of a copy: the percentages heard, an abort at a given call.
struct CopyProgress final : IKLXCopyProgress {
  HRESULT Reserved() override { return S_OK; }
  HRESULT Progress(LONG percent, LONG* abort) override {
    heard.push_back(percent);
    // The current call is already in `heard`, hence the + 1: calls are counted from 0, and a value
    // of 2 aborts at the third one.
    if (abortAtCall >= 0 && static_cast<int>(heard.size()) == abortAtCall + 1) *abort = 1;
    return S_OK;
  }
  std::vector<LONG> heard;
  int abortAtCall = -1;
};

// A title stream of a given size whose reads are recorded; it can stop
// giving bytes early.
class FakeStream final : public kdvdrec::IKdvdTitleStream {
 public:
  // `size` is what the stream claims to hold, and `endsAt` is where its bytes really run out. The
  // default lies beyond any size, so such a stream keeps its promise.
  explicit FakeStream(std::uint64_t size, std::uint64_t endsAt = UINT64_MAX) : size_(size), endsAt_(endsAt) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kdvdrec::IKdvdTitleStream::Iid())) return E_NOINTERFACE;
    *ppv = static_cast<kdvdrec::IKdvdTitleStream*>(this);
    AddRef();
    return S_OK;
  }
  // The count is kept for checking only and never deletes the object, which lives on the stack. It
  // starts at 1, so a copy that returns every reference it takes leaves it at 1.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetSize(std::uint64_t* size) override {
    *size = size_;
    return S_OK;
  }
  HRESULT Seek(std::uint64_t position) override {
    position_ = position;
    return S_OK;
  }
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override {
    const std::uint64_t end = std::min(size_, endsAt_);
    // At or past the end the read still succeeds but gives 0 bytes. The copy therefore has to
    // notice an early end by the count, because no error code tells it.
    const auto n = static_cast<std::uint32_t>(position_ >= end ? 0 : std::min<std::uint64_t>(bytes, end - position_));
    std::memset(buffer, 'x', n);
    reads.push_back(n);
    *read = n;
    return S_OK;
  }
  // Lock and Unlock move one counter up and down, so 0 after a copy means they were balanced, on
  // the failing paths too.
  HRESULT Lock() override {
    ++locked;
    return S_OK;
  }
  HRESULT Unlock() override {
    --locked;
    return S_OK;
  }
  long refs = 1;
  int locked = 0;
  std::vector<std::uint32_t> reads;

 private:
  std::uint64_t size_, endsAt_, position_ = 0;
};

TEST(TitleCopy, PiecesProgressAndTheEnd) {
  const fs::path dir = vmbtest::MakeScratchDir("copy");
  {  // 200,000 bytes: four reads, the percentages before each, 100 at the end.
    FakeStream stream(200000);
    CopyProgress progress;
    EXPECT_EQ(CopyTitleStreamToFile(S_OK, &stream, (dir / "a").c_str(), &progress), S_OK);
    // The copy reads in pieces of 65536 bytes. Three of them make 196608, which leaves 3392 for
    // the last.
    EXPECT_EQ(stream.reads, (std::vector<std::uint32_t>{65536, 65536, 65536, 3392}));
    // Each percentage is the part done before a read, rounded down: 65536 of 200000 is 32.8 and
    // gives 32, 131072 gives 65, and 196608 gives 98.
    EXPECT_EQ(progress.heard, (std::vector<LONG>{0, 32, 65, 98, 100}));
    EXPECT_EQ(SizeOf(dir / "a"), 200000u);
    EXPECT_EQ(stream.locked, 0);
    EXPECT_EQ(stream.refs, 1);
  }
  {  // An empty stream makes an empty file.
    FakeStream stream(0);
    CopyProgress progress;
    EXPECT_EQ(CopyTitleStreamToFile(S_OK, &stream, (dir / "b").c_str(), &progress), S_OK);
    // SizeOf also answers 0 for a missing file, so the existence is checked separately.
    EXPECT_TRUE(fs::exists(dir / "b"));
    EXPECT_EQ(SizeOf(dir / "b"), 0u);
    // With a size of 0 there is no share to work out, and the closing 100 is the only report.
    EXPECT_EQ(progress.heard, (std::vector<LONG>{100}));
  }
}

TEST(TitleCopy, AbortAndFailuresKeepWhatWasWrittenAndStillReport100) {
  const fs::path dir = vmbtest::MakeScratchDir("copyfail");
  // `opened` is the result of opening the stream, which is handed to the copy along with the
  // stream. `kept` is the size of the target afterwards, because a broken copy leaves its partial
  // file in place.
  struct Case {
    const char* name;
    std::uint64_t size, endsAt;
    int abortAtCall;
    std::string target;
    HRESULT opened;
    bool stream;
    HRESULT result;
    std::uintmax_t kept;
  };
  // Two of the folders on this path do not exist, so the file cannot be created.
  const std::string missing = (dir / "no" / "such" / "file").string();
  // The abort comes at the report before the third read, when two pieces, 131072 bytes, are
  // already written. The short stream gives 65536 and then 34464 bytes, so 100000 are kept.
  // /dev/full is a Linux device on which every write fails for lack of space. In the last row the
  // failed open result comes back unchanged, ahead of the complaint about the absent stream.
  const Case cases[] = {
      {"abort before the third read", 200000, UINT64_MAX, 2, "abort", S_OK, true, E_ABORT, 131072},
      {"stream ends early", 200000, 100000, -1, "short", S_OK, true, MakeHresult(0x8004138Du), 100000},
      {"target cannot be made", 1000, UINT64_MAX, -1, missing, S_OK, true, KLX_E_TARGET_FILE, 0},
      {"disk full", 200000, UINT64_MAX, -1, "/dev/full", S_OK, true, MakeHresult(0x8004138Eu), 0},
      {"no stream", 1000, UINT64_MAX, -1, "none", S_OK, false, KLX_E_NO_STREAM, 0},
      {"stream failed", 1000, UINT64_MAX, -1, "none", E_OUTOFMEMORY, false, E_OUTOFMEMORY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStream stream(c.size, c.endsAt);
    CopyProgress progress;
    progress.abortAtCall = c.abortAtCall;
    // Targets with an absolute path are used as they stand; the others go into the scratch folder.
    const fs::path target = c.target.front() == '/' ? fs::path(c.target) : dir / c.target;
    EXPECT_EQ(CopyTitleStreamToFile(c.opened, c.stream ? &stream : nullptr, target.c_str(), &progress), c.result);
    // Even a copy that never starts must report 100, so that a progress display waiting for the
    // end is always closed.
    ASSERT_FALSE(progress.heard.empty());
    EXPECT_EQ(progress.heard.back(), 100);
    // Sizes are compared only for targets inside the scratch folder that a copy really began to
    // write.
    if (c.target.front() != '/' && c.target != "none") {
      EXPECT_EQ(SizeOf(target), c.kept);
    }
    EXPECT_EQ(stream.locked, 0);
    EXPECT_EQ(stream.refs, 1);
  }
}

// An MPEG clip that each test's folders are made of.
class DiscFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("discfolders");
    // Makes two seconds of plain blue picture at 25 frames a second, without sound. The ASSERT in
    // SetUp keeps the test body from running if ffmpeg is absent or fails.
    ASSERT_EQ(RunQuietIn({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=720x576:r=25", "-t", "2",
                          "-target", "pal-dvd", "-an", "clip.mpg"},
                         dir),
              0);
    clip = dir / "clip.mpg";
  }
  fs::path Folder(const std::string& name, const std::vector<std::string>& files) {
    const fs::path root = dir / name;
    for (const std::string& f : files) {
      // For a name that ends in a slash, parent_path is the name without it, so this line creates
      // the folder itself and the next one skips the copy.
      fs::create_directories((root / f).parent_path());
      if (f.back() == '/') continue;
      // Every file is a copy of the clip, even INFO.VCD. The reader therefore has to recognise
      // these discs by the names of their files, as the contents say nothing.
      fs::copy_file(clip, root / f, fs::copy_options::overwrite_existing);
    }
    return root;
  }
  fs::path dir, clip;
};

TEST_F(DiscFolders, VideoCdKindsTitlesAndFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    DWORD kind;
    LONG titles;
    LONG index;
    const char* file;  // the title file of `index`, below the folder
  };
  // The first row has a folder named like a track, OLD.DAT, which must not be counted as a title.
  // The music row has one title but asks for the file of index 2: the name is worked out from the
  // index, 2 giving MUSIC03, whether or not such a file exists. The last row shows that lower-case
  // names and an SVCD with its tracks in mpegav are accepted.
  const Case cases[] = {
      {"vcd", {"VCD/INFO.VCD", "MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/OLD.DAT/"}, kDiscKindVcd, 2, 1,
       "MPEGAV/AVSEQ02.DAT"},
      {"music", {"VCD/INFO.VCD", "MPEGAV/MUSIC01.DAT"}, kDiscKindVcd, 1, 2, "MPEGAV/MUSIC03.DAT"},
      {"svcd", {"SVCD/INFO.SVD", "MPEG2/AVSEQ01.MPG"}, kDiscKindSvcd, 1, 0, "MPEG2/AVSEQ01.MPG"},
      {"svcd copy", {"svcd/info.svd", "mpegav/avseq01.mpg", "mpegav/avseq02.mpg"}, kDiscKindSvcd, 2, 1,
       "mpegav/avseq02.mpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = Folder(c.name, c.files);
    KLXDVDVRDiscReader* reader = NewReader();
    ASSERT_EQ(reader->Open(root.c_str(), 0, 0), S_OK);
    DWORD kind = 0;
    EXPECT_EQ(reader->GetDiscKind(&kind), S_OK);
    EXPECT_EQ(kind, c.kind);
    LONG titles = 0;
    EXPECT_EQ(reader->GetTitleCount(&titles), S_OK);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(reader->TitleFile(c.index), (root / c.file).string());
    VcdTitleAttributes attributes{};
    // Index 4 is beyond the titles of all these folders and still succeeds, since the number is
    // just the index plus one. Callers must take the range from GetTitleCount.
    EXPECT_EQ(reader->GetTitleInfo(4, &attributes), S_OK);
    EXPECT_EQ(attributes.number, 5);
    EXPECT_EQ(attributes.visible, 1);
    DWORD caps = 0;
    EXPECT_EQ(reader->GetDiscCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, 0x00010002u);
    IUnknown* query = nullptr;
    // A VCD or SVCD has no disc query to offer, which is a different answer from that of a reader
    // with nothing open.
    EXPECT_EQ(reader->GetDiscQuery(&query), E_NOINTERFACE);
    LONG count = 0;
    BYTE order[4] = {9, 9, 9, 9};
    EXPECT_EQ(reader->GetTitleOrder(&count, order), S_OK);
    EXPECT_EQ(count, c.titles);
    EXPECT_EQ(order[0], 0);
    // The first title's bytes copied whole.
    const fs::path copy = dir / "copy.mpg";
    // The progress argument may be null. The copy must have the same size as the clip that the
    // track was made from.
    EXPECT_EQ(reader->CopyTitleToFile(0, copy.c_str(), nullptr), S_OK);
    EXPECT_EQ(SizeOf(copy), SizeOf(clip));
    IKXTitleInfo* title = nullptr;
    ASSERT_EQ(reader->GetTitle(0, &title), S_OK);
    EXPECT_EQ(title->GetJ(), 1);
    title->Release();
    // Each track is one chapter, numbered 1; nothing is made for others.
    IKXChapter* chapter = nullptr;
    // Titles count from 0 but chapters from 1, so the last title is `titles - 1` and its only
    // chapter is 1.
    ASSERT_EQ(reader->GetChapter(c.titles - 1, 1, &chapter), S_OK);
    chapter->Release();
    // The pairs are a title before the first, a title past the last, and chapters 0 and 2 on
    // either side of the only valid one. The pointer must stay null each time.
    for (const auto& [t, m] : {std::pair<LONG, LONG>{-1, 1}, {c.titles, 1}, {0, 0}, {0, 2}}) {
      chapter = nullptr;
      EXPECT_EQ(reader->GetChapter(t, m, &chapter), E_INVALIDARG) << t << " " << m;
      EXPECT_EQ(chapter, nullptr);
    }
    IKXDiscInfo* info = nullptr;
    ASSERT_EQ(reader->GetDiscInfo(&info), S_OK);
    EXPECT_EQ(info->GetInfoC(), 0);
    info->Release();
    // A chapter, title or info object that still held the reader would make this count larger than
    // 0.
    EXPECT_EQ(reader->Release(), 0u);
  }
}

TEST_F(DiscFolders, NothingOpenAnswersNotOpen) {
  KLXDVDVRDiscReader* reader = NewReader();
  DWORD value = 0;
  LONG count = 0;
  IUnknown* unknown = nullptr;
  IKXTitleInfo* title = nullptr;
  IKXChapter* chapter = nullptr;
  IKXDiscInfo* info = nullptr;
  BYTE record[48];
  // All these calls are made on a reader that was never opened. Some pass a null or a buffer with
  // no set contents, so the check for an open disc has to come before the arguments are used.
  const HRESULT results[] = {
      reader->GetDiscKind(&value),         reader->GetDiscInfo(&info),
      reader->GetTitleCount(&count),       reader->GetTitleInfo(0, record),
      reader->GetTitleMediaInfo(0, 0, record), reader->GetTitle(0, &title),
      reader->GetChapter(0, 1, &chapter),  reader->OpenTitleStream(0, &unknown),
      reader->CopyTitleToFile(0, "x", nullptr), reader->GetTitleOrder(&count, nullptr),
      reader->GetDiscCapabilities(&value), reader->GetDiscAccess(&unknown),
      reader->GetDiscQuery(&unknown),      reader->GetDiscQueryBase(&unknown),
      reader->UpdateDisc("x", nullptr, nullptr, 0),
  };
  for (HRESULT hr : results) EXPECT_EQ(hr, KLX_E_NOT_OPEN);
  // An empty path and a null path are treated alike, and neither leaves the reader open.
  EXPECT_EQ(reader->Open("", 0, 0), KLX_E_NO_FOLDER);
  EXPECT_EQ(reader->Open(nullptr, 0, 0), KLX_E_NO_FOLDER);
  EXPECT_EQ(reader->Release(), 0u);
}

// A DVD folder that dvdauthor makes: one title with two chapters and a
// second title, read through the recorder's registered component.
TEST_F(DiscFolders, DvdFolderThroughTheRecorder) {
  HMODULE module = LoadLibrary("KdvdRec");
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  // The reader finds the recorder's component through its registration, so this has to happen
  // before the first Open of a DVD folder.
  ASSERT_EQ(reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer"))(), S_OK);
  const fs::path work = dir / "dvd";
  fs::create_directories(work);
  fs::copy_file(clip, work / "clip.mpg", fs::copy_options::overwrite_existing);
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before dvdauthor reads it. The second chapter of the first title starts at 1.2 seconds.
  std::ofstream(work / "disc.xml") << R"(<dvdauthor dest="out">
  <vmgm/>
  <titleset>
    <titles>
      <pgc><vob file="clip.mpg" chapters="0,0:00:01.200"/></pgc>
      <pgc><vob file="clip.mpg"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
)";
  // dvdauthor takes the video standard from this variable when the project file does not name one.
  setenv("VIDEO_FORMAT", "PAL", 1);
  ASSERT_EQ(RunQuietIn({"dvdauthor", "-x", "disc.xml"}, work), 0);

  // A folder that is no disc leaves nothing behind: the same reader then
  // opens the disc.
  KLXDVDVRDiscReader* failed = NewReader();
  fs::create_directories(dir / "empty");
  // After the failed Open the reader must be back in its not-open state, or the second Open on the
  // same object could not start afresh.
  EXPECT_TRUE(FAILED(failed->Open((dir / "empty").c_str(), 0, 0)));
  EXPECT_EQ(failed->DiscKind(), KLXDVDVRDiscReader::kNotOpen);
  EXPECT_EQ(failed->Open((work / "out").c_str(), 0, 0), S_OK);
  EXPECT_EQ(failed->DiscKind(), KLXDVDVRDiscReader::kDvd);
  EXPECT_EQ(failed->Release(), 0u);

  KLXDVDVRDiscReader* reader = NewReader();
  ASSERT_EQ(reader->Open((work / "out").c_str(), 0, 0), S_OK);
  DWORD kind = 0;
  ASSERT_EQ(reader->GetDiscKind(&kind), S_OK);
  // Only the two lowest bits are compared; the others are left out of the check.
  EXPECT_EQ(kind & 3, kdvdrec::kDiscVideoTs);
  LONG titles = 0;
  ASSERT_EQ(reader->GetTitleCount(&titles), S_OK);
  ASSERT_EQ(titles, 2);
  kdvdrec::DiscProgramInfo program{};
  ASSERT_EQ(reader->GetTitleInfo(0, &program), S_OK);
  // The title asked for by index 0 carries the number 1.
  EXPECT_EQ(program.number, 1);
  EXPECT_EQ(program.chapterCount, 2);
  IKXChapter* chapter = nullptr;
  ASSERT_EQ(reader->GetChapter(0, 2, &chapter), S_OK);
  LONG frame = -1, value = 0;
  DWORD flags = 0;
  chapter->GetInfo(&frame, &value, &flags);
  EXPECT_EQ(frame, 30);  // 1.2 s at 25 frames a second
  chapter->Release();
  // The first title has two chapters, so 3 is the first number too many, and index 2 is the first
  // title that does not exist.
  for (const auto& [t, m] : {std::pair<LONG, LONG>{-1, 1}, {0, 0}, {0, 3}, {2, 1}}) {
    chapter = nullptr;
    EXPECT_EQ(reader->GetChapter(t, m, &chapter), E_INVALIDARG) << t << " " << m;
    EXPECT_EQ(chapter, nullptr);
  }
  LONG count = 0;
  BYTE order[2] = {9, 9};
  ASSERT_EQ(reader->GetTitleOrder(&count, order), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
  DWORD caps = 0;
  ASSERT_EQ(reader->GetDiscCapabilities(&caps), S_OK);
  // The mask picks the two abilities the copy below relies on, so other bits may be set without
  // failing the test.
  EXPECT_EQ(caps & (kDiscHasTitles | kDiscCanCopyTitles), kDiscHasTitles | kDiscCanCopyTitles);
  IUnknown* query = nullptr;
  IUnknown* base = nullptr;
  ASSERT_EQ(reader->GetDiscQuery(&query), S_OK);
  ASSERT_EQ(reader->GetDiscQueryBase(&base), S_OK);
  EXPECT_NE(query, nullptr);
  EXPECT_NE(base, nullptr);
  IKXTitleInfo* title = nullptr;
  ASSERT_EQ(reader->GetTitle(1, &title), S_OK);
  title->Release();
  IKXDiscInfo* info = nullptr;
  ASSERT_EQ(reader->GetDiscInfo(&info), S_OK);
  info->Release();

  // The second title's stream copied whole: every sector it lists.
  const fs::path copy = dir / "title2.vob";
  CopyProgress progress;
  ASSERT_EQ(reader->CopyTitleToFile(1, copy.c_str(), &progress), S_OK);
  EXPECT_GT(SizeOf(copy), 0u);
  // DVD video is stored in sectors of 2048 bytes, so a copy of whole sectors leaves no remainder.
  EXPECT_EQ(SizeOf(copy) % 2048, 0u);
  EXPECT_EQ(progress.heard.back(), 100);
  // The reader has to be gone before the component is unregistered on the next line, and the 0
  // shows that nothing else still holds it.
  EXPECT_EQ(reader->Release(), 0u);
  reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllUnregisterServer"))();
}

}  // namespace
}  // namespace discplan
