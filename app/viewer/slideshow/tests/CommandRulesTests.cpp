// The order pane's command rules: the enabling table, the insertion place,
// turning and reversing, and the panorama program's list file.

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "slideshow/CommandRules.h"
#include "slideshow/WavInfo.h"
#include "testing/SpecialFiles.h"

using namespace slidetest;

namespace {

// A slide described by a short code: its kind letter (p picture, v video,
// a audio, b blank), then flags: * selected, ! unavailable, n narration
// lasting the slide (narration flag and duration -3).
SLIDEENTRY MakeSlide(const std::string& code, int number) {
  // The number goes into the path of every kind but the blank, which lets a test recognise a slide
  // after it has moved.
  SLIDEENTRY s;
  switch (code[0]) {
    case 'p': s.nKind = kSlidePicture; s.strPath = "/show/p" + std::to_string(number) + ".jpg"; break;
    case 'v': s.nKind = kSlideVideo; s.strPath = "/show/v" + std::to_string(number) + ".avi"; break;
    case 'a': s.nKind = kSlideAudio; s.strPath = "/show/a" + std::to_string(number) + ".wav"; break;
    default: s.nKind = kSlideBlank; s.bBlank = 1; s.strPath = kBlankImagePath; break;
  }
  s.bBlank = code[0] == 'b';
  s.bSelected = code.find('*') != std::string::npos;
  s.bUnavailable = code.find('!') != std::string::npos;
  if (code.find('n') != std::string::npos) {
    s.bNarration = 1;
    s.nDuration = kDurationNarration;
  }
  return s;
}

// The slide's position in the list becomes its number. The focus is set last, once the slides it
// points at exist; -1 stands for no focused slide.
void Fill(COrderPaneModel& model, const std::vector<std::string>& codes, int focused) {
  std::vector<SLIDEENTRY> slides;
  for (size_t i = 0; i < codes.size(); ++i) slides.push_back(MakeSlide(codes[i], int(i)));
  if (!slides.empty()) model.InsertSlides(slides, 0);
  model.SetFocus(focused, focused);
}

CommandQueries Queries(bool audio) {
  CommandQueries q;
  q.isPictureFile = [](const std::string& path) { return path.ends_with(".jpg"); };
  q.hasAudioDevice = [audio] { return audio; };
  q.canRecordAudio = [audio] { return audio; };
  return q;
}

TEST(CommandRules, EnablingTable) {
  // A row reads: slide codes, focused slide, whether there is a sound device, command, expected
  // answer. Most rules have a pair of rows that differ in one condition, so a failure points at
  // that condition.
  const struct {
    std::vector<std::string> slides;
    int focused;
    bool audio;
    UINT id;
    bool enabled;
  } cases[] = {
      // Always, even without slides.
      {{}, -1, false, kCmdNew, true},
      {{}, -1, false, kCmdOpen, true},
      {{}, -1, false, kCmdClosePane, true},
      {{}, -1, false, kCmdReverseOrder, true},
      {{}, -1, false, kCmdSlideshowSettings, true},
      {{}, -1, false, kCmdPickBlankPosition, true},
      {{}, -1, false, 4242, true},
      // At least one slide.
      {{}, -1, false, kCmdSave, false},
      {{"b"}, -1, false, kCmdSave, true},
      {{}, -1, false, kCmdPlay, false},
      {{"a"}, -1, false, kCmdPlay, true},
      {{"a"}, -1, false, kCmdDuplicateSelected, true},
      {{}, -1, false, kCmdInstallScreenSaver, false},
      // A picture or a video.
      {{"a", "b"}, -1, false, kCmdRenderToVideo, false},
      {{"a", "v"}, -1, false, kCmdRenderToVideo, true},
      {{"b", "p"}, -1, false, kCmdEmailWebAlbum, true},
      {{"a"}, -1, false, kCmdWriteVideoDisc, false},
      {{"v"}, -1, false, kCmdToolbarShow, true},
      // Selection.
      {{"p", "p"}, -1, false, kCmdDeleteSelected, false},
      {{"p", "p*"}, -1, false, kCmdDeleteSelected, true},
      {{"p*"}, 0, false, kCmdPickMovePosition, false},
      {{"p*", "v"}, 0, false, kCmdPickMovePosition, true},
      // Rotation wants a selected picture by its file name.
      {{"v*", "p"}, 0, false, kCmdRotateClockwise, false},
      {{"v*", "p*"}, 0, false, kCmdRotateCounterClockwise, true},
      // Locate: one selected, focused, neither blank nor unavailable.
      {{"p*"}, 0, false, kCmdLocateInBrowser, true},
      {{"p*", "p*"}, 0, false, kCmdLocateInBrowser, false},
      {{"p*"}, -1, false, kCmdLocateInBrowser, false},
      {{"b*"}, 0, false, kCmdLocateInBrowser, false},
      {{"p*!"}, 0, false, kCmdLocateInBrowser, false},
      // Properties: a selected picture slide.
      {{"v*", "p"}, 0, false, kCmdSlideProperties, false},
      {{"v*", "p*"}, 0, false, kCmdSlideProperties, true},
      // Narration play: the focused picture has a narration lasting the slide.
      {{"p*n"}, 0, true, kCmdPlayNarration, true},
      {{"p*n"}, 0, false, kCmdPlayNarration, false},
      {{"p*"}, 0, true, kCmdPlayNarration, false},
      {{"v*n"}, 0, true, kCmdPlayNarration, false},
      // Narration recording: the focused picture and a device that records.
      {{"p*"}, 0, true, kCmdRecordNarration, true},
      {{"p*"}, 0, false, kCmdRecordNarration, false},
      {{"p*", "p*"}, 0, true, kCmdRecordNarration, false},
      // The panorama program: an available picture.
      {{"p!", "v"}, -1, false, kCmdSendToPanorama, false},
      {{"p!", "p"}, -1, false, kCmdSendToPanorama, true},
  };
  // Each row gets its own host and model, so no selection or focus carries over from the row
  // before.
  for (const auto& c : cases) {
    FakeHost host;
    COrderPaneModel model(host);
    Fill(model, c.slides, c.focused);
    // The codes are joined for the failure message, as the command id alone does not tell which
    // row failed.
    std::string shown;
    for (const auto& s : c.slides) shown += s + " ";
    EXPECT_EQ(IsCommandEnabled(model, c.id, Queries(c.audio)), c.enabled) << c.id << " over " << shown;
  }
}

// The device question must come last in the rule, after the checks on the slide itself.
TEST(CommandRules, SoundDeviceIsAskedOnlyWhenTheSlideQualifies) {
  FakeHost host;
  COrderPaneModel model(host);
  // A video is selected and focused here, so the rule fails on the kind of slide before any device
  // matters.
  Fill(model, {"v*"}, 0);
  int asked = 0;
  CommandQueries q = Queries(true);
  // The query counts its calls and still answers yes, so a disabled command cannot be the device's
  // doing.
  q.canRecordAudio = [&] { return ++asked, true; };
  EXPECT_FALSE(IsCommandEnabled(model, kCmdRecordNarration, q));
  EXPECT_EQ(asked, 0);
}

TEST(CommandRules, AddFromBrowser) {
  using namespace appcore;
  // A row holds the browser's item, whether a slide is selected, whether the browser shows an
  // archive, and the answer. Audio needs a selected slide to go with. MIDI is refused even then,
  // whatever the case of its ending, and a shortcut is judged by its target's ending.
  const struct {
    BrowserItem item;
    bool slidesSelected;
    bool archive;
    bool enabled;
  } cases[] = {
      {{"a.jpg", FILEKIND_IMAGE}, false, false, true},
      {{"a.jpg", FILEKIND_IMAGE}, false, true, false},  // inside a zip archive
      {{"a.avi", FILEKIND_VIDEO}, false, false, true},
      {{"s.kes", FILEKIND_OTHER, FILEKIND_F_SLIDESHOW}, false, false, true},
      {{"a.wav", FILEKIND_AUDIO}, false, false, false},
      {{"a.wav", FILEKIND_AUDIO}, true, false, true},
      {{"a.MID", FILEKIND_AUDIO}, true, false, false},
      {{"a.lnk", FILEKIND_AUDIO, FILEKIND_F_SHORTCUT, "/m/x.midi"}, true, false, false},
      {{"a.kfo", FILEKIND_IMAGE, FILEKIND_F_EDITOR_OBJECT}, false, false, false},
      {{"a.nef", FILEKIND_IMAGE, 0, "", true}, false, false, false},
      {{"notes.txt", FILEKIND_OTHER}, true, false, false},
  };
  for (const auto& c : cases) {
    FakeHost host;
    COrderPaneModel model(host);
    // There is one focused slide in either case; the rows differ just in whether it is selected.
    Fill(model, {c.slidesSelected ? "p*" : "p"}, 0);
    EXPECT_EQ(IsAddFromBrowserEnabled(model, {c.item}, c.archive), c.enabled) << c.item.name;
  }
  FakeHost host;
  COrderPaneModel model(host);
  // One item that can be added is enough: the MIDI file is refused by itself, but the picture
  // beside it enables the command.
  EXPECT_TRUE(IsAddFromBrowserEnabled(model, {{"a.MID", FILEKIND_AUDIO}, {"b.png", FILEKIND_IMAGE}}, false));
}

// With exactly one slide selected the place is right after it, otherwise the end. Slide 1 selected
// among three gives 2; two selected, or none, give 3. The third row has a focus without a
// selection, which does not count.
TEST(CommandRules, InsertionPositionFollowsASoleSelection) {
  const struct {
    std::vector<std::string> slides;
    int focused, position;
  } cases[] = {
      {{"p", "p*", "p"}, 1, 2},
      {{"p*", "p*", "p"}, 1, 3},
      {{"p", "p", "p"}, 1, 3},
      {{}, -1, 0},
  };
  for (const auto& c : cases) {
    FakeHost host;
    COrderPaneModel model(host);
    Fill(model, c.slides, c.focused);
    EXPECT_EQ(InsertionPosition(model), c.position) << c.slides.size();
  }
}

TEST(CommandRules, QuarterTurnsCycle) {
  // Clockwise 0 -> 2 -> 3 -> 1 -> 0, counter-clockwise the other way.
  const int32_t right[] = {kRotateNone, kRotateClockwise, kRotateHalf, kRotateCounterClockwise, kRotateNone};
  for (int i = 0; i < 4; ++i) {
    // Each step is checked in both directions, so a turn one way followed by a turn the other way
    // restores the slide.
    EXPECT_EQ(TurnRotation(right[i], true), right[i + 1]);
    EXPECT_EQ(TurnRotation(right[i + 1], false), right[i]);
  }
}

TEST(CommandRules, ReverseKeepsAMiddleSlide) {
  // The counts cover the empty list, a single slide, and even and odd lengths; with an odd one the
  // middle slide has no partner to swap with.
  for (int n : {0, 1, 2, 3, 4}) {
    FakeHost host;
    COrderPaneModel model(host);
    std::vector<std::string> codes(size_t(n), "p");
    Fill(model, codes, -1);
    ReverseSlides(model);
    // The path carries the slide's first position, so slide i must now be number n-1-i. For three
    // slides the order is 2, 1, 0, and the middle one keeps its place.
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(model.Slides()[size_t(i)].strPath, "/show/p" + std::to_string(n - 1 - i) + ".jpg") << n;
  }
}

TEST(CommandRules, ImageFileListBytes) {
  // The list starts with the count as four bytes, lowest first, so an empty list is four zeros.
  // Each path follows with a zero byte at its end, which lets a path hold spaces.
  EXPECT_EQ(EncodeImageFileList({}), (std::vector<uint8_t>{0, 0, 0, 0}));
  const std::vector<uint8_t> expected = {2, 0, 0, 0, '/', 'a', '.', 'j', 'p', 'g', 0, '/', 'b', ' ', 'c', '.', 'p', 'n', 'g', 0};
  EXPECT_EQ(EncodeImageFileList({"/a.jpg", "/b c.png"}), expected);

  const fs::path file = vmbtest::MakeScratchDir() / kImageFileListName;
  // The old content has 43 bytes and the new list 20, so a write that did not cut the file would
  // leave 23 old bytes behind.
  vmbtest::WriteFile(file, "an older, longer list that must go entirely");
  ASSERT_TRUE(WriteImageFileList(file, {"/a.jpg", "/b c.png"}));
  const std::string written = vmbtest::ReadFile(file);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
  // The folder is not created on the way: a missing one makes the write fail, and the caller
  // learns it from the result.
  EXPECT_FALSE(WriteImageFileList(file.parent_path() / "missing-folder" / kImageFileListName, {}));

  // The program's own path comes first, as in an argument vector, and the list file last.
  EXPECT_EQ(PanoramaArguments("/opt/pano/pano", "/data/_ImgFile.lst"),
            (std::vector<std::string>{"/opt/pano/pano", "/VM", "/N", "/data/_ImgFile.lst"}));
}

}  // namespace

