// The DVD disc compiler against a recording engine: the whole call log of
// four projects (commands as text) against golden files, progress and
// title-set reports, the checking chains' sizes, stream requests, and the
// failures a compile reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DiscTools.h"
#include "DiscplanTestSupport.h"
#include "dvd/KLXDVDDiscCompiler.h"
#include "dvd/KLXOnDiscDVDDiscCompiler.h"

namespace discplan {
namespace {

// Gives the command's eight bytes as uppercase hex, then two spaces and the decoder's wording.
// Several tests search the log for the hex part, such as "71 00 00 0F 00 C5 00 00", so its case
// and single spaces must stay as they are, and the golden files hold the whole text.
std::string Text(const KdvdCommand& c) {
  DVDCommandDecoder decoder;
  // Eight two-digit bytes and seven spaces make 23 characters, 24 with the terminator.
  char hex[32];
  std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X %02X %02X %02X %02X", c.bytes[0], c.bytes[1], c.bytes[2],
                c.bytes[3], c.bytes[4], c.bytes[5], c.bytes[6], c.bytes[7]);
  return std::string(hex) + "  " + decoder.Decode(c.bytes);
}

// Cuts the directory off, so "/media/a.mpg" is logged as "a.mpg". A name without a slash passes
// unchanged, and a null path becomes "-" so that an absent audio or picture still shows in the log
// line.
std::string Base(const char* path) {
  if (path == nullptr) return "-";
  const std::string p(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// An authoring engine and writer that write down every call.
class RecordingEngine final : public IDvdEngineAuthoring, public IDvdEngineWriter {
 public:
  // Refuses whatever is asked. The fixture hands over the authoring and writer interfaces as two
  // separate pointers through UseEngine instead.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is a plain number and nothing is deleted at zero, because the engine is a member of
  // the fixture. TearDown compares it with 1 to find references the compiler kept.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }

  // Restarts the numbering of menus and titles but leaves the log and buildResult alone. After a
  // second compile the log therefore holds both runs, and a test that wants just one run's text
  // clears the log itself.
  HRESULT BeginAuthoring() override {
    Line("BeginAuthoring");
    vmgMenus = 0;
    vtsMenus.clear();
    titles.clear();
    return S_OK;
  }
  HRESULT AddTitle(const KdvdVideoTitleRecord*) override { return E_NOTIMPL; }
  HRESULT AddVtsMenu(const KdvdMenuRecord*) override { return E_NOTIMPL; }
  // First Play has a single command list, logged under the same "pre" label that titles and menus
  // use for their first list.
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) override {
    Line("SetFirstPlayCommands " + std::to_string(count));
    Commands("pre", count, commands);
    return S_OK;
  }
  HRESULT SetVmgEntryCommands(DWORD, DWORD, const KdvdCommand*) override { return E_NOTIMPL; }
  HRESULT SetMenuBindOption(DWORD value, DWORD reserved) override {
    Line("SetMenuBindOption " + std::to_string(value) + " " + std::to_string(reserved));
    return S_OK;
  }
  // The line is written before the result is returned, so a build made to fail still shows in the
  // log. Progress is noted as present or absent, since a pointer's value would differ from run to
  // run.
  HRESULT BuildFolder(LPCSTR folder, burnhub::IKdvdProgress* progress) override {
    Line(std::string("BuildFolder ") + folder + (progress ? " progress" : " no-progress"));
    return buildResult;
  }
  HRESULT AddStillTitle(const KdvdPhotoTitleRecord*) override { return E_NOTIMPL; }
  HRESULT GetMaxValue(DWORD*) override { return E_NOTIMPL; }
  // Place has to come first, because the log line ends with the set and title numbers it assigns.
  // Chapters are written as entry frame and cell command: frame 250 with cell command 1 reads "
  // 250/1".
  HRESULT AddTitleEx(const KdvdVideoTitleRecord* r, DWORD* set, DWORD* title) override {
    Place(set, title);
    std::string chapters;
    for (int i = 0; i < r->chapterCount; ++i) {
      chapters += " " + std::to_string(r->chapters[i].entryFrame) + "/" + std::to_string(r->chapters[i].cellCommand);
    }
    Line("AddTitleEx " + Base(r->paths) + " audio " + Base(r->audioPath) + " chapters" + chapters + " -> " +
         std::to_string(*set) + "," + std::to_string(*title));
    return S_OK;
  }
  // Shares Place with AddTitleEx, so still and video titles are numbered in one sequence, in the
  // order they are added.
  HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* r, DWORD* set, DWORD* title) override {
    Place(set, title);
    Line("AddStillTitleEx pal " + std::to_string(r->pal) + " audio " + Base(r->audioPath) + " -> " +
         std::to_string(*set) + "," + std::to_string(*title));
    return S_OK;
  }
  // One array carries the three lists back to back: pre, then post, then cell. With 2 pre, 1 post
  // and 3 cell commands, post is element 2 and cell starts at element 3. The log counts each list
  // from 1 again.
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                           const KdvdCommand* commands) override {
    Line("SetTitleCommands " + std::to_string(set) + "," + std::to_string(title));
    Commands("pre", pre, commands);
    Commands("post", post, commands + pre);
    Commands("cell", cell, commands + pre + post);
    return S_OK;
  }
  HRESULT SetChapterEntryFrames(DWORD, DWORD, DWORD, const kdvdrec::KdvdChapterEntry*) override { return E_NOTIMPL; }
  HRESULT AddVmgMenu(const KdvdMenuRecord* m, DWORD* number) override {
    *number = ++vmgMenus;
    std::string what = "AddVmgMenu " + std::to_string(*number);
    // A menu with no button, background or video gets its number and nothing else on the line. The
    // checking-chain test relies on this when it looks for "AddVmgMenu 54" with the newline
    // straight after it.
    if (m->buttonCount > 0 || m->backgroundPath || m->videoPath) {
      what += " buttons " + std::to_string(m->buttonCount) + " still " + Base(m->backgroundPath) + " video " +
              Base(m->videoPath) + " audio " + Base(m->audioPath) + " time " + std::to_string(m->stillSeconds) +
              " start " + std::to_string(m->firstButton) + " flags " + std::to_string(m->flags);
    }
    Line(what);
    // The record packs its commands the way SetTitleCommands does, so each list starts where the
    // counts of the earlier ones end.
    Commands("pre", m->preCommandCount, m->commands);
    Commands("post", m->postCommandCount, m->commands + m->preCommandCount);
    Commands("cell", m->cellCommandCount, m->commands + m->preCommandCount + m->postCommandCount);
    return S_OK;
  }
  // Logs a menu's commands when they are set after the menu was added. The lines AddVmgMenu wrote
  // earlier stay in the log, so a golden file shows both states in call order.
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands) override {
    Line("SetVmgMenuCommands " + std::to_string(menu));
    Commands("pre", pre, commands);
    Commands("post", post, commands + pre);
    Commands("cell", cell, commands + pre + post);
    return S_OK;
  }
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) override {
    Line("SetVmgMenuButtonCommand " + std::to_string(menu) + " " + std::to_string(button) + ": " + Text(*command));
    return S_OK;
  }
  // Menus are numbered separately in each title set: the map creates a zero for a set on first
  // use, so its first menu becomes 1. The pre commands alone are logged here, so a change to the
  // record's other fields would not show in a golden file.
  HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* m, DWORD* number) override {
    *number = ++vtsMenus[set];
    Line("AddVtsMenuEx " + std::to_string(set) + " " + std::to_string(*number));
    Commands("pre", m->preCommandCount, m->commands);
    return S_OK;
  }

  // Writer
  HRESULT SetUp() override {
    // The "Writer" prefix sets these lines apart from the authoring calls. The failure test
    // searches for that word to show that no image was started.
    Line("Writer SetUp");
    return S_OK;
  }
  HRESULT SetSourceFolder(LPCSTR folder) override {
    Line(std::string("Writer SetSourceFolder ") + folder);
    return S_OK;
  }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  // Reports success with a null root, so a caller gets no folder to add files to. The log line is
  // what matters: its absence shows that the compiler did not ask.
  HRESULT GetImageRoot(kdvdrec::IKdvdFileFolder** root) override {
    Line("Writer GetImageRoot");
    *root = nullptr;
    return S_OK;
  }
  // The progress word ends the line, so a test can search for "no-progress" plus the newline from
  // the position of WriteImage onwards.
  HRESULT WriteImage(DWORD option, DWORD reserved, LPCSTR image, LPCSTR label,
                     burnhub::IKdvdProgress* progress) override {
    Line("Writer WriteImage " + std::to_string(option) + " " + std::to_string(reserved) + " " + image + " " + label +
         (progress ? " progress" : " no-progress"));
    return S_OK;
  }

  // Hands out set and title numbers, both from 1, by the count of titles so far. The 1st title
  // gets 1,1, the 99th gets 1,99 and the 100th gets 2,1. FakeRecorder also calls this for titles
  // already on a disc, so they take their turn in the same sequence.
  void Place(DWORD* set, DWORD* title) {
    // Ninety-nine titles a set.
    const DWORD n = static_cast<DWORD>(titles.size());
    *set = n / 99 + 1;
    *title = n % 99 + 1;
    // The size of this list is what is used: here for the next number, and in
    // FakeRecorder::UpdateTitles for how many disc-wide numbers to fill in.
    titles.push_back(n);
  }
  // Each entry ends with a newline, which lets tests match the end of a line and tell "AddVmgMenu
  // 5" from "AddVmgMenu 54".
  void Line(const std::string& text) { log += text + "\n"; }
  // Numbers commands from 1, so "pre 103" is the element at index 102. With a count of zero
  // nothing is logged and the pointer is not read, so it may then be null.
  void Commands(const char* kind, DWORD count, const KdvdCommand* commands) {
    for (DWORD i = 0; i < count; ++i) Line(std::string("  ") + kind + " " + std::to_string(i + 1) + ": " + Text(commands[i]));
  }

  // Starts at 1 for the fixture's own hold.
  long refs = 1;
  std::string log;
  DWORD vmgMenus = 0;
  std::map<DWORD, DWORD> vtsMenus;
  std::vector<DWORD> titles;
  // What BuildFolder returns. BeginAuthoring does not reset it, so a failure set by a test applies
  // to each later compile in that test.
  HRESULT buildResult = S_OK;
};

