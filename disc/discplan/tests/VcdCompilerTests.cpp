// The Video CD compilers' play-back control: what a project's titles, menus
// and play lists become, as a recording writer receives it, and how the
// compile ends when something fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DiscplanTestSupport.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "vcd/VcdCompiler.h"
#include "vcd/VcdxWriter.h"

namespace discplan {
namespace {

// Gives the three fields in the order number, item, kind, so a link {0, 2, 1} reads "(0,2,1)". The
// expected strings throughout the tests depend on this order and on there being no blanks.
std::string Text(const VcdLink& link) {
  return "(" + std::to_string(link.number) + "," + std::to_string(link.item) + "," + std::to_string(link.kind) + ")";
}
bool Same(const VcdLink& a, const VcdLink& b) {
  return a.number == b.number && a.item == b.item && a.kind == b.kind;
}

// Writes every call it receives as one line of text.
class RecordingWriter final : public IVcdEngineWriter {
 public:
  // Answers for IUnknown and the writer interface and refuses the rest without touching ppv. A
  // successful query adds a reference that its caller has to release.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IVcdEngineWriter)) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  // The object deletes itself when the count reaches zero. The result comes from the local copy
  // because the member is gone by then.
  ULONG Release() override {
    const long left = --refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT Initialize() override { return Log("Initialize"); }
  HRESULT SetProjectValue(LONG value, LONG) override { return Log("SetProjectValue " + std::to_string(value)); }
  // Chapter 0 is read without looking at the count, so a clip must arrive with at least one
  // chapter. The links are printed once, taken from chapter 0. Any chapter whose links differ from
  // those gets a "!" behind its frame number, which makes the comparison with the expected line
  // fail.
  HRESULT AddClip(const VcdClipRecord* clip) override {
    std::string line = std::string("AddClip ") + clip->videoPath + " frames";
    for (int i = 0; i < clip->chapterCount; ++i) {
      const VcdChapterRecord& c = clip->chapters[i];
      line += " " + std::to_string(c.frame);
      const VcdChapterRecord& c0 = clip->chapters[0];
      if (!Same(c.previous, c0.previous) || !Same(c.next, c0.next) || !Same(c.ret, c0.ret)) line += "!";
    }
    line += " prev" + Text(clip->chapters[0].previous) + " next" + Text(clip->chapters[0].next) + " ret" +
            Text(clip->chapters[0].ret);
    if (clip->audioPath != nullptr) line += std::string(" audio ") + clip->audioPath;
    // The call is logged even when failClip makes it fail, so a test can see that the clip reached
    // the writer.
    return Log(line, failClip);
  }
  // Prints the menu's button table in short form. Slot i belongs to button i + 1, so a link {0, 2,
  // 1} in slot 2 reads "3(0,2,1)". A record without a table is told apart from one whose table is
  // empty by the words "no table".
  HRESULT AddSelectionList(const VcdSelectionRecord* r) override {
    std::string line = std::string("AddSelectionList ") + r->stillImage + " count " + std::to_string(r->selectionCount);
    if (r->table == nullptr) {
      line += " no table";
    } else {
      for (int i = 0; i < kVcdSelectionTableSize; ++i) {
        // A slot counts as unused when both number and item are -1. A slot with just one of them
        // at -1 is still printed, so a half-filled entry shows up in the comparison.
        if (r->table[i].number != -1 || r->table[i].item != -1) line += " " + std::to_string(i + 1) + Text(r->table[i]);
      }
    }
    // The three bytes are written without separators: "bytes 110" means byte57 is 1, byte58 is 1
    // and byte59 is 0.
    line += " prev" + Text(r->previous) + " next" + Text(r->next) + " ret" + Text(r->ret) + " default" +
            Text(r->defaultLink) + " timeout" + Text(r->timeout) + " wait " + std::to_string(r->wait) + " bytes " +
            std::to_string(r->byte57) + std::to_string(r->byte58) + std::to_string(r->byte59);
    if (r->backgroundAudio != nullptr) line += std::string(" audio ") + r->backgroundAudio;
    return Log(line);
  }
  HRESULT SetStartItem(const VcdLink* link) override { return Log("SetStartItem " + Text(*link)); }
  // The flags appear in decimal, so 0x8000000 reads 134217728. The word "progress" is added when a
  // progress object was passed on, which is how the callback test sees that it got this far.
  HRESULT WriteDisc(DWORD flags, const char* path, const char* label, burnhub::IKdvdProgress* progress) override {
    return Log("WriteDisc " + std::to_string(flags) + " " + path + " " + label + (progress ? " progress" : ""));
  }
  HRESULT Unused9() override { return E_NOTIMPL; }
  HRESULT AddSlideShowWithAudio(LONG standard, IKXSlideSource* slides, const char* audio, const VcdLink* previous,
                                const VcdLink* next, const VcdLink* ret) override {
    return Log("AddSlideShowWithAudio " + std::to_string(standard) + " " + std::to_string(slides->SlideCount()) + " " +
               audio + " prev" + Text(*previous) + " next" + Text(*next) + " ret" + Text(*ret));
  }
  // Names the first item next to the item count. The record must hold at least one item, since
  // items[0] is read unconditionally.
  HRESULT AddPlayList(const VcdPlayListRecord* r) override {
    return Log("AddPlayList " + std::to_string(r->itemCount) + Text(r->items[0]) + " prev" + Text(r->previous) +
               " next" + Text(r->next) + " ret" + Text(r->ret));
  }
  // The two digits after the wait are value56 and hasWait, so "wait 5 11" is a five-second wait
  // with both set to 1.
  HRESULT AddStillList(const VcdStillListRecord* r) override {
    std::string line = "AddStillList " + Text(r->item) + " prev" + Text(r->previous) + " next" + Text(r->next) +
                       " ret" + Text(r->ret) + " wait " + std::to_string(r->wait) + " " +
                       std::to_string(r->value56) + std::to_string(r->hasWait);
    // The timeout link is printed when it differs from next. An expected line without "timeout"
    // therefore also states that the two are equal.
    if (!Same(r->next, r->timeout)) line += " timeout" + Text(r->timeout);
    return Log(line);
  }
  HRESULT Unused13() override { return E_NOTIMPL; }
  HRESULT AddSlideShow(LONG standard, IKXSlideSource* slides, const VcdLink* previous, const VcdLink* next,
                       const VcdLink* ret) override {
    return Log("AddSlideShow " + std::to_string(standard) + " " + std::to_string(slides->SlideCount()) + " prev" +
               Text(*previous) + " next" + Text(*next) + " ret" + Text(*ret));
  }
  HRESULT Unused15() override { return E_NOTIMPL; }
  HRESULT Unused16() override { return E_NOTIMPL; }
  // The pointer handed out is a non-null marker and not a real folder. Hook compares it with null
  // and does nothing else with it; calling a folder method through it would run the wrong virtual
  // function. No reference is added for it.
  HRESULT GetRootFolder(kdvdrec::IKdvdFileFolder** root) override {
    *root = reinterpret_cast<kdvdrec::IKdvdFileFolder*>(this);
    return Log("GetRootFolder");
  }

  // Takes the result as a parameter so that a method can record its call and fail in the same
  // statement.
  HRESULT Log(const std::string& line, HRESULT result = S_OK) {
    calls.push_back(line);
    return result;
  }

  std::vector<std::string> calls;
  HRESULT failClip = S_OK;
  long refs = 0;
};

// Points at the newest writer without holding a reference. It can be used for as long as the
// object that received the writer keeps it alive.
RecordingWriter* g_lastWriter = nullptr;
CLSID g_lastClass{};
// Copied into a writer when that writer is made, so it must be set beforehand. Changing it later
// has no effect on an existing writer, whose own failClip counts.
HRESULT g_failClip = S_OK;

// Stands in for the real writer factory. It notes the class asked for, so a test can tell the
// Super Video CD engine from the other one.
HRESULT MakeRecordingWriter(REFCLSID writerClass, IVcdEngineWriter** writer) {
  g_lastWriter = new RecordingWriter;
  g_lastWriter->failClip = g_failClip;
  g_lastClass = writerClass;
  // A new writer starts at zero references. This one belongs to the caller, and its release
  // destroys the writer if no other reference was taken.
  g_lastWriter->AddRef();
  *writer = g_lastWriter;
  return S_OK;
}

// The wizard's callback, as far as the compiler uses it.
class RecordingCallback final : public burnhub::ICallBack, public burnhub::IKdvdProgress {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the tests keep this object on the stack, where a Release must
  // not delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Function(LONG) override { return S_OK; }
  // Leaves the second argument alone, so this callback does not ask for a cancel through it.
  HRESULT Progress(LONG percent, LONG*) override {
    calls.push_back(std::to_string(percent) + "%");
    return S_OK;
  }
  // For a text notice the value is a pointer to characters. Just its first character is looked at,
  // so the tests record whether a text was sent or cleared and do not depend on its wording. Other
  // kinds are logged with the number itself.
  HRESULT PostResult(UINT message, WPARAM kind, LPARAM value) override {
    EXPECT_EQ(message, 0x8001u);
    if (kind == burnhub::kNotifyText) {
      calls.push_back(std::string("text ") + (reinterpret_cast<const char*>(value)[0] != 0 ? "set" : "empty"));
    } else {
      calls.push_back("status " + std::to_string(value));
    }
    return S_OK;
  }
  burnhub::IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  // The object is its own progress receiver, so percentages and notices land in one list and their
  // relative order can be checked.
  burnhub::IKdvdProgress* GetIKdvdProg() override { return this; }
  void Reset() override {}
  BOOL IsAbort() override { return FALSE; }
  void SetUserAbort(BOOL) override {}
  std::vector<std::string> calls;
};

class Hook final : public IExtraFilesCallBack {
 public:
  // Records whether a root folder arrived and returns the preset result. Setting result to a
  // failure lets a test stop the compile at this step.
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
    sawRoot = root != nullptr;
    return result;
  }
  HRESULT result = S_OK;
  bool sawRoot = false;
};

// A slide list whose slides last the given seconds.
class TimedSlides final : public IKXSlideSource {
 public:
  explicit TimedSlides(std::vector<LONG> seconds) : seconds_(std::move(seconds)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IKXSlideSource)) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  // Counts down without deleting, because the fixture's slides_ owns these objects by value.
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  LONG SlideCount() override { return static_cast<LONG>(seconds_.size()); }
  HRESULT GetSlideInfo(LONG index, LONG*, LONG*, LONG* duration) override {
    // The range is checked before the index is converted to size_t, which would turn a negative
    // index into a huge one. On failure the duration is left unset.
    if (index < 0 || index >= SlideCount()) return E_FAIL;
    *duration = seconds_[static_cast<size_t>(index)];
    return S_OK;
  }
  long refs = 1;

