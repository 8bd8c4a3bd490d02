// The project script writer, writing through the log object into a file
// that is compared with a golden text (GUIDs numbered by first appearance,
// the closing time stamp masked).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "DiscTools.h"
#include "DiscplanTestSupport.h"
#include "logkeeper/KLXLogCObj.h"
#include "testing/TestEnvironment.h"

namespace discplan {
namespace {

// Each test gets a project, a log open on a file in a scratch directory, and a writer. Tests build
// the project, let the writer fill the log, and then compare the file through Script, which
// removes what changes from run to run: ids and times.
class ScriptWriter : public DiscProject {
 protected:
  void SetUp() override {
    DiscProject::SetUp();
    logObject = new logkeeper::KLXLogCObj;
    logObject->AddRef();
    path = (vmbtest::MakeScratchDir("script") / "script.log").string();
    ASSERT_EQ(logObject->OpenLog(&log, path.c_str(), FALSE, FALSE, TRUE, FALSE), S_OK);
    writer = new KLXDiscScriptWriter;
    writer->AddRef();
  }
  void TearDown() override {
    writer->Release();
    logObject->Release();
    DiscProject::TearDown();
  }

  // The log's text with LF line ends, after checking that every line ended
  // in CR CR LF; GUIDs become {GUID-n} in order of first appearance and the
  // time stamp [STAMP].
  std::string Script() {
    std::string text = vmbtest::ReadFile(path);
    std::string lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\r\n", at);
      EXPECT_NE(end, std::string::npos) << "a line without its CR CR LF";
      // EXPECT_NE records the failure but does not stop the function. Without this break, npos + 3
      // would wrap round to 2 and the loop would go on from there, possibly for ever.
      if (end == std::string::npos) break;
      const std::string line = text.substr(at, end - at);
      // A line ended by a bare LF would be joined to the next one by the search above, and the
      // stray character is caught here.
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
      lines += line + "\n";
      at = end + 3;
    }
    static const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    std::map<std::string, int> numbers;
    std::string out;
    auto last = lines.cbegin();
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), guid); it != std::sregex_iterator(); ++it) {
      out.append(last, lines.cbegin() + it->position());
      // The new number is worked out before the insertion, so the first GUID gets 0 + 1 = 1. For a
      // GUID seen before, emplace keeps the old entry, and each later mention shows the same
      // number.
      const auto [entry, added] = numbers.emplace(it->str(), static_cast<int>(numbers.size()) + 1);
      out += "{GUID-" + std::to_string(entry->second) + "}";
      last = lines.cbegin() + it->position() + it->length();
    }
    // Copies what follows the last GUID, or the whole text when there is none.
    out.append(last, lines.cend());
    // The first of the two characters after the seconds' point may be a blank instead of a digit,
    // so the pattern accepts both.
    static const std::regex stamp(R"(\[\d{4}/\d\d/\d\d\]\[\d\d:\d\d:\d\d\.[ \d]\d\])");
    return std::regex_replace(out, stamp, "[STAMP]");
  }

  logkeeper::KLXLogCObj* logObject = nullptr;
  logkeeper::IKLXLogFile* log = nullptr;
  KLXDiscScriptWriter* writer = nullptr;
  std::string path;
};