// The wizard's page callback, written down.
class RecordingCallback final : public burnhub::ICallBack, public burnhub::IKdvdProgress {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Fixed values, because the callback lives on the test's stack. A reference kept too long would
  // not be noticed here, unlike with the engine.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Function(LONG) override { return S_OK; }
  // Writes 0 to the cancel flag when one is given, so a run is never cancelled from here. The
  // percentages are kept in order of arrival, repeats included.
  HRESULT Progress(LONG percent, LONG* cancel) override {
    percents.push_back(percent);
    if (cancel) *cancel = 0;
    return S_OK;
  }
  // The last argument has three readings: a pointer to text for the text notification, a pointer
  // to a 64-bit value for message 2028, and a plain number otherwise. The pointed-to data is
  // turned into a string during the call, so posts holds no pointer of the sender's.
  HRESULT PostResult(UINT message, WPARAM w, LPARAM l) override {
    if (message == burnhub::WM_WVCD_NOTIFY && w == burnhub::kNotifyText) {
      posts.push_back("text " + std::string(reinterpret_cast<const char*>(l)));
    } else if (message == 2028) {
      // The value behind the pointer is logged, not the address: "2028 1 0" means that w was 1 and
      // the 64-bit value 0.
      posts.push_back("2028 " + std::to_string(w) + " " + std::to_string(*reinterpret_cast<const ULONGLONG*>(l)));
    } else {
      posts.push_back(std::to_string(message) + " " + std::to_string(w) + " " + std::to_string(l));
    }
    return S_OK;
  }
  burnhub::IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  // Returns this same object, so the percentages of the engine's work arrive in the Progress
  // method above. Being non-null, it also makes the engine log "progress" instead of
  // "no-progress".
  burnhub::IKdvdProgress* GetIKdvdProg() override { return this; }
  void Reset() override {}
  BOOL IsAbort() override { return FALSE; }
  void SetUserAbort(BOOL) override {}
  std::vector<LONG> percents;
  std::vector<std::string> posts;
};