 private:
  std::vector<LONG> seconds_;
};

class VcdCompile : public DiscProject {
 public:
  // Puts the recording factory in place of the current one and remembers the old one. Resetting
  // g_failClip here keeps the failure set by one test from reaching the next.
  void SetUp() override {
    DiscProject::SetUp();
    previousFactory_ = SetVcdWriterFactory(MakeRecordingWriter);
    g_failClip = S_OK;
  }
  void TearDown() override {
    // Puts the previous factory back, so tests outside this fixture do not receive recording
    // writers.
    SetVcdWriterFactory(previousFactory_);
    DiscProject::TearDown();
  }

  enum class Place { Title, FirstPlay, Vcd };

  // Adds a video title of the chosen kind and gives its identifier, which play lists use as a
  // target. The frames become chapters in the order given. An empty list adds none and leaves the
  // start chapter to the code under test.
  GUID Video(const char* file, std::vector<LONG> frames, Place place = Place::Title) {
    IKXVideoTitle* title = nullptr;
    GUID guid{};
    if (place == Place::Title) {
      EXPECT_EQ(edit->NewVideoTitle(&title, &guid), S_OK);
    }
    if (place == Place::FirstPlay) {
      EXPECT_EQ(edit->NewFirstPlayVideoTitle(&title, &guid), S_OK);
    }
    if (place == Place::Vcd) {
      EXPECT_EQ(edit->NewVcdTitle(&title, &guid), S_OK);
    }
    EXPECT_EQ(title->SetFile(file, 0, 0, 0, 0), S_OK);
    for (LONG frame : frames) EXPECT_EQ(title->AddChapter(frame, kChapterVisible, nullptr), S_OK);
    // Drops the reference the creating call gave. The project keeps the title, as the later
    // compile shows.
    title->Release();
    return guid;
  }
  // Adds an image title with one slide per entry in seconds. With a sound file the compiler is
  // expected to use AddSlideShowWithAudio in place of AddSlideShow.
  GUID Image(std::vector<LONG> seconds, const char* audio = nullptr, bool firstPlay = false) {
    IKXImageTitle* title = nullptr;
    GUID guid{};
    EXPECT_EQ(firstPlay ? edit->NewFirstPlayImageTitle(&title, &guid) : edit->NewImageTitle(&title, &guid), S_OK);
    // The title gets the address of the element just added. A deque leaves existing elements in
    // place when it grows at the end; a vector could move them and leave earlier titles with
    // dangling pointers.
    slides_.emplace_back(std::move(seconds));
    EXPECT_EQ(title->SetSlideSource(&slides_.back(), nullptr), S_OK);
    if (audio != nullptr) {
      EXPECT_EQ(title->SetAudio(audio, 7, 0), S_OK);
    }
    title->Release();
    return guid;
  }
  // The optional function runs while the menu is still held, so a test can set the wait value or
  // background sound before the reference is dropped.
  GUID Menu(const char* still, const char* motion = nullptr, std::function<void(IKXMenu*)> more = {}) {
    IKXMenu* menu = nullptr;
    GUID guid{};
    EXPECT_EQ(edit->NewMenu(&menu, &guid), S_OK);
    menu->SetStillImage(still);
    if (motion != nullptr) menu->SetMotionMenu(motion);
    if (more) more(menu);
    menu->Release();
    return guid;
  }
  IKXButtonList* Buttons(const GUID& menu) {
    IKXMenu* m = nullptr;
    EXPECT_EQ(content->FindMenu(&menu, &m), S_OK);
    void* p = nullptr;
    // The button list is a second interface of the menu object, so it is reached by a query on the
    // menu.
    EXPECT_EQ(m->QueryInterface(IID_IKXButtonList, &p), S_OK);
    return static_cast<IKXButtonList*>(p);
  }
  GUID Button(const GUID& menu, LONG number) {
    GUID guid{};
    EXPECT_EQ(Buttons(menu)->AddButton(0, 0, 1, 1, 0, 0, 1, 1, 0, &guid), S_OK);
    // With -1 no number is set at all. The tests for unnumbered buttons rely on this.
    if (number != -1) {
      EXPECT_EQ(Buttons(menu)->SetVcdButtonNumberOf(&guid, number), S_OK);
    }
    return guid;
  }
  // Ties a play list to one button of one menu. The items are added in the order they are to play,
  // each with its own flags.
  void PlayList(const GUID& menu, const GUID& button, std::vector<std::pair<GUID, DWORD>> items) {
    IKXPlayList* list = nullptr;
    EXPECT_EQ(edit->NewPlayList(&list, &menu, &button, nullptr), S_OK);
    for (const auto& [target, flags] : items) EXPECT_EQ(list->AddItem(&target, flags), S_OK);
    list->Release();
  }
  // Both positions count from 0, while clip numbers in links count from 1. ChapterOf(2, 2) is the
  // third title's third chapter, which the writer receives as (3,2,0).
  GUID ChapterOf(LONG title, LONG chapter) {
    GUID guid{};
    EXPECT_EQ(edit->GetChapterGuid(title, chapter, &guid), S_OK);
    return guid;
  }