namespace {

// Builds a sound file in memory. The size the data chunk claims and the bytes it really holds are
// separate, so a test can make a file that is cut short. The fmtSize must be at least 16, or the
// resize below would remove bytes just written.
std::vector<uint8_t> Wav(uint32_t fmtSize, uint32_t dataClaimed, size_t dataHeld) {
  std::vector<uint8_t> b;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  // The RIFF size stays 0, since ParseWav looks at the two tags and not at this number.
  tag("RIFF"); put32(0); tag("WAVE");
  // The chunk claims 3 bytes but takes 4, so a reader that forgets the padding would miss the next
  // tag by one.
  tag("LIST"); put32(3); b.insert(b.end(), {1, 2, 3, 0});  // an odd chunk is padded
  tag("fmt "); put32(fmtSize);
  // Format 1, two channels, 8000 samples and 32000 bytes a second, 4 bytes a frame, 16 bits a
  // sample. The lengths expected below follow from the 32000.
  put16(1); put16(2); put32(8000); put32(32000); put16(4); put16(16);
  b.resize(b.size() + fmtSize - 16);
  tag("data"); put32(dataClaimed);
  b.resize(b.size() + dataHeld);
  return b;
}

TEST(WavInfo, ChunksAndLengths) {
  slideshow::WavInfo info;
  // 64000 bytes at 32000 a second are 2000 ms.
  ASSERT_TRUE(slideshow::ParseWav(Wav(16, 64000, 64000), info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.sampleRate, 8000u);
  EXPECT_EQ(info.LengthMs(), 2000);
  // The header claims 64000 bytes but 16000 are there, which makes 500 ms. The 18-byte fmt chunk
  // also checks that the two extra bytes are stepped over.
  ASSERT_TRUE(slideshow::ParseWav(Wav(18, 64000, 16000), info));  // cut short: what is there counts
  EXPECT_EQ(info.LengthMs(), 500);
  auto noData = Wav(16, 0, 0);
  // Removes the tag and size of the empty data chunk, so the walk reaches the end with a format
  // but no data.
  noData.resize(noData.size() - 8);
  EXPECT_FALSE(slideshow::ParseWav(noData, info));
  auto bigFormat = Wav(16, 4, 4);
  // The LIST chunk ends at byte 24, where the fmt tag starts, so bytes 28 to 31 are its size. The
  // two writes make it 0x7F0000FF; the fields can still be read, but the step to the next chunk
  // must fail.
  bigFormat[28] = 0xFF;  // the fmt chunk claims more than the file holds
  bigFormat[31] = 0x7F;
  EXPECT_FALSE(slideshow::ParseWav(bigFormat, info));
  auto notWave = Wav(16, 4, 4);
  notWave[8] = 'X';
  EXPECT_FALSE(slideshow::ParseWav(notWave, info));

  const fs::path file = vmbtest::MakeScratchDir() / "note.wav";
  // The claimed size is the largest 32 bits can hold, so the length must come from the file
  // itself: 32000 bytes held are 1000 ms.
  const auto bytes = Wav(16, 0xFFFFFFFF, 32000);  // a header never finished
  vmbtest::WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(slideshow::ReadWavInfo(file.string(), info));
  EXPECT_EQ(info.LengthMs(), 1000);
  EXPECT_FALSE(slideshow::ReadWavInfo((file.parent_path() / "none.wav").string(), info));
  // A FIFO or a device under a sound's name is refused at once.
  vmbtest::MakeFifo(file.parent_path() / "pipe.wav");
  vmbtest::LinkToZeroDevice(file.parent_path() / "zero.wav");
  for (const char* name : {"pipe.wav", "zero.wav"}) {
    // Starts as true, so the false expected below can come just from ReadWavInfo.
    bool read = true;
    // A call that blocks on the pipe or reads the device without end would hang the whole run, so
    // it gets a time limit.
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit, [&] { read = slideshow::ReadWavInfo((file.parent_path() / name).string(), info); },
        {file.parent_path() / "pipe.wav"}))
        << name;
    EXPECT_FALSE(read) << name;
  }
}

}  // namespace