// Descriptions handed to the log sink.
class RecordingLog final : public IKLXDvdCompileLog {
 public:
  // This call carries no set number, so 0 is stored to keep one line layout for all four kinds.
  void VmgmPgc(const KdvdMenuRecord*, DWORD n, const char* text) override { Add("VMGM", 0, n, text); }
  void VtsmPgc(const KdvdMenuRecord*, DWORD set, DWORD n, const char* text) override { Add("VTSM", set, n, text); }
  void StillTitle(const KdvdPhotoTitleRecord*, DWORD set, DWORD n, const char* text) override {
    Add("STILL", set, n, text);
  }
  void VideoTitle(const void*, DWORD set, DWORD n, const char* text) override { Add("VIDEO", set, n, text); }
  void Add(const char* kind, DWORD set, DWORD n, const char* text) {
    lines.push_back(std::string(kind) + " " + std::to_string(set) + " " + std::to_string(n) + " " + text);
  }
  // Counts the lines that contain the text, each at most once however often it occurs there. It is
  // a substring match, so a short search text also matches longer descriptions.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

// Returns the expected text for a comparison with the log. With DISCPLAN_WRITE_GOLDEN set, the
// file is first overwritten with the actual text, so the comparison then passes and the new file
// has to be read through by hand. A file that can't be opened gives an empty string, which a
// non-empty log does not match.
std::string Golden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(DISCPLAN_TEST_DATA) + "/" + name;
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the file is opened for reading. Binary mode keeps the newlines identical on each
  // platform.
  if (std::getenv("DISCPLAN_WRITE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << actual;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds a compiler wired to a recording engine to the project fixture. Tests fill the project
// through the helpers, call Compile and then read engine.log, the callback or the compile log.
// References to titles, menus and lists go into held and are dropped in TearDown.
class DvdCompiler : public DiscProject {
 protected:
  void SetUp() override {
    // The base goes first because it creates edit and content, which the helpers below use.
    DiscProject::SetUp();
    compiler = NewObject<KLXDVDDiscCompiler>();
    // The one engine is passed as both authoring interface and writer, so the calls of the two
    // land in a single log in their true order.
    compiler->Inner().Core().UseEngine(&engine, &engine);
  }
  void TearDown() override {
    // The order matters. The test's references go first, then the project's, then the compiler,
    // whose count must reach zero. After that the engine must be back at 1, and the base can
    // release the project and check that no content object is left.
    for (IUnknown* u : held) u->Release();
    edit->Clear();
    EXPECT_EQ(compiler->Release(), 0u);
    EXPECT_EQ(engine.refs, 1);
    DiscProject::TearDown();
  }
  template <class T>
  T* Hold(T* object) {
    // Takes over the reference the caller already has, without adding one. An object passed here
    // must not be released by the test as well, unless it is also removed from held.
    held.push_back(object);
    return object;
  }
  // Adds a video title without chapters to the project. The test owns the reference through held,
  // and the guid is needed only when a play list is to point at the title.
  IKXVideoTitle* Video(const char* file, GUID* guid = nullptr) {
    IKXVideoTitle* t = nullptr;
    EXPECT_EQ(edit->NewVideoTitle(&t, guid), S_OK);
    EXPECT_EQ(t->SetFile(file, 0, 0, 0, 0), S_OK);
    return Hold(t);
  }
  // The slide list is passed by pointer, so several titles may share one; the size test gives the
  // same list to 45 titles.
  IKXImageTitle* Still(FakeSlideSource* slides, GUID* guid = nullptr, GUID* slideGuids = nullptr) {
    IKXImageTitle* t = nullptr;
    EXPECT_EQ(edit->NewImageTitle(&t, guid), S_OK);
    EXPECT_EQ(t->SetSlideSource(slides, slideGuids), S_OK);
    return Hold(t);
  }
  // The caller's array must have room for one guid per button. With zero buttons it is not
  // touched, so null will do.
  IKXMenu* Menu(GUID* guid, int buttons, GUID* buttonGuids) {
    IKXMenu* m = nullptr;
    EXPECT_EQ(edit->NewMenu(&m, guid), S_OK);
    auto* list = AskRaw<IKXButtonList>(m, IID_IKXButtonList);
    // Spaces the buttons 40 apart and 30 long so that they do not overlap: button 0 spans 10 to
    // 40, button 1 spans 50 to 80.
    for (int b = 0; b < buttons; ++b) {
      EXPECT_EQ(list->AddButton(10, 100, 10 + 40 * b, 40 + 40 * b, 0, 0, 0, 0, 0, &buttonGuids[b]), S_OK);
    }
    return Hold(m);
  }
  // Compiles the fixture's project with fixed names and no extra-files hook. The folder, image and
  // label given here appear in the golden files and in the searches of the log, so changing one
  // means changing those too.
  HRESULT Compile(DWORD flags, burnhub::ICallBack* callback = nullptr, IKLXDvdCompileLog* log = nullptr) {
    return compiler->Compile(content, callback, 0, "VOLUME", "/work/folder", "/work/disc.iso", nullptr, flags, 0, log);
  }

  // Slide lists outlive the titles that hold them.
  FakeSlideSource* Slides(LONG count) { return &slideSources.emplace_back(count); }

  // A deque, because adding at its end does not move the elements already there. Titles keep the
  // pointers that Slides returned, and a growing vector would leave them dangling.
  std::deque<FakeSlideSource> slideSources;
  RecordingEngine engine;
  KLXDVDDiscCompiler* compiler = nullptr;
  // One reference for each entry, released in TearDown.
  std::vector<IUnknown*> held;
};

// ---- the four projects, call by call ---------------------------------------------

TEST_F(DvdCompiler, OneTitle) {
  Video("/media/one.mpg");
  ASSERT_EQ(Compile(0), S_OK);
  // The log is passed twice: Golden needs the actual text so that it can rewrite the file on
  // request.
  EXPECT_EQ(engine.log, Golden("dvd-compile-one-title.txt", engine.log));
  EXPECT_EQ(compiler->GetLastResult(), S_OK);
  EXPECT_EQ(compiler->GetTitleSetCount(), 1);
}

TEST_F(DvdCompiler, TitlesWithChapters) {
  // Chapters 2 and 3 hidden: chapter 1 skips to 4. Chapter 1 hidden: the
  // title starts at chapter 2.
  IKXVideoTitle* a = Video("/media/a.mpg");
  // c counts from 0, so hidden chapters 2 and 3 are c = 1 and 2, at frames 250 and 500. Chapter 4,
  // where playback goes on, starts at frame 750.
  for (int c = 0; c < 5; ++c) a->AddChapter(c * 250, c == 1 || c == 2 ? 0 : kChapterVisible, nullptr);
  IKXVideoTitle* b = Video("/media/b.mpg");
  // With the chapter at frame 0 hidden, the first visible one is at frame 250.
  for (int c = 0; c < 3; ++c) b->AddChapter(c * 250, c == 0 ? 0 : kChapterVisible, nullptr);
  IKXImageTitle* photos = Still(Slides(3));
  photos->SetVideoStandard(1);
  ASSERT_EQ(Compile(kCompileStopAfterLastTitle), S_OK);
  EXPECT_EQ(engine.log, Golden("dvd-compile-chapters.txt", engine.log));
}

TEST_F(DvdCompiler, MenusAndPlayLists) {
  IKXImageTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayImageTitle(&first, nullptr), S_OK);
  ASSERT_EQ(first->SetSlideSource(Slides(2), nullptr), S_OK);
  Hold(first);
  GUID titleGuid{};
  GUID chapterGuids[2]{};
  Video("/media/a.mpg", &titleGuid);
  IKXVideoTitle* b = Video("/media/b.mpg");
  // AddChapter fills in the guid, and the second one, for the chapter at frame 500, is what the
  // play list below points at.
  b->AddChapter(0, kChapterVisible, &chapterGuids[0]);
  b->AddChapter(500, kChapterVisible, &chapterGuids[1]);

  GUID menuGuid{}, buttons[3]{};
  IKXMenu* menu = Menu(&menuGuid, 3, buttons);
  menu->SetStillImage("/media/menu.bmp");
  menu->SetHighlightImage("/media/mask.bmp");
  menu->SetBackgroundAudio("/media/menu.mp2");
  menu->SetM2(255);
  // Button 1 plays title 1 directly (the wizard's own command).
  IKXButton* button = nullptr;
  ASSERT_EQ(AskRaw<IKXButtonList>(menu, IID_IKXButtonList)->GetButton(0, &button), S_OK);
  // Byte 5 holds the title number, the same place as in the "JumpTT (TTN=5)" line of the on-disc
  // test; here it is 2.
  const BYTE jump[8] = {0x30, 0x02, 0, 0, 0, 2, 0, 0};
  AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)->SetCommand(jump);
  GUID secondGuid{}, secondButtons[1]{};
  Menu(&secondGuid, 1, secondButtons);

  // Button 2: the title, then chapter 2 of the other, then a stream change;
  // the list repeats. Button 3: the second menu with its button selected.
  IKXPlayList* list = nullptr;
  ASSERT_EQ(edit->NewPlayList(&list, &menuGuid, &buttons[1], nullptr), S_OK);
  Hold(list);
  ASSERT_EQ(list->AddItem(&titleGuid, 0), S_OK);
  ASSERT_EQ(list->AddItem(&chapterGuids[1], 0), S_OK);
  // The value packs several fields: audio stream in the low bits, subpicture stream from bit 4,
  // button from bit 16. 0x10032 is therefore audio 2, subpicture 3 and button 1, but the flags ask
  // for the two streams and not for the button.
  ASSERT_EQ(list->AddItemByNumber(0x10032, kPlayItemAudioStream | kPlayItemSubpictureStream | kPlayItemLoopPlayList),
            S_OK);
  IKXPlayList* other = nullptr;
  ASSERT_EQ(edit->NewPlayList(&other, &menuGuid, &buttons[2], nullptr), S_OK);
  Hold(other);
  ASSERT_EQ(other->AddItem(&secondButtons[0], 0), S_OK);

  RecordingLog log;
  ASSERT_EQ(Compile(0, nullptr, &log), S_OK);
  EXPECT_EQ(engine.log, Golden("dvd-compile-menus.txt", engine.log));
  EXPECT_EQ(log.Count("Play List #1 - Dummy PGC #1"), 1);
  // The search text has to match the compiler's descriptions letter for letter, so its spelling
  // must follow theirs. The same goes for the zero counts in the next test, which would pass for
  // any text the compiler does not write.
  EXPECT_EQ(log.Count("Safty VMGM Menu"), 3);
  EXPECT_EQ(log.Count("Safty VTS Menu"), 1);
  EXPECT_EQ(log.Count("First Play STILL title"), 1);
  // A menu with background audio and an indefinite still loops its cell.
  BYTE m5 = 0;
  menu->GetM5(&m5);
  EXPECT_EQ(m5, 1);
}

TEST_F(DvdCompiler, NoMenusFlag) {
  IKXVideoTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayVideoTitle(&first, nullptr), S_OK);
  first->SetFile("/media/intro.mpg", 0, 0, 0, 0);
  Hold(first);
  Video("/media/a.mpg");
  Video("/media/b.mpg");
  GUID menuGuid{}, buttons[1]{};
  // The project has a menu on purpose. Without one, the zero counts below would say nothing about
  // the flag.
  Menu(&menuGuid, 1, buttons);
  RecordingLog log;
  ASSERT_EQ(Compile(kCompileNoMenus, nullptr, &log), S_OK);
  EXPECT_EQ(engine.log, Golden("dvd-compile-no-menus.txt", engine.log));
  // Only checking chains besides the titles: no menus, dummies or safety chains.
  EXPECT_EQ(log.Count("Menu #"), 0);
  EXPECT_EQ(log.Count("Dummy"), 0);
  EXPECT_EQ(log.Count("Safty"), 0);
  EXPECT_EQ(log.Count("Jump_Title_Set checking"), 3);
}