  // Compiles the project with a new compiler object and gives the writer's calls.
  std::vector<std::string> Compile(LONG option, HRESULT expected = S_OK, bool svcd = false) {
    IKLXVCDCompile* compiler = NewCompiler(svcd);
    const HRESULT hr = compiler->Compile(content, nullptr, 0, "LABEL", "/tmp/disc.bin", nullptr, option, 0, nullptr);
    EXPECT_EQ(hr, expected);
    EXPECT_EQ(compiler->GetLastResult(), hr);
    // The calls are copied before the compiler is released, since the writer and its list may go
    // away with it.
    std::vector<std::string> calls = g_lastWriter->calls;
    compiler->Release();
    return calls;
  }
  // Gives a compiler with one reference, which the caller must release. Both branches are cast to
  // the interface because the conditional operator needs a common type.
  static IKLXVCDCompile* NewCompiler(bool svcd) {
    IKLXVCDCompile* compiler = svcd ? static_cast<IKLXVCDCompile*>(new KLXSVCDDiscCompiler)
                                    : static_cast<IKLXVCDCompile*>(new KLXVCDDiscCompiler);
    compiler->AddRef();
    return compiler;
  }

  // Owns the slide sources by value while titles point at them, so the project has to be cleared
  // before this is.
  std::deque<TimedSlides> slides_;