// Binary mode keeps the line ends as stored, to match the LF text that Script builds. A file that
// cannot be opened yields an empty text, so the comparison fails.
std::string Golden(const char* name) {
  std::ifstream in(std::string(DISCPLAN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two titles, a menu with its buttons and navigation buttons, and a play
// list whose items name each kind of target.
TEST_F(ScriptWriter, ProjectOfTwoTitlesAMenuAndAPlayList) {
  FakeSlideSource slides(2);
  IKXImageTitle* show = nullptr;
  GUID slideGuids[2]{};
  ASSERT_EQ(edit->NewImageTitle(&show, nullptr), S_OK);
  // SetSlideSource fills in one id per slide, so the array must have room for both. The second id
  // becomes a play list target below.
  ASSERT_EQ(show->SetSlideSource(&slides, slideGuids), S_OK);
  IKXVideoTitle* video = nullptr;
  GUID videoGuid{}, chapterGuids[2]{};
  ASSERT_EQ(edit->NewVideoTitle2(&video, &videoGuid), S_OK);
  ASSERT_EQ(video->SetFile("/home/user/Videos/holiday.mpg", 0, 0, 0, 0), S_OK);
  ASSERT_EQ(video->AddChapter(0, kChapterVisible, &chapterGuids[0]), S_OK);
  ASSERT_EQ(video->AddChapter(1500, 0, &chapterGuids[1]), S_OK);

  IKXMenu* menu = nullptr;
  GUID menuGuid{};
  ASSERT_EQ(edit->NewMenu(&menu, &menuGuid), S_OK);
  ASSERT_EQ(menu->SetStillImage("/tmp/menu.png"), S_OK);
  ASSERT_EQ(menu->SetBackgroundAudio("/tmp/menu.mp2"), S_OK);
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  GUID play{}, second{}, next{};
  ASSERT_EQ(buttons->AddButton(10, 10, 100, 40, 10, 10, 100, 40, 0, &play), S_OK);
  ASSERT_EQ(buttons->AddButton(10, 50, 100, 80, 10, 50, 100, 80, 0, &second), S_OK);
  // Only the first button gets a number. The second has none and is instead the button the play
  // list is tied to.
  ASSERT_EQ(buttons->SetVcdButtonNumberOf(&play, 1), S_OK);
  ASSERT_EQ(buttons->CreateNextButton(&next), S_OK);
  ASSERT_EQ(buttons->SetTimeoutButton(&play), S_OK);

  IKXPlayList* list = nullptr;
  ASSERT_EQ(edit->NewPlayList(&list, &menuGuid, &second, nullptr), S_OK);
  // The items point in turn at a title, a chapter of the video, a slide, a button and a menu, and
  // the last has only a number. The ids come from different calls, so the script must show what
  // each one belongs to.
  ASSERT_EQ(list->AddItem(&videoGuid, 0), S_OK);
  ASSERT_EQ(list->AddItem(&chapterGuids[1], kPlayItemLoopPlayList | kPlayItemAudioStream), S_OK);
  ASSERT_EQ(list->AddItem(&slideGuids[1], kPlayItemChapterSegment | 0x04), S_OK);
  ASSERT_EQ(list->AddItem(&play, kPlayItemHighlightButton | kPlayItemSubpictureStream), S_OK);
  ASSERT_EQ(list->AddItem(&menuGuid, 0), S_OK);
  ASSERT_EQ(list->AddItemByNumber(2, 0), S_OK);

  // The writer closes the log on success, so the file is complete when Script reads it and a
  // further WriteLine fails.
  ASSERT_EQ(writer->WriteScript(content, log, nullptr), S_OK);
  EXPECT_EQ(log->WriteLine(0, "after", FALSE, FALSE), E_FAIL) << "the writer closes the log";
  const std::string script = Script();
  EXPECT_EQ(script, Golden("project-script.txt")) << script;

  for (IUnknown* u : std::initializer_list<IUnknown*>{show, video, menu, list}) u->Release();
  // The project outlives this test body, but the slide source is a local variable. Clearing the
  // project here empties it while the source still exists.
  edit->Clear();
}

TEST_F(ScriptWriter, EmptyProjectAndFirstPlayOnly) {
  EXPECT_EQ(writer->WriteScript(nullptr, log, nullptr), E_FAIL);
  EXPECT_EQ(writer->WriteScript(content, nullptr, nullptr), E_FAIL);
  // The two refused calls above must leave the log open, since this one still writes to it.
  ASSERT_EQ(writer->WriteScript(content, log, nullptr), S_OK);
  EXPECT_EQ(Script(), "[STAMP]\t=================== End of Log =================================\n");

  // The same file is opened again because the last call closed the log. The text expected below
  // has a single closing line, so the earlier content must be gone.
  ASSERT_EQ(logObject->OpenLog(&log, path.c_str(), FALSE, FALSE, TRUE, FALSE), S_OK);
  FakeSlideSource slides(1);
  IKXImageTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayImageTitle(&first, nullptr), S_OK);
  ASSERT_EQ(first->SetSlideSource(&slides, nullptr), S_OK);
  ASSERT_EQ(writer->WriteScript(content, log, nullptr), S_OK);
  // One slide makes one chapter. The title's id is printed first and so becomes GUID-1, and the
  // chapter's becomes GUID-2.
  EXPECT_EQ(Script(),
            "== First Play Title ==\n"
            "\tImage Title 1:  {GUID-1}\n"
            "\t\tChapter 1 [Frame Index = -1, VISIBLE]:  {GUID-2}\n"
            "\n"
            "[STAMP]\t=================== End of Log =================================\n");
  first->Release();
  edit->Clear();
}

}  // namespace
}  // namespace discplan