// ---- progress and sizes -------------------------------------------------------------

TEST_F(DvdCompiler, ProgressOfThreeTitlesAndTheTitleSetReport) {
  // The files do not exist, and the compile is still expected to succeed. The 64-bit value posted
  // with message 2028 is expected to be 0.
  for (int i = 0; i < 3; ++i) Video("/nonexistent/clip.mpg");
  RecordingCallback callback;
  ASSERT_EQ(Compile(0, &callback), S_OK);
  // The steps from 15 to 55 fit 40 points shared by three titles in whole numbers: 15 + 40/3 = 28,
  // 15 + 80/3 = 41, 15 + 120/3 = 55. Another number of titles would need another list.
  const std::vector<LONG> expected{0, 5, 15, 15, 28, 41, 55, 60, 95, 0};
  EXPECT_EQ(callback.percents, expected);
  // Stops the test here if posts are missing, since the lines below index the vector directly.
  ASSERT_GE(callback.posts.size(), 6u);
  EXPECT_EQ(callback.posts[0], "32769 0 2029");
  EXPECT_EQ(callback.posts[1], "text Preparing the disc project");
  EXPECT_EQ(callback.posts[2], "2027 1 0");
  EXPECT_EQ(callback.posts[3], "2028 1 0");
  EXPECT_EQ(callback.posts.back(), "text Navigation built");
  // "progress" appears in both lines because the callback returned itself from GetIKdvdProg.
  EXPECT_NE(engine.log.find("BuildFolder /work/folder progress"), std::string::npos);
  EXPECT_NE(engine.log.find("Writer WriteImage 0 0 /work/disc.iso VOLUME progress"), std::string::npos);
}