 private:
  VcdWriterFactory previousFactory_ = nullptr;
};

using Calls = std::vector<std::string>;
const std::string kHead[] = {"Initialize", "SetProjectValue 0"};
const std::string kTail[] = {"WriteDisc 0 /tmp/disc.bin LABEL"};

// The calls between the writer's set-up and WriteDisc.
Calls Body(const Calls& calls) {
  // A shorter list is returned whole, because cutting two calls off the front and one off the end
  // would make the range run backwards. With exactly three calls the result is empty.
  if (calls.size() < 3) return calls;
  EXPECT_EQ(calls[0], kHead[0]);
  EXPECT_EQ(calls[1], kHead[1]);
  EXPECT_EQ(calls.back(), kTail[0]);
  return Calls(calls.begin() + 2, calls.end() - 1);
}

// ---- titles in sequence ------------------------------------------------------

TEST_F(VcdCompile, TitlesLinkInSequence) {
  // Each row builds a project and lists what the writer must receive. Option 0 sends the last
  // title back to the start of the sequence, and option 1 ends play-back there, giving
  // next(0,0,3).
  struct Case {
    const char* name;
    std::function<void(VcdCompile&)> build;
    LONG option;
    Calls expected;
  };
  const std::vector<Case> cases = {
      {"one title, back to the start",
       [](VcdCompile& p) { p.Video("/v/a.mpg", {0, 250}); },
       0,
       {"AddClip /v/a.mpg frames 0 250 prev(-1,0,0) next(1,0,0) ret(1,0,0)", "SetStartItem (1,0,0)"}},
      {"one title, stop at the end",
       [](VcdCompile& p) { p.Video("/v/a.mpg", {0, 250}); },
       1,
       {"AddClip /v/a.mpg frames 0 250 prev(-1,0,0) next(0,0,3) ret(1,0,0)", "SetStartItem (1,0,0)"}},
      {"a title without chapters gets one at its start",
       [](VcdCompile& p) { p.Video("/v/a.mpg", {}); },
       0,
       {"AddClip /v/a.mpg frames 0 prev(-1,0,0) next(1,0,0) ret(1,0,0)", "SetStartItem (1,0,0)"}},
      {"first play and two titles",
       [](VcdCompile& p) {
         // The chapter at 99 is left out of the expected call: a first-play clip goes out with its
         // start alone. It takes clip number 1, so the two titles become 2 and 3. The disc starts
         // at 1, but the last title goes round to 2 and the first-play clip is not repeated.
         p.Video("/v/fp.mpg", {0, 99}, Place::FirstPlay);
         p.Video("/v/a.mpg", {0});
         p.Video("/v/b.mpg", {0});
       },
       0,
       {"AddClip /v/fp.mpg frames 0 prev(-1,0,0) next(2,0,0) ret(2,0,0)",
        "AddClip /v/a.mpg frames 0 prev(2,0,0) next(3,0,0) ret(2,0,0)",
        "AddClip /v/b.mpg frames 0 prev(2,0,0) next(2,0,0) ret(2,0,0)", "SetStartItem (1,0,0)"}},
      {"a lone first-play item",
       [](VcdCompile& p) { p.Video("/v/fp.mpg", {}, Place::FirstPlay); },
       1,
       {"AddClip /v/fp.mpg frames 0 prev(-1,0,0) next(0,0,3) ret(1,0,0)", "SetStartItem (1,0,0)"}},
      {"a disc of stills, stopping",
       [](VcdCompile& p) {
         // A title of this kind stays outside the play sequence. Its clip comes after
         // SetStartItem, and all its links are (-1,-1,0), while the start item is the slide show's
         // first segment, (0,0,0).
         p.Video("/v/show.mpg", {125, 250}, Place::Vcd);  // after its own start chapter
         p.Image(std::vector<LONG>(12, 5));
       },
       1,
       {"AddSlideShow 0 12 prev(-1,0,0) next(0,0,3) ret(0,0,0)", "SetStartItem (0,0,0)",
        "AddClip /v/show.mpg frames 0 125 250 prev(-1,-1,0) next(-1,-1,0) ret(-1,-1,0)"}},
      {"a disc of stills, going round",
       [](VcdCompile& p) {
         p.Video("/v/show.mpg", {}, Place::Vcd);
         p.Image(std::vector<LONG>(12, 5));
       },
       0,
       {"AddSlideShow 0 12 prev(-1,0,0) next(0,0,0) ret(0,0,0)", "SetStartItem (0,0,0)",
        "AddClip /v/show.mpg frames 0 prev(-1,-1,0) next(-1,-1,0) ret(-1,-1,0)"}},
      {"image titles take segments in turn, one with sound takes one",
       [](VcdCompile& p) {
         // The three slides take segments 0 to 2, so the next title begins at (0,3,0). The show
         // with sound takes segment 3 alone despite its two slides, which puts the last show at
         // (0,4,0). That show goes round to (0,3,0), passing over the first-play item.
         p.Image({5, 5, 5}, nullptr, true);
         p.Image({5, 5}, "/a/song.mp2");
         p.Video("/v/a.mpg", {0});
         p.Image({5});
       },
       0,
       {"AddSlideShow 0 3 prev(-1,0,0) next(0,3,0) ret(0,3,0)",
        "AddSlideShowWithAudio 0 2 /a/song.mp2 prev(0,3,0) next(1,0,0) ret(0,3,0)",
        "AddClip /v/a.mpg frames 0 prev(0,3,0) next(0,4,0) ret(0,3,0)",
        "AddSlideShow 0 1 prev(1,0,0) next(0,3,0) ret(0,3,0)", "SetStartItem (0,0,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The project is emptied before the slide sources are destroyed, because its titles still
    // point at them.
    edit->Clear();
    slides_.clear();
    c.build(*this);
    EXPECT_EQ(Body(Compile(c.option)), c.expected);
  }
}

// ---- menus -------------------------------------------------------------------

TEST_F(VcdCompile, StillAndMotionMenus) {
  // The two still menus take segments 0 and 1, so the slides of the image title are segments 2 and
  // 3. The motion menu takes no segment; it is still list record 0 and is reached as (0,0,2).
  const GUID first = Menu("/m/one.bmp");
  Menu("/m/two.bmp");
  const GUID motion = Menu("/m/three.bmp", "/m/three.mpg");
  // This button has no play list, which on a still menu would end the compile with KX_E_NOT_FOUND.
  // Here the compile has to succeed.
  Button(motion, 1);  // buttons of a motion menu yield nothing
  const GUID image = Image({5, 5});
  const GUID button = Button(first, 1);
  // The two slides become still list records 1 and 2, so button 1 links to (0,1,2). The motion
  // menu at the end adds no record of its own; it becomes the next link of the last slide,
  // (0,0,2).
  PlayList(first, button, {{image, 0}, {motion, 0}});
  EXPECT_EQ(Body(Compile(0)),
            (Calls{
                // The motion menu's placeholder comes before every selection list.
                "AddStillList (-1,-1,0) prev(-1,-1,0) next(-1,-1,0) ret(-1,-1,0) wait 255 00",
                "AddStillList (0,2,0) prev(-1,-1,0) next(0,2,2) ret(0,0,0) wait 5 11",
                "AddStillList (0,3,0) prev(0,1,2) next(0,0,2) ret(0,0,0) wait 5 11",
                "AddSelectionList /m/one.bmp count 1 1(0,1,2) prev(-1,-1,0) next(-1,-1,0) ret(-1,-1,0) "
                "default(-1,-1,0) timeout(0,0,0) wait 255 bytes 111",
                "AddSelectionList /m/two.bmp count 0 no table prev(-1,-1,0) next(-1,-1,0) ret(-1,-1,0) "
                "default(-1,-1,0) timeout(0,0,0) wait 255 bytes 111",
                "AddSlideShow 0 2 prev(-1,0,0) next(0,2,0) ret(0,2,0)",
                "SetStartItem (0,0,0)",
            }));
}

TEST_F(VcdCompile, PlayListsChainTheirRecords) {
  struct Case {
    // The flags go on the last item, the menu. Without the loop flag the second record leads to
    // that menu, (0,1,0). With it the second record leads back to the first, (0,0,1), and the menu
    // is not used.
    const char* name;
    DWORD lastFlags;
    Calls expected;
  };
  // A button plays video titles A and B, then goes to menu N.
  const std::vector<Case> cases = {
      {"then the menu", 0,
       {"AddPlayList 1(1,0,0) prev(-1,-1,0) next(0,1,1) ret(0,0,0)",
        "AddPlayList 1(2,0,0) prev(0,0,1) next(0,1,0) ret(0,0,0)"}},
      {"looping", kPlayItemLoopPlayList,
       {"AddPlayList 1(1,0,0) prev(-1,-1,0) next(0,1,1) ret(0,0,0)",
        "AddPlayList 1(2,0,0) prev(0,0,1) next(0,0,1) ret(0,0,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->Clear();
    const GUID menu = Menu("/m/main.bmp");
    const GUID other = Menu("/m/other.bmp");
    const GUID a = Video("/v/a.mpg", {0});
    const GUID b = Video("/v/b.mpg", {0});
    // Number 2 with no button 1 leaves a gap in the table. The count still has to be 2, because it
    // covers the highest number and not the number of buttons.
    const GUID button = Button(menu, 2);
    PlayList(menu, button, {{a, 0}, {b, 0}, {other, c.lastFlags}});
    Calls calls = Body(Compile(0));
    // Stops the test here if calls are missing, since the lines below index into the list.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), c.expected);
    EXPECT_TRUE(calls[2].starts_with("AddSelectionList /m/main.bmp count 2 2(0,0,1) prev")) << calls[2];
  }
}

TEST_F(VcdCompile, PlayListTargets) {
  // The two menus take segments 0 and 1 and the three videos are clips 1 to 3. All play list
  // records come before the still list records, and those come before the selection lists, which
  // fixes the indexes checked at the end.
  const GUID menu = Menu("/m/main.bmp");
  const GUID other = Menu("/m/other.bmp");
  Video("/v/a.mpg", {0});
  Video("/v/b.mpg", {0});
  Video("/v/c.mpg", {0, 100, 200});
  const GUID chapterButton = Button(menu, 1);
  PlayList(menu, chapterButton, {{ChapterOf(2, 2), 0}, {menu, 0}});
  // Only menus and buttons: no record, the button goes to the last one's menu.
  const GUID menusButton = Button(menu, 3);
  // The button in the middle does not change the outcome. The last entry is the second menu, so
  // button 3 links straight to its segment, (0,1,0), and the numbering of records does not
  // advance.
  PlayList(menu, menusButton, {{menu, 0}, {chapterButton, 0}, {other, 0}});
  // A single title plays it, then ends.
  const GUID singleButton = Button(menu, 4);
  GUID b{};
  // Titles count from 0 here, so this is the second video, clip 2. Its record is number 1,
  // directly after the chapter button's, because the menus-only button made none.
  ASSERT_EQ(edit->GetTitleGuid(1, &b), S_OK);
  PlayList(menu, singleButton, {{b, 0}});
  // A slide plays its show from that slide on (the show's segments start
  // after the two menus').
  Image({5, 5, 70});
  // The show takes segments 2 to 4. Its second slide is segment 3, so the chain is (0,3,0) and
  // then (0,4,0), and the slide before them is left out. The last slide's 70 seconds become wait
  // byte 61.
  const GUID slideButton = Button(menu, 5);
  PlayList(menu, slideButton, {{ChapterOf(3, 1), 0}, {menu, 0}});
  const Calls calls = Body(Compile(0));
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "AddPlayList 1(3,2,0) prev(-1,-1,0) next(0,0,0) ret(0,0,0)");
  EXPECT_EQ(calls[1], "AddPlayList 1(2,0,0) prev(-1,-1,0) next(0,0,3) ret(0,0,0)");
  EXPECT_EQ(calls[2], "AddStillList (0,3,0) prev(-1,-1,0) next(0,1,2) ret(0,0,0) wait 5 11");
  EXPECT_EQ(calls[3], "AddStillList (0,4,0) prev(0,0,2) next(0,0,0) ret(0,0,0) wait 61 11");
  // Slot 2 is missing from the text because no button has that number, yet the count is 5. Button
  // 4 points at play list record 1 and button 5 at still list record 0.
  EXPECT_TRUE(
      calls[4].starts_with("AddSelectionList /m/main.bmp count 5 1(0,0,1) 3(0,1,0) 4(0,1,1) 5(0,0,2) prev"))
      << calls[4];
}

TEST_F(VcdCompile, NavigationButtonsTimeoutAndWait) {
  // The rows vary the menu's wait value, sound and timeout button while the play lists stay the
  // same. An m2 of 255 means no limit, and 120 seconds become 66. With background sound the wait
  // is 0 and byte59 drops to 0; byte58 is 0 as well when there was no limit.
  struct Case {
    const char* name;
    BYTE m2;
    const char* audio;
    int timeout;  // -1 none, 0 the next button, n the button numbered n, 99 a button numbered -1
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"no timeout, no wait", 255, nullptr, -1, "timeout(0,0,0) wait 255 bytes 111"},
      {"no timeout, 30 s", 30, nullptr, -1, "timeout(0,0,0) wait 30 bytes 111"},
      {"two minutes", 120, nullptr, -1, "timeout(0,0,0) wait 66 bytes 111"},
      {"background audio", 30, "/a/menu.mp2", -1, "timeout(0,0,0) wait 0 bytes 110 audio /a/menu.mp2"},
      {"background audio, no wait", 255, "/a/menu.mp2", -1, "timeout(0,0,0) wait 0 bytes 100 audio /a/menu.mp2"},
      {"timeout is the next button", 30, nullptr, 0, "timeout(0,0,1) wait 30 bytes 111"},
      {"timeout is button 3", 30, nullptr, 3, "timeout(0,2,1) wait 30 bytes 111"},
      {"timeout without a number takes next", 30, nullptr, 99, "timeout(0,0,1) wait 30 bytes 111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->Clear();
    const GUID menu = Menu("/m/main.bmp", nullptr, [&](IKXMenu* m) {
      m->SetM2(c.m2);
      if (c.audio != nullptr) m->SetBackgroundAudio(c.audio);
    });
    const GUID a = Video("/v/a.mpg", {0});
    const GUID b = Video("/v/b.mpg", {0});
    GUID next{};
    // The next button has no slot in the table. Its target goes into the record's own next link,
    // (0,0,1), and the count stays 3.
    ASSERT_EQ(Buttons(menu)->CreateNextButton(&next), S_OK);
    PlayList(menu, next, {{a, 0}, {b, 0}});
    const GUID third = Button(menu, 3);
    PlayList(menu, third, {{b, 0}, {a, 0}});
    if (c.timeout == 0) Buttons(menu)->SetTimeoutButton(&next);
    if (c.timeout == 3) Buttons(menu)->SetTimeoutButton(&third);
    if (c.timeout == 99) {
      // A button without a number normally ends the compile with E_INVALIDARG. As the timeout
      // button it is accepted, and the next button's target is used for the timeout. Its list
      // names just a menu, so it adds no record and the selection list stays at index 4.
      const GUID unnumbered = Button(menu, -1);
      PlayList(menu, unnumbered, {{menu, 0}});
      Buttons(menu)->SetTimeoutButton(&unnumbered);
    }
    // The next button's list is record 0, button 3's records 2 and 3.
    Calls calls = Body(Compile(0));
    // Two lists of two videos make four records, so the menu's selection list is the fifth call.
    ASSERT_GE(calls.size(), 5u);
    const std::string& selection = calls[4];
    // The line is cut at the timeout, so the part that is the same for every row is checked here
    // and the varying rest is compared with the row's own text.
    EXPECT_EQ(selection.substr(0, selection.find(" timeout")),
              "AddSelectionList /m/main.bmp count 3 3(0,2,1) prev(-1,-1,0) next(0,0,1) ret(-1,-1,0) "
              "default(-1,-1,0)");
    EXPECT_EQ(selection.substr(selection.find("timeout")), c.expected);
  }
}

TEST_F(VcdCompile, UnnumberedTimeoutWithoutNextWaitsForEver) {
  // The menu asks for 30 seconds, but the timeout button has no number and there is no next button
  // to take its place. The expected record has no timeout target and a wait of 255, so the 30
  // seconds are dropped.
  const GUID menu = Menu("/m/main.bmp", nullptr, [](IKXMenu* m) { m->SetM2(30); });
  const GUID a = Video("/v/a.mpg", {0});
  const GUID button = Button(menu, 1);
  // A video followed by a menu makes one record, so the selection list is the second call.
  PlayList(menu, button, {{a, 0}, {menu, 0}});
  const GUID unnumbered = Button(menu, -1);
  PlayList(menu, unnumbered, {{menu, 0}});
  Buttons(menu)->SetTimeoutButton(&unnumbered);
  const Calls calls = Body(Compile(0));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_TRUE(calls[1].ends_with("timeout(-1,-1,0) wait 255 bytes 111")) << calls[1];
}

// ---- failures and the callback ------------------------------------------------

TEST_F(VcdCompile, RefusedProjects) {
  // Each project fails with its own result after the writer has been set up. The checks below
  // require the two set-up calls and the absence of WriteDisc, so a refused project does not reach
  // the disc.
  struct Case {
    const char* name;
    std::function<void(VcdCompile&)> build;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"nothing to play", [](VcdCompile&) {}, KX_E_COMPILER_6},
      {"a button without a play list",
       [](VcdCompile& p) {
         p.Video("/v/a.mpg", {0});
         p.Button(p.Menu("/m/main.bmp"), 1);
       },
       KX_E_NOT_FOUND},
      {"a play list without items",
       [](VcdCompile& p) {
         p.Video("/v/a.mpg", {0});
         const GUID menu = p.Menu("/m/main.bmp");
         p.PlayList(menu, p.Button(menu, 1), {});
       },
       E_INVALIDARG},
      {"a selection button without a number",
       [](VcdCompile& p) {
         const GUID a = p.Video("/v/a.mpg", {0});
         const GUID menu = p.Menu("/m/main.bmp");
         // This button is neither the next button nor the timeout button, so it needs a number for
         // its place in the table, and without one the compile is refused.
         p.PlayList(menu, p.Button(menu, -1), {{a, 0}, {menu, 0}});
       },
       E_INVALIDARG},
      {"a play list naming something the project does not hold",
       [](VcdCompile& p) {
         p.Video("/v/a.mpg", {0});
         const GUID menu = p.Menu("/m/main.bmp");
         GUID unknown{};
         (void)CoCreateGuid(&unknown);
         p.PlayList(menu, p.Button(menu, 1), {{unknown, 0}, {menu, 0}});
       },
       E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->Clear();
    c.build(*this);
    const Calls calls = Compile(0, c.expected);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], kHead[1]);
    // An exact search is enough, because Compile passes the same flags, path and label that kTail
    // spells out.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), kTail[0]), calls.end());
  }
}

TEST_F(VcdCompile, OnDiscTitlesAreRefused) {
  IKXOnDiscTitle* title = nullptr;
  ASSERT_EQ(edit->NewOnDiscTitle(&title, nullptr), S_OK);
  title->Release();
  Compile(0, E_NOINTERFACE);
}

TEST_F(VcdCompile, CallbackHookAndFailingWriter) {
  Video("/v/a.mpg", {0});
  RecordingCallback callback;
  Hook hook;
  IKLXVCDCompile* compiler = NewCompiler(true);
  ASSERT_EQ(compiler->Compile(content, &callback, 0x8000000, "L", "/tmp/x.bin", &hook, 0, 5, nullptr), S_OK);
  EXPECT_TRUE(IsEqualCLSID(g_lastClass, CLSID_SvcdDiscEngine));
  EXPECT_TRUE(hook.sawRoot);
  // Each stage sends its text before its percentage. The fifth text is followed by 0%, as the
  // count starts again for the last stage.
  EXPECT_EQ(callback.calls, (Calls{"status 2030", "text set", "0%", "text set", "20%", "text set", "30%", "text set",
                                   "70%", "text set", "0%"}));
  const Calls first = g_lastWriter->calls;
  // 134217728 is 0x8000000 in decimal: the flags must arrive unchanged. The root folder is fetched
  // directly before, so the hook can add its files while the disc is still unwritten.
  EXPECT_EQ(first.back(), "WriteDisc 134217728 /tmp/x.bin L progress");
  EXPECT_EQ(first[first.size() - 2], "GetRootFolder");

  // A second compile on the same object starts from empty tables and the same writer.
  RecordingWriter* writer = g_lastWriter;
  // The compiler keeps its writer, so the old calls are removed first. The second run must then
  // give the same list as the first; leftover entries from that run would shift the numbers in the
  // links.
  writer->calls.clear();
  ASSERT_EQ(compiler->Compile(content, &callback, 0x8000000, "L", "/tmp/x.bin", &hook, 0, 5, nullptr), S_OK);
  EXPECT_EQ(g_lastWriter, writer);
  EXPECT_EQ(writer->calls, first);

  // A failing hook ends the compile before the disc is written.
  writer->calls.clear();
  // The hook returns this value when it is called, so the change applies to the next compile on
  // the same object.
  hook.result = MakeHresult(0x80070005u);
  EXPECT_EQ(compiler->Compile(content, &callback, 0, "L", "/tmp/x.bin", &hook, 0, 5, nullptr), MakeHresult(0x80070005u));
  EXPECT_NE(writer->calls.back().substr(0, 9), "WriteDisc");
  compiler->Release();

  // A failing clip ends it with its result, without the last stage text.
  g_failClip = MakeHresult(0x80070006u);
  callback.calls.clear();
  compiler = NewCompiler(false);
  EXPECT_EQ(compiler->Compile(content, &callback, 0, "L", "/tmp/x.bin", nullptr, 0, 0, nullptr), MakeHresult(0x80070006u));
  EXPECT_EQ(compiler->GetLastResult(), MakeHresult(0x80070006u));
  // The clips are added during the stage that reports 70%. Ending on that entry shows that neither
  // the last text nor its 0% was sent.
  EXPECT_EQ(callback.calls.back(), "70%");
  compiler->Release();
}

// Up to 60 the byte is the number of seconds. Above that it counts steps of ten seconds, rounded
// up: 75 is 60 plus two steps, 62, and 2000 is 60 plus 194 steps, 254. That stays below 255, which
// stands for no limit in the menu tests. Negative times give 0.
TEST(VcdWaitByte, SecondsToWaitBytes) {
  const std::pair<LONG, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {60, 60}, {61, 61}, {70, 61},
                                        {75, 62}, {120, 66}, {2000, 254}};
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(VcdWaitByte(seconds), expected) << seconds;
}

}  // namespace
}  // namespace discplan