TEST_F(DvdCompiler, StillTitleSetSizeAndBounds) {
  FakeSlideSource* slides = Slides(10);
  // 45 titles are fewer than the 99 that fit in a set, so one set is expected, with 45 x 10 slides
  // x 1244160 bytes = 559872000 bytes.
  for (int i = 0; i < 45; ++i) Still(slides);
  ASSERT_EQ(Compile(kCompileNoMenus), S_OK);
  EXPECT_EQ(compiler->GetTitleSetCount(), 1);
  EXPECT_EQ(compiler->GetTitleSetSize(1), 45LL * 10 * 1244160);
  // Sets are numbered from 1. A number below or above the range gives 0 rather than an error.
  EXPECT_EQ(compiler->GetTitleSetSize(0), 0);
  EXPECT_EQ(compiler->GetTitleSetSize(2), 0);
  // Without a callback and a hook: no image root asked, no progress given.
  EXPECT_EQ(engine.log.find("GetImageRoot"), std::string::npos);
  EXPECT_NE(engine.log.find("BuildFolder /work/folder no-progress"), std::string::npos);
  // The search starts at WriteImage, because the BuildFolder line ends in the same word and would
  // satisfy a search from the start. If WriteImage were missing, the inner find would give npos
  // and the outer one would fail too.
  EXPECT_NE(engine.log.find("no-progress\n", engine.log.find("WriteImage")), std::string::npos);
}

TEST_F(DvdCompiler, MenuCheckingChainsHoldFiftyMenusEach) {
  Video("/media/a.mpg");
  for (int m = 0; m < 50; ++m) {
    GUID g{};
    Menu(&g, 0, nullptr);
  }
  RecordingLog log;
  ASSERT_EQ(Compile(0, nullptr, &log), S_OK);
  // Fifty menus fill one checking chain exactly; the 51st, added below, has to open a second.
  EXPECT_EQ(log.Count("Jump_Menu checking"), 1);
  // The one chain ends by going back to PGC 1.
  EXPECT_NE(engine.log.find("AddVmgMenu 54\n"), std::string::npos);
  EXPECT_NE(engine.log.find("  pre 103: 71 04 00 00 00 01 00 01"), std::string::npos);

  // One menu more and a second compile of the same project. A new log object keeps the counts of
  // the two runs apart.
  GUID g{};
  Menu(&g, 0, nullptr);
  RecordingLog more;
  ASSERT_EQ(Compile(0, nullptr, &more), S_OK);
  EXPECT_EQ(more.Count("Jump_Menu checking"), 2);
}

// ---- stream requests in play lists ---------------------------------------------------

struct StreamCase {
  DWORD flags;
  // The value without the 0x1000000 bit, which the test adds to each case.
  DWORD value;
  HRESULT result;
  const char* command;  // a command the play list's start must hold; null for none
};

TEST_F(DvdCompiler, StreamRequestsAreCheckedBeforeWriting) {
  // The expected bytes follow from the values. Subpicture 5 becomes C5 (C0 + 5) and 63 becomes FF
  // (C0 + 3F); audio 3 becomes 83 (80 + 3). Button 36 becomes 90, which is 36 x 4 = 144 in hex.
  // The refused values mark the limits: subpicture 8 and 62, and buttons 0 and 37 on either side
  // of the range.
  const StreamCase cases[] = {
      {kPlayItemSubpictureStream, 63 << 4, S_OK, "71 00 00 0F 00 FF 00 00"},     // 63: leave unchanged
      {kPlayItemSubpictureStream, 5 << 4, S_OK, "71 00 00 0F 00 C5 00 00"},      // stream 5
      {kPlayItemSubpictureStream, 8 << 4, E_INVALIDARG, nullptr},
      {kPlayItemSubpictureStream, 62 << 4, E_INVALIDARG, nullptr},
      {kPlayItemAudioStream, 3, S_OK, "71 00 00 0E 00 83 00 00"},
      {kPlayItemHighlightButton, 36 << 16, S_OK, "56 00 00 00 90 00 00 00"},
      {kPlayItemHighlightButton, 0, E_INVALIDARG, nullptr},
      {kPlayItemHighlightButton, 37 << 16, E_INVALIDARG, nullptr},
  };
  Video("/media/a.mpg");
  GUID menuGuid{}, buttons[1]{};
  Menu(&menuGuid, 1, buttons);
  for (const StreamCase& c : cases) {
    IKXPlayList* list = nullptr;
    ASSERT_EQ(edit->NewPlayList(&list, &menuGuid, &buttons[0], nullptr), S_OK);
    ASSERT_EQ(list->AddItemByNumber(static_cast<LONG>(c.value) | 0x1000000, c.flags), S_OK);
    // Without this, a command written for an earlier case could satisfy the search.
    engine.log.clear();
    EXPECT_EQ(Compile(0), c.result) << std::hex << c.flags << " " << c.value;
    if (c.command != nullptr) {
      EXPECT_NE(engine.log.find(c.command), std::string::npos) << c.command << "\n" << engine.log;
    }
    // This list was not passed to Hold, so its reference is dropped here, before the project is
    // cleared.
    list->Release();
    // A fresh project for the next case.
    for (IUnknown* u : held) u->Release();
    // The references were just released, and TearDown would release them a second time if they
    // stayed in the vector.
    held.clear();
    edit->Clear();
    Video("/media/a.mpg");
    // Writes new guids into menuGuid and buttons, and the next turn's play list is attached by
    // those.
    Menu(&menuGuid, 1, buttons);
  }
}

// A long first list opens a second chain of its own after the second
// list's button was first numbered: that button still reaches its list.
TEST_F(DvdCompiler, PlayListButtonsReachTheirListsAfterEarlierListsGrew) {
  Video("/media/a.mpg");
  GUID menuGuid{}, buttons[2]{};
  IKXMenu* menu = Menu(&menuGuid, 2, buttons);
  menu->SetStillImage("/media/menu.bmp");
  IKXPlayList* lists[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(edit->NewPlayList(&lists[i], &menuGuid, &buttons[i], nullptr), S_OK);
    Hold(lists[i]);
  }
  // Fifteen stream changes are enough to push the first list past one chain; the assertion on
  // firstChains below confirms it.
  for (int item = 0; item < 15; ++item) {
    ASSERT_EQ(lists[0]->AddItemByNumber(3 | 0x1000000, kPlayItemAudioStream), S_OK);
  }
  ASSERT_EQ(lists[1]->AddItemByNumber(3 | 0x1000000, kPlayItemAudioStream), S_OK);
  ASSERT_EQ(Compile(0), S_OK);

  const LONG firstChains = AskRaw<IKXExtraPgcList>(lists[0], IID_IKXExtraPgcList)->PgcCount();
  // If the first list fitted in one chain, the comparison at the end would not show that the
  // second button follows the growth.
  ASSERT_GT(firstChains, 1);
  unsigned target[2] = {};
  auto* list = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  for (LONG b = 0; b < 2; ++b) {
    IKXButton* button = nullptr;
    ASSERT_EQ(list->GetButton(b, &button), S_OK);
    BYTE command[8] = {};
    ASSERT_EQ(AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)->GetCommand(command), S_OK);
    // The chain number is stored high byte first: bytes 01 and 02 give 258.
    target[b] = static_cast<unsigned>(command[4]) << 8 | command[5];
  }
  // The second list's chains come directly after the first's. If the first button goes to chain 5
  // and its list takes 2 chains, the second must go to 7.
  EXPECT_EQ(target[1], target[0] + static_cast<unsigned>(firstChains));
}

// ---- failures ---------------------------------------------------------------------

TEST_F(DvdCompiler, FailuresEndTheRun) {
  EXPECT_EQ(Compile(0), KX_E_COMPILER_6) << "neither first play nor titles";
  // GetLastResult repeats the code that Compile returned, for failures as well as for success.
  EXPECT_EQ(compiler->GetLastResult(), KX_E_COMPILER_6);
  EXPECT_EQ(compiler->Compile(nullptr, nullptr, 0, "V", "/f", "/i", nullptr, 0, 0, nullptr), E_FAIL);

  // An image title that was never given a slide source.
  IKXImageTitle* empty = nullptr;
  ASSERT_EQ(edit->NewImageTitle(&empty, nullptr), S_OK);
  Hold(empty);
  EXPECT_EQ(Compile(0), KX_E_NO_SLIDES);
  // Takes the failing title out of the project, so that the next case fails for its own reason.
  // The test's reference stays in held until TearDown.
  edit->Clear();

  IKXOnDiscTitle* onDisc = nullptr;
  ASSERT_EQ(edit->NewOnDiscTitle(&onDisc, nullptr), S_OK);
  Hold(onDisc);
  EXPECT_EQ(Compile(0), E_FAIL) << "the outside engine takes no title from a disc";
  edit->Clear();

  // More commands than a program chain holds are refused, not copied.
  IKXVideoTitle* title = Video("/media/a.mpg");
  auto* commands = AskRaw<IKXPgcCommands>(title, IID_IKXPgcCommands);
  const BYTE nop[8] = {};
  // 129 is one more than the 128 commands a DVD program chain can hold.
  for (int i = 0; i < 129; ++i) {
    LONG index = 0;
    commands->AppendPre(nop, &index);
  }
  EXPECT_EQ(Compile(kCompileNoMenus), E_INVALIDARG);

  edit->Clear();
  Video("/media/a.mpg");
  engine.buildResult = E_ABORT;
  EXPECT_EQ(Compile(0), E_ABORT);
  // The log was not cleared in this test, so this covers the earlier failed compiles as well.
  EXPECT_EQ(engine.log.find("Writer"), std::string::npos) << "no image after a failed folder";
}

// ---- the on-disc compiler ------------------------------------------------------------