namespace discplan {
namespace {

// The writer's description of a disc without menus: the start list plays
// the first clip, whose next link plays the second, which ends play-back.
TEST(VcdxWriterDescription, ClipsChainIntoPlayBackLists) {
  auto* writer = new VcdxWriter(false);
  writer->AddRef();
  ASSERT_EQ(writer->Initialize(), S_OK);
  VcdChapterRecord first[2] = {};
  first[0].frame = 0;
  // The description below gives this chapter as 2.000 seconds, so 50 frames are taken at 25 a
  // second. The chapter at frame 0 gets no entry, since it is the start of the clip.
  first[1].frame = 50;
  // A number of -1 means there is no such link, and the play list in the description then has no
  // prev element.
  first[0].previous = first[1].previous = {-1, 0, 0};
  first[0].next = first[1].next = {2, 0, 0};
  first[0].ret = first[1].ret = {1, 0, 0};
  VcdChapterRecord second[1] = {};
  // Points at the first clip's second chapter, because the item counts from 0. This is what makes
  // the description hold a separate list "clip-1-1" besides one list for each clip.
  second[0].previous = {1, 1, 0};
  second[0].next = {0, 0, kVcdLinkEnd};
  second[0].ret = {1, 0, 0};
  VcdClipRecord clip{};
  // The ampersand and the quotes must be escaped inside the src attribute; unescaped they would
  // break the XML.
  clip.videoPath = "/v/a&\"b\".mpg";
  clip.chapterCount = 2;
  clip.chapters = first;
  ASSERT_EQ(writer->AddClip(&clip), S_OK);
  // The same record is filled again for the second clip, so the writer has to take over the fields
  // during AddClip and cannot keep the record's address.
  clip.videoPath = "/v/c.mpg";
  clip.chapterCount = 1;
  clip.chapters = second;
  ASSERT_EQ(writer->AddClip(&clip), S_OK);
  const VcdLink start{1, 0, 0};
  ASSERT_EQ(writer->SetStartItem(&start), S_OK);

  // The label is not usable as a volume name as it stands. It must come out in capitals, with an
  // underscore for the blank and without the angle brackets.
  const std::string xml = writer->Description("My <Disc>", "/w");
  EXPECT_NE(xml.find("<volume-id>MY_DISC</volume-id>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<sequence-item src=\"/v/a&amp;&quot;b&quot;.mpg\" id=\"seq-1\"><entry id=\"seq-1-1\">2.000"
                     "</entry></sequence-item>"),
            std::string::npos)
      << xml;
  // The lists are compared as one block, so their order counts too: one for each clip, then the
  // chapter list, then the end list that "end" refers to.
  EXPECT_NE(xml.find("<pbc>\n"
                     "<playlist id=\"clip-1\"><next ref=\"clip-2\"/><return ref=\"clip-1\"/><wait>0</wait>"
                     "<play-item ref=\"seq-1\"/></playlist>\n"
                     "<playlist id=\"clip-2\"><prev ref=\"clip-1-1\"/><next ref=\"end\"/><return ref=\"clip-1\"/>"
                     "<wait>0</wait><play-item ref=\"seq-2\"/></playlist>\n"
                     "<playlist id=\"clip-1-1\"><next ref=\"clip-2\"/><return ref=\"clip-1\"/><wait>0</wait>"
                     "<play-item ref=\"seq-1-1\"/></playlist>\n"
                     "<endlist id=\"end\"/>\n</pbc>"),
            std::string::npos)
      << xml;

  // A cancel at the start leaves neither image nor work folder.
  class Cancel final : public burnhub::IKdvdProgress {
   public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Function(LONG) override { return S_OK; }
    HRESULT Progress(LONG, LONG* cancel) override {
      *cancel = 1;
      return S_OK;
    }
  } cancel;
  const std::filesystem::path image = vmbtest::MakeScratchDir("vcdx") / "disc.bin";
  // The progress object asks for a cancel on its first call, so the write has to stop with E_ABORT
  // and clear up after itself.
  EXPECT_EQ(writer->WriteDisc(0, image.c_str(), "L", &cancel), E_ABORT);
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_FALSE(std::filesystem::exists(image.string() + ".parts"));
  // A disc with nothing to play is refused.
  ASSERT_EQ(writer->Initialize(), S_OK);
  EXPECT_EQ(writer->WriteDisc(0, image.c_str(), "L", nullptr), E_INVALIDARG);
  writer->Release();
}

// A photo copy under a name the image program refuses as it stands gets a
// level 1 name, and when the program fails after all (here a copy that
// went away), its own error line is the reason the writer's caller gets.
TEST(VcdxWriterImage, LongNamesAreTakenAndAFailureGivesTheProgramsReason) {
  const std::filesystem::path dir = vmbtest::MakeScratchDir("vcd-names");
  const std::string clipPath = (dir / "clip.mpg").string();
  // Makes a real one-second NTSC Video CD clip with picture and sound, since this test builds an
  // actual image. It needs ffmpeg on the machine; without it the test fails here. The path is in
  // single quotes for the shell.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=blue:s=352x240:d=1 -f lavfi -i sine=d=1 "
                         "-target ntsc-vcd '" + clipPath + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  vmbtest::WriteFile(dir / "Pentax ist D.jpg", "photo");
  vmbtest::WriteFile(dir / "gone.jpg", "photo");
  auto* writer = new VcdxWriter(false);
  writer->AddRef();
  ASSERT_EQ(writer->Initialize(), S_OK);
  VcdChapterRecord chapter[1] = {};
  chapter[0].previous = {-1, 0, 0};
  chapter[0].next = {0, 0, kVcdLinkEnd};
  chapter[0].ret = {-1, 0, 0};
  VcdClipRecord clip{};
  clip.videoPath = clipPath.c_str();
  clip.chapterCount = 1;
  clip.chapters = chapter;
  ASSERT_EQ(writer->AddClip(&clip), S_OK);
  kdvdrec::IKdvdFileFolder* root = nullptr;
  ASSERT_EQ(writer->GetRootFolder(&root), S_OK);
  kdvdrec::IKdvdFileFolder* photos = nullptr;
  // Any non-negative HRESULT is a success, so this accepts success codes other than S_OK too.
  ASSERT_GE(root->AddFolder("Photos", u"Photos", nullptr, nullptr, &photos), 0);
  ASSERT_GE(photos->AddFileA((dir / "Pentax ist D.jpg").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  (void)platform::TakeErrorText();
  const std::filesystem::path image = dir / "disc.bin";
  // The error text is fetched if the comparison fails, because gtest evaluates streamed values
  // just in that case. It then shows why the image could not be made.
  EXPECT_EQ(writer->WriteDisc(0, image.c_str(), "L", nullptr), S_OK) << platform::TakeErrorText();
  EXPECT_TRUE(std::filesystem::exists(image));

  // The file is added while it exists and removed afterwards, so adding it succeeds and the
  // failure comes from the image program during WriteDisc.
  ASSERT_GE(photos->AddFileA((dir / "gone.jpg").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  std::filesystem::remove(dir / "gone.jpg");
  EXPECT_EQ(writer->WriteDisc(0, image.c_str(), "L", nullptr), E_FAIL);
  const std::string reason = platform::TakeErrorText();
  // A search that may start at position 0 and no later checks that the text begins with this
  // prefix.
  EXPECT_EQ(reason.rfind("vcdxbuild: **ERROR: ", 0), 0u) << reason;
  EXPECT_NE(reason.find("gone.jpg"), std::string::npos) << reason;
  writer->Release();
}

// A clip whose name is a FIFO or a link to a device is not read for its frame
// rate: the description is written at once, at the rate a clip without a
// sequence header gets.
TEST(VcdxWriterDescription, FifoAndDeviceClipsAreNotRead) {
  // Opening a FIFO for reading normally waits for a writing end, and a zero device has no end of
  // data. Reading either like a normal clip could hang or run on without limit.
  const std::filesystem::path dir = vmbtest::MakeScratchDir("special");
  vmbtest::MakeFifo(dir / "pipe.mpg");
  vmbtest::LinkToZeroDevice(dir / "zero.mpg");
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const char* name : {"pipe.mpg", "zero.mpg"}) {
    SCOPED_TRACE(name);
    // The clip record holds a pointer into this string, so it has to live at least as long as the
    // record is used.
    const std::string video = (dir / name).string();
    auto* writer = new VcdxWriter(false);
    writer->AddRef();
    ASSERT_EQ(writer->Initialize(), S_OK);
    VcdChapterRecord chapters[2] = {};
    chapters[1].frame = 50;
    chapters[0].previous = chapters[1].previous = {-1, 0, 0};
    chapters[0].next = chapters[1].next = {0, 0, kVcdLinkEnd};
    chapters[0].ret = chapters[1].ret = {1, 0, 0};
    VcdClipRecord clip{};
    clip.videoPath = video.c_str();
    clip.chapterCount = 2;
    clip.chapters = chapters;
    ASSERT_EQ(writer->AddClip(&clip), S_OK);
    std::string xml;
    // The description runs under a time limit, so a blocked read shows up as a failed test and
    // does not hang the whole run.
    ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { xml = writer->Description("D", "/w"); },
                                    {dir / "pipe.mpg"}));
    // 50 frames are 2.000 seconds at 25 frames a second, the rate used when none can be read from
    // the clip.
    EXPECT_NE(xml.find("<entry id=\"seq-1-1\">2.000</entry>"), std::string::npos) << xml;
    writer->Release();
  }
  // The time limit alone would miss a large read that ends quickly. Both clips together must
  // therefore add less than 1 MiB to the count of bytes read.
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

}  // namespace
}  // namespace discplan