// An image root with one folder of a given name.
class FakeFolder final : public kdvdrec::IKdvdFileFolder {
 public:
  // Keeps the pointer without copying the text, so the name must outlive the folder. The test
  // passes string literals.
  explicit FakeFolder(const char* child) : child_(child) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Fixed values: the folder is a member of FakeRecorder and goes away with it, whatever
  // references are taken.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetCount(int* count) override {
    *count = 1;
    return S_OK;
  }
  // Ignores the index and describes the one entry as a folder with the name given to the
  // constructor. That name decides whether the on-disc test expects the hook to run.
  HRESULT GetItem(int, kdvdrec::ImageItemInfo* info) override {
    info->isFolder = 1;
    info->isoName = child_;
    return S_OK;
  }
  HRESULT Remove(int) override { return E_NOTIMPL; }
  HRESULT GetSubFolder(int, IKdvdFileFolder** folder) override {
    *folder = this;
    return S_OK;
  }
  HRESULT GetParent(IKdvdFileFolder**) override { return E_NOTIMPL; }
  HRESULT AddFolder(const char*, const char16_t*, int*, kdvdrec::ImageItemInfo*, IKdvdFileFolder**) override {
    return E_NOTIMPL;
  }
  HRESULT AddFileA(const char*, const char*, const char16_t*, int*, kdvdrec::ImageItemInfo*) override {
    return E_NOTIMPL;
  }
  HRESULT AddFileW(const char16_t*, const char*, const char16_t*, int*, kdvdrec::ImageItemInfo*) override {
    return E_NOTIMPL;
  }
  HRESULT AddTreeA(const char*, const char*, const char16_t*, int, int*, kdvdrec::ImageItemInfo*,
                   IKdvdFileFolder**) override {
    return E_NOTIMPL;
  }
  HRESULT AddTreeW(const char16_t*, const char*, const char16_t*, int, int*, kdvdrec::ImageItemInfo*,
                   IKdvdFileFolder**) override {
    return E_NOTIMPL;
  }
  HRESULT GetTotalBlocks(std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT GetLastError(HRESULT*, const char**, const char16_t**, int) override { return E_NOTIMPL; }

 private:
  const char* child_;
};

// The recorder as the on-disc compiler uses it: its authoring calls go to a
// recording engine, the disc-wide title numbers start at 5.
class FakeRecorder final : public kdvdrec::IKdvdDiscAccess, public kdvdrec::IKdvdAuthoring {
 public:
  // The engine is held by reference, so calls made on the recorder and calls forwarded to the
  // engine share one log and one numbering.
  explicit FakeRecorder(RecordingEngine& engine, const char* rootChild) : engine_(engine), root_(rootChild) {}
  // Answers just the authoring interface's id, and refuses IUnknown too. The cast is needed
  // because the class has two interface bases: through a void pointer, the caller must receive the
  // address of the authoring part.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, kdvdrec::IKdvdAuthoring::BaseIid())) return E_NOINTERFACE;
    *ppv = static_cast<kdvdrec::IKdvdAuthoring*>(this);
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT OpenDisc(LPCSTR folder) override {
    engine_.Line(std::string("OpenDisc ") + folder);
    return S_OK;
  }
  HRESULT OpenDiscW(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT CloseDisc() override { return S_OK; }
  // Forwarded, so the engine's title list starts empty for each compile and UpdateTitles counts
  // the titles of this run alone.
  HRESULT BeginAuthoring() override { return engine_.BeginAuthoring(); }
  HRESULT AddTitle(const KdvdVideoTitleRecord*) override { return E_NOTIMPL; }
  HRESULT AddVtsMenu(const KdvdMenuRecord*) override { return E_NOTIMPL; }
  HRESULT SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) override {
    return engine_.SetFirstPlayCommands(count, commands);
  }
  HRESULT SetVmgEntryCommands(DWORD, DWORD, const KdvdCommand*) override { return E_NOTIMPL; }
  HRESULT SetMenuBindOption(DWORD value, DWORD reserved) override { return engine_.SetMenuBindOption(value, reserved); }
  HRESULT Reserved9(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT AddStillTitle(const KdvdPhotoTitleRecord*) override { return E_NOTIMPL; }
  HRESULT GetMaxValue(DWORD*) override { return E_NOTIMPL; }
  HRESULT AddTitleEx(const KdvdVideoTitleRecord* r, DWORD* set, DWORD* title) override {
    return engine_.AddTitleEx(r, set, title);
  }
  HRESULT AddStillTitleEx(const KdvdPhotoTitleRecord* r, DWORD* set, DWORD* title) override {
    return engine_.AddStillTitleEx(r, set, title);
  }
  HRESULT SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                           const KdvdCommand* commands) override {
    return engine_.SetTitleCommands(set, title, pre, post, cell, commands);
  }
  HRESULT SetChapterEntryFrames(DWORD, DWORD, DWORD, const kdvdrec::KdvdChapterEntry*) override { return E_NOTIMPL; }
  HRESULT AddVmgMenu(const KdvdMenuRecord* menu, DWORD* number) override { return engine_.AddVmgMenu(menu, number); }
  HRESULT SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell, const KdvdCommand* commands) override {
    return engine_.SetVmgMenuCommands(menu, pre, post, cell, commands);
  }
  HRESULT SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) override {
    return engine_.SetVmgMenuButtonCommand(menu, button, command);
  }
  HRESULT AddVtsMenuEx(DWORD set, const KdvdMenuRecord* menu, DWORD* number) override {
    return engine_.AddVtsMenuEx(set, menu, number);
  }
  HRESULT SetVtsMenuCommands(DWORD, DWORD, DWORD, DWORD, DWORD, const KdvdCommand*) override { return E_NOTIMPL; }
  HRESULT SetVtsMenuButtonCommand(DWORD, DWORD, DWORD, const KdvdCommand*) override { return E_NOTIMPL; }
  HRESULT Reserved22(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT SetManagerInfo(const kdvdrec::KdvdManagerInfoRecord* info) override {
    engine_.Line(std::string("SetManagerInfo ") + (info->text1 ? info->text1 : "-") + " " +
                 std::to_string(info->representativeTitle) + " list " + std::to_string(info->titleListLength));
    return S_OK;
  }
  // Records the length of the block and not its bytes, so a change in content would not be noticed
  // here.
  HRESULT SetManagerBlock1(const BYTE*, DWORD length) override {
    engine_.Line("SetManagerBlock1 " + std::to_string(length));
    return S_OK;
  }
  HRESULT SetManagerBlock2(const BYTE*, DWORD length) override {
    engine_.Line("SetManagerBlock2 " + std::to_string(length));
    return S_OK;
  }
  // Uses the engine's Place directly, since the engine has no call for titles that are already on
  // the disc.
  HRESULT AddOnDiscTitle(const KdvdOnDiscTitleRecord* r, DWORD* set, DWORD* title) override {
    engine_.Place(set, title);
    engine_.Line("AddOnDiscTitle programme " + std::to_string(r->titleIndex));
    return S_OK;
  }
  HRESULT Reserved27(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT SetFreeAreaCommands(DWORD, const KdvdCommand*) override { return E_NOTIMPL; }
  HRESULT GetImageRoot(kdvdrec::IKdvdFileFolder** folder) override {
    *folder = &root_;
    return S_OK;
  }
  HRESULT GetDiscVrFlag(DWORD*) override { return E_NOTIMPL; }
  // Fills in one disc-wide number for each title added so far, from 5 upwards: three titles get 5,
  // 6 and 7. The caller's array must have room for them. Starting at 5 keeps these numbers
  // distinct from the 1, 2, 3 that Place gives within the set.
  HRESULT UpdateTitles(DWORD flags, LPCSTR work, DWORD* numbers, kdvdrec::IKdvdProgressSink*) override {
    engine_.Line("UpdateTitles " + std::to_string(flags) + " " + work);
    for (size_t i = 0; i < engine_.titles.size(); ++i) numbers[i] = static_cast<DWORD>(5 + i);
    return S_OK;
  }
  HRESULT UpdateMenus(DWORD flags, LPCSTR label, kdvdrec::IKdvdProgressSink*) override {
    engine_.Line("UpdateMenus " + std::to_string(flags) + " " + label);
    return S_OK;
  }
  HRESULT Reserved33(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT PrepareDiscForDirectRecording(DWORD, LPCSTR, kdvdrec::IKdvdProgressSink*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT CompleteDirectRecording(DWORD*) override { return E_NOTIMPL; }
  long refs = 1;

 private:
  RecordingEngine& engine_;
  FakeFolder root_;
};

class FolderHook final : public IExtraFilesCallBack {
 public:
  // Counts the call before looking at the folder, so a call with a null folder is counted as well
  // as refused.
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* folder, LONG, LONG) override {
    ++calls;
    return folder != nullptr ? S_OK : E_POINTER;
  }
  int calls = 0;
};

TEST_F(DvdCompiler, OnDiscCompileJumpsToTheFirstDiscTitleAndGivesTheHookTheRecorderFolder) {
  IKXOnDiscTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayOnDiscTitle(&first, nullptr), S_OK);
  // This value comes back in the log as "AddOnDiscTitle programme 2".
  first->SetOnDiscValue(2);
  Hold(first);
  Video("/media/a.mpg");
  Video("/media/b.mpg");
  IKXDiscInfoEdit* info = nullptr;
  ASSERT_EQ(edit->GetDiscInfo(&info, nullptr), S_OK);
  const BYTE name[] = "Holiday";
  // The length covers the seven letters and leaves out the terminator.
  info->SetText1(name, 7, 0);
  info->SetInfoA(2);
  const BYTE list[3] = {1, 2, 3};
  info->SetInfoBlock1(3, list);
  info->SetInfoBlock2(3, list);

  struct Case {
    const char* rootChild;
    int hookCalls;
  };
  // The two passes differ in the folder name on the disc alone: with VIDEO_RM the hook must run
  // once, with VIDEO_TS not at all.
  for (const Case c : {Case{"VIDEO_RM", 1}, Case{"VIDEO_TS", 0}}) {
    // Declared before the compiler and alive until the end of the pass, so the compiler can
    // release it safely and its count can be checked afterwards.
    FakeRecorder recorder(engine, c.rootChild);
    // Hides the fixture's compiler of the same name within the loop. That one is not run in this
    // test, but TearDown still releases it.
    auto* compiler = NewObject<KLXOnDiscDVDDiscCompiler>();
    compiler->Core().SetRecorderFactory([&recorder](kdvdrec::IKdvdDiscAccess** access) {
      // The reference added here belongs to whoever asked for the recorder. The check that refs is
      // back at 1 shows that it was given up.
      recorder.AddRef();
      *access = &recorder;
      return S_OK;
    });
    EXPECT_EQ(compiler->Core().SetContent(content), E_FAIL) << "content comes with the disc";
    EXPECT_EQ(compiler->Core().CompileOnly("/f"), E_NOTIMPL);
    // A disc path of 258 characters must be refused with E_INVALIDARG, while an empty work folder,
    // tried next, gives E_FAIL.
    const std::string tooLong(258, 'x');
    EXPECT_EQ(compiler->Compile(1, tooLong.c_str(), content, nullptr, 0, "L", "/t", nullptr, 0, 0, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(compiler->Compile(1, "/disc", content, nullptr, 0, "L", "", nullptr, 0, 0, nullptr), E_FAIL);
    // Drops the lines of the refused calls and of the previous pass, so the position checks below
    // concern this run alone.
    engine.log.clear();
    FolderHook hook;
    // 0x200000 is 2097152 in decimal, the number the UpdateTitles and UpdateMenus lines show
    // below.
    ASSERT_EQ(compiler->Compile(1, "/disc", content, nullptr, 0x200000, "LABEL", "/temp", &hook, 0, 0, nullptr), S_OK);
    EXPECT_EQ(hook.calls, c.hookCalls) << c.rootChild;
    // In project order: the First Play entry from the disc is 5, then a.mpg is 6 and b.mpg is 7.
    EXPECT_EQ(compiler->Core().TitleNumbers(), (std::vector<DWORD>{5, 6, 7}));
    // First Play (with menus absent) ends with a jump to the first entry's title.
    EXPECT_NE(engine.log.find("  pre 7: 30 02 00 00 00 05 00 00  JumpTT (TTN=5)"), std::string::npos) << engine.log;
    EXPECT_NE(engine.log.find("AddOnDiscTitle programme 2"), std::string::npos);
    EXPECT_NE(engine.log.find("SetManagerInfo Holiday 2 list 3\nSetManagerBlock1 3\n"), std::string::npos);
    // Titles are written before First Play, the menus last.
    EXPECT_LT(engine.log.find("UpdateTitles 2097152 /temp"), engine.log.find("SetFirstPlayCommands"));
    EXPECT_NE(engine.log.find("UpdateMenus 2097152 LABEL"), std::string::npos);
    EXPECT_EQ(compiler->Release(), 0u);
    EXPECT_EQ(recorder.refs, 1);
  }
}

}  // namespace
}  // namespace discplan
