// Checks the help books against the code: every help file the program and
// its modules name has a book, every topic they pass maps to a page of it,
// each book is complete, its pages are well-formed HTML and their links
// resolve.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HelpFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = VMB_SOURCE_DIR;
const fs::path kBooks = kSource / "help";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> Books() {
  std::vector<fs::path> books;
  for (const auto& entry : fs::directory_iterator(kBooks))
    if (entry.is_directory() && fs::exists(entry.path() / "book.hhp")) books.push_back(entry.path());
  std::sort(books.begin(), books.end());
  return books;
}

// Source files of the program and its modules, tests left out.
std::vector<fs::path> ProductFiles(const std::set<std::string>& extensions) {
  std::vector<fs::path> files;
  for (const char* layer : {"platform", "outside", "libs", "app", "tools", "devices", "web", "video", "disc", "resources"}) {
    const fs::path root = kSource / layer;
    if (!fs::exists(root)) continue;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && extensions.count(it->path().extension().string())) files.push_back(it->path());
    }
  }
  return files;
}

// Help file names written in the code and the resources' texts.
std::map<std::string, std::string> HelpFilesNamed() {
  std::map<std::string, std::string> found;  // book -> where first seen
  for (const fs::path& file : ProductFiles({".cpp", ".h", ".txt"})) {
    const std::string text = Read(file);
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extension : {".hlp", ".chm"}) {
      for (size_t at = lower.find(extension); at != std::string::npos; at = lower.find(extension, at + 1)) {
        const size_t end = at + 4;
        if (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '_')) continue;
        size_t start = at;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_')) --start;
        if (start == at) continue;
        found.emplace(platform::HelpBookName(text.substr(start, end - start)), fs::relative(file, kSource).string());
      }
    }
  }
  return found;
}

// The pages the book's topic table maps, numbers to page names.
std::map<unsigned long, std::string> Topics(const fs::path& book) {
  std::map<unsigned long, std::string> topics;
  std::istringstream in(Read(book / "topics.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    topics[std::stoul(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return topics;
}

// A table's page ("page.html" or "page.html#place") is a file of the book
// and, with a place, the page holds that anchor.
::testing::AssertionResult BookHolds(const fs::path& book, const std::string& page) {
  const size_t hash = page.find('#');
  const fs::path file = book / page.substr(0, hash);
  if (!fs::is_regular_file(file)) return ::testing::AssertionFailure() << "no page " << file;
  if (hash != std::string::npos && Read(file).find("<a name=\"" + page.substr(hash + 1) + "\"") == std::string::npos)
    return ::testing::AssertionFailure() << file << " has no anchor " << page.substr(hash + 1);
  return ::testing::AssertionSuccess();
}

// Ids of the dialogs in `xrc` that carry a button labelled "Help".
std::set<unsigned long> DialogsWithHelpButtons(const fs::path& xrc) {
  static const std::regex dialog(R"re(\n  <object class="(?:wxDialog|wxPanel)" name="(\d+)"[^>]*>)re");
  static const std::regex help(R"re(<object class="wxButton" name="\d+"[^>]*><label>(&amp;)?Help</label>)re");
  std::set<unsigned long> ids;
  const std::string text = Read(xrc);
  std::vector<std::pair<size_t, unsigned long>> starts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), dialog); it != std::sregex_iterator(); ++it)
    starts.emplace_back(static_cast<size_t>(it->position()), std::stoul((*it)[1].str()));
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1].first : text.size();
    const std::string body = text.substr(starts[i].first, end - starts[i].first);
    if (std::regex_search(body, help)) ids.insert(starts[i].second);
  }
  return ids;
}

// The command ids of a toolbar table of the main window.
std::vector<unsigned long> ToolbarCommands(const std::string& table) {
  const std::string text = Read(kSource / "app/mainframe/src/ToolbarLayout.cpp");
  const size_t at = text.find(table + "[] = {");
  EXPECT_NE(at, std::string::npos) << table;
  if (at == std::string::npos) return {};
  const size_t end = text.find('}', at);
  std::vector<unsigned long> ids;
  static const std::regex number(R"re(\d+)re");
  const std::string body = text.substr(at + table.size() + 6, end - at - table.size() - 6);
  for (auto it = std::sregex_iterator(body.begin(), body.end(), number); it != std::sregex_iterator(); ++it)
    ids.push_back(std::stoul((*it)[0].str()));
  return ids;
}

struct Topic {
  const char* book;
  unsigned long topic;
  const char* passedIn;  // the source that passes the number
};

// Topics passed as numbers of their own (the renamer's pages pass their
// page template, named in its table; the rest are not a dialog's template): each
// line names the source that passes it, which must still hold the number.
constexpr Topic kTopicsPassed[] = {
    {"db", 212, "resources/Vmb_Res/dialogs-scan.xrc"},
    {"db", 223, "resources/Vmb_Res/dialogs-scan.xrc"},
    {"db", 231, "resources/Vmb_Res/dialogs-metadata.xrc"},
    {"db", 270, "resources/Vmb_Res/album.xrc"},
    {"db", 281, "resources/Vmb_Res/dialogs-batchconvert.xrc"},
    {"db", 220, "resources/Vmb_Res/dialogs-browsecommands.xrc"},
    {"db", 291, "resources/Vmb_Res/dialogs-browsecommands.xrc"},
    {"db", 303, "resources/Vmb_Res/dialogs-slideshow.xrc"},
    {"db", 498, "resources/Vmb_Res/dialogs-slideshow.xrc"},
    {"db", 463, "resources/Vmb_Res/dialogs-files.xrc"},
    {"db", 464, "resources/Vmb_Res/dialogs-files.xrc"},
    {"db", 323, "resources/Vmb_Res/dialogs-upload.xrc"},
    {"db", 324, "resources/Vmb_Res/dialogs-upload.xrc"},
    {"db", 325, "resources/Vmb_Res/dialogs-upload.xrc"},
    // The preference pages pass their templates, named in PreferencePage.h
    // and numbered in their table.
    {"db", 201, "resources/Vmb_Res/preferences.xrc"},
    {"db", 202, "resources/Vmb_Res/preferences.xrc"},
    {"db", 203, "resources/Vmb_Res/preferences.xrc"},
    {"db", 204, "resources/Vmb_Res/preferences.xrc"},
    {"db", 206, "resources/Vmb_Res/preferences.xrc"},
    {"db", 208, "resources/Vmb_Res/preferences.xrc"},
    {"db", 221, "resources/Vmb_Res/preferences.xrc"},
    {"db", 224, "resources/Vmb_Res/preferences.xrc"},
    {"db", 1053, "libs/prefs/src/PreferencePageTable.cpp"},
    {"db", 1054, "libs/prefs/src/PreferencePageTable.cpp"},
    {"db", 1055, "libs/prefs/src/PreferencePageTable.cpp"},
    {"db", 1057, "libs/prefs/src/PreferencePageTable.cpp"},
    {"db", 59393, "app/mainframe/ui/include/mainframeui/HelpCommands.h"},
    {"db", 20000, "app/mainframe/ui/src/HelpCommands.cpp"},
    {"db", 10093, "tools/vmbwizard/include/vmbwizard/WizardLogic.h"},
    {"db", 213, "app/mainframe/ui/include/mainframeui/ToolbarCustomizeDlg.h"},
    {"db", 5972, "video/klcutcf/ui/CutDialog.h"},
    {"renamer", 129, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 130, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 131, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 132, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 135, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 136, "tools/renamer/resources/dialogs.xrc"},
    {"renamer", 137, "tools/renamer/resources/dialogs.xrc"},
    {"stamper", 8000, "tools/stamper/src/StampDlg.cpp"},
    {"cardwiz", 1000, "devices/cardwiz/ui/src/TransferWizardDlg.cpp"},
    {"cardwiz", 1001, "devices/cardwiz/ui/src/ClearSourceDlg.cpp"},
    {"kpi", 102, "tools/calendar/src/CalDialogs.cpp"},
    {"kpi", 1191, "tools/adjust/Barrelfix/src/LensDialog.cpp"},
    {"adjustimage", 1421, "tools/adjust/Retouchkit/src/AdjustImageDlg.cpp"},
    {"mpegopt", 18001, "video/kvmpeg2/src/OptionsPage.cpp"},
    {"vmbvideo", 12500, "video/kvwmeprofile/ui/ProfileUi.h"},
    {"albumgen", 4001, "web/albumgen/src/AlbumSheet.cpp"},
    {"vmbwvcd", 500, "disc/vmbwvcd/ui/CWvcdSheet.h"},
    {"kpi", 11191, "tools/adjust/Barrelfix/src/Barrelfix.cpp"},
    {"kpi2", 102, "tools/calendar/src/CalDesigner.cpp"},
    {"quennet", 2340, "tools/effects/k32FeUI_s/src/PickDialog.cpp"},
    {"quennet", 2341, "tools/effects/k32FeUI_s/src/AddDialog.cpp"},
    {"quennet", 2342, "tools/effects/k32FeUI_s/src/AddDialog.cpp"},
    {"quennet", 2350, "tools/effects/k32FeUI_s/src/DuotoneDialog.cpp"},
    {"quennet", 2341, "libs/editui/Dualview/src/PreviewDialogs.cpp"},
};

// Every number the groups of `pattern` match in `text`.
std::vector<unsigned long> NumbersMatching(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  std::vector<unsigned long> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    for (size_t group = 1; group < it->size(); ++group)
      if ((*it)[group].matched) numbers.push_back(std::stoul((*it)[group].str()));
  return numbers;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The part of `text` from `start` to the next `end`, empty when missing.
std::string Section(const std::string& text, const std::string& start, const std::string& end) {
  const size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const size_t to = text.find(end, from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Topics the code computes from a base number and a page or an entry of a
// table, read from that code, so that a page dropped from its book or a page
// added to a window without a topic line fails.
std::vector<std::pair<std::string, unsigned long>> TopicsComputedInTheCode() {
  std::vector<std::pair<std::string, unsigned long>> topics;
  const auto one = [](const std::vector<unsigned long>& found, const char* what) {
    EXPECT_EQ(found.size(), 1u) << what << " is no longer found";
    return found.empty() ? 0ul : found.front();
  };

  // The disc wizard: a video disc asks for the base plus the page's index,
  // a disc for a computer for one number on its first page and another later.
  const std::string sheet = Read(kSource / "disc/vmbwvcd/ui/CWvcdSheet.cpp");
  const unsigned long discBase =
      one(NumbersMatching(sheet, R"re(if \(m_videoDisc\) return (\d+) \+)re"), "the video disc wizard's base topic");
  const size_t discPages = CountOf(Read(kSource / "disc/vmbwvcd/ui/WizardEntry.cpp"), "sheet.AddPage(");
  EXPECT_GE(discPages, 2u);
  for (size_t page = 0; page < discPages; ++page) topics.emplace_back("vmbwvcd", discBase + page);
  const auto pcDisc = NumbersMatching(sheet, R"re(return page <= 0 \? (\d+) : (\d+);)re");
  EXPECT_EQ(pcDisc.size(), 2u) << "the computer disc wizard's topics are no longer found";
  for (unsigned long topic : pcDisc) topics.emplace_back("vmbwvcd", topic);

  // The album wizard: the base plus the shown tab's index.
  const std::string album = Read(kSource / "web/albumgen/src/AlbumSheet.cpp");
  const unsigned long albumBase =
      one(NumbersMatching(album, R"re(HelpTopicOfPage\(int page\) \{ return (\d+) \+)re"), "the album wizard's base topic");
  const size_t albumPages = CountOf(album, "AddPage(T(");
  EXPECT_GE(albumPages, 6u);
  for (size_t page = 0; page < albumPages; ++page) topics.emplace_back("albumgen", albumBase + page);

  // The video front end: one topic a window, named in its header.
  const auto video = NumbersMatching(Read(kSource / "video/vmbvideo/ui/FrontEnd.h"), R"re(\bkHelp\w+ = (\d+),)re");
  EXPECT_GE(video.size(), 7u) << "the video front end's topics are no longer found";
  for (unsigned long topic : video) topics.emplace_back("vmbvideo", topic);

  // The effects: the base plus the effect's number, for every effect with a
  // settings dialog (the table's and those with a dialog of their own).
  const unsigned long effectBase =
      one(NumbersMatching(Read(kSource / "tools/effects/k32FeUI_s/include/k32FeUI_s/EffectDialogModel.h"),
                          R"re(FE_HELP_BASE = (\d+);)re"),
          "the effects' base topic");
  const std::string specs =
      Section(Read(kSource / "tools/effects/k32FeUI_s/src/EffectDialogModel.cpp"), "kSpecs[] = {", "\n};");
  auto effects = NumbersMatching(specs, R"re(\n    \{(\d+), (?:"|nullptr))re");
  EXPECT_GE(effects.size(), 20u) << "the effects' dialog table is no longer found";
  const auto own = NumbersMatching(Read(kSource / "tools/effects/k32FeUI_s/src/EffectDialog.cpp"),
                                   R"re(if \(index == (\d+)\) return Run\w+Dialog)re");
  EXPECT_GE(own.size(), 4u) << "the effects with dialogs of their own are no longer found";
  effects.insert(effects.end(), own.begin(), own.end());
  for (unsigned long effect : effects) topics.emplace_back("quennet", effectBase + effect);
  return topics;
}

// Help files whose names the code builds at run time: the card wizard's is
// its library's own name.
constexpr const char* kBuiltNames[] = {"Cardwiz.hlp"};

TEST(HelpBooks, EveryHelpFileNamedHasABook) {
  auto named = HelpFilesNamed();
  for (const char* name : kBuiltNames) named.emplace(platform::HelpBookName(name), "built at run time");
  EXPECT_GE(named.size(), 8u);
  for (const auto& [book, where] : named)
    EXPECT_TRUE(fs::exists(kBooks / book / "book.hhp")) << "no book help/" << book << "/ for the help file named in " << where;
}

TEST(HelpBooks, EveryTopicPassedHasItsPage) {
  std::vector<Topic> topics(std::begin(kTopicsPassed), std::end(kTopicsPassed));
  for (const Topic& t : topics) {
    const std::string text = Read(kSource / t.passedIn);
    EXPECT_NE(text.find(std::to_string(t.topic)), std::string::npos) << t.passedIn << " no longer passes " << t.topic;
  }
  // A Help button in a dialog of the program opens the program's book at the
  // dialog's template number.
  std::vector<std::pair<std::string, unsigned long>> wanted;
  for (const auto& entry : fs::directory_iterator(kSource / "resources/Vmb_Res"))
    if (entry.path().extension() == ".xrc")
      for (unsigned long id : DialogsWithHelpButtons(entry.path())) wanted.emplace_back("db", id);
  EXPECT_GE(wanted.size(), 7u);
  // What's This? on a toolbar button opens its command's topic, on a
  // toolbar page at the button's own entry.
  const auto dbTopics = Topics(kBooks / "db");
  for (const char* table : {"kBrowserTable", "kViewerTable"})
    for (unsigned long id : ToolbarCommands(table)) {
      wanted.emplace_back("db", id);
      const auto it = dbTopics.find(id);
      if (it != dbTopics.end() && it->second.rfind("toolbar-", 0) == 0)
        EXPECT_NE(it->second.find("#cmd-" + std::to_string(id)), std::string::npos) << id << " opens " << it->second;
    }
  for (const Topic& t : topics) wanted.emplace_back(t.book, t.topic);
  for (const auto& computed : TopicsComputedInTheCode()) wanted.push_back(computed);

  std::map<std::string, std::map<unsigned long, std::string>> tables;
  for (const auto& [book, topic] : wanted) {
    if (!tables.count(book)) tables[book] = Topics(kBooks / book);
    const auto& table = tables[book];
    const auto it = table.find(topic);
    if (it == table.end()) {
      ADD_FAILURE() << "help/" << book << "/topics.tsv has no page for topic " << topic;
      continue;
    }
    EXPECT_TRUE(BookHolds(kBooks / book, it->second)) << book << ": " << it->second;
    EXPECT_EQ(platform::HelpPageOfTopic(kBooks / book, topic), it->second) << book << " " << topic;
  }
}

TEST(HelpBooks, EveryBookIsComplete) {
  const auto books = Books();
  ASSERT_FALSE(books.empty());
  for (const fs::path& book : books) {
    const std::string project = Read(book / "book.hhp");
    for (const char* line : {"Contents file=contents.hhc", "Index file=index.hhk", "Default topic=index.html", "Title="})
      EXPECT_NE(project.find(line), std::string::npos) << book << " lacks " << line;
    for (const char* file : {"contents.hhc", "index.hhk", "topics.tsv", "index.html"})
      EXPECT_TRUE(fs::is_regular_file(book / file)) << book / file;
    for (const auto& [topic, page] : Topics(book))
      EXPECT_TRUE(BookHolds(book, page)) << book << " topic " << topic << ": " << page;
    // A number has one page: the table's first line would hide a second.
    std::istringstream lines(Read(book / "topics.tsv"));
    std::set<std::string> numbers;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#')
        EXPECT_TRUE(numbers.insert(line.substr(0, line.find('\t'))).second) << book << " maps " << line << " twice";
    // The index has several entries a page.
    const std::string index = Read(book / "index.hhk");
    size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(book)) pages += entry.path().extension() == ".html";
    size_t entries = 0;
    for (size_t at = index.find("\"Local\""); at != std::string::npos; at = index.find("\"Local\"", at + 1)) ++entries;
    EXPECT_GT(entries, pages) << book;
  }
}

// Runs tidy on a page; its exit code is 2 when it found errors.
int Tidy(const fs::path& page, std::string& report) {
  const std::string command = "tidy -q -e -utf8 '" + page.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) report += buffer.data();
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HelpBooks, PagesAreWellFormedAndTheirLinksResolve) {
  if (std::system("tidy -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tidy is not installed";
  static const std::regex link(R"re((?:href|value)="([^"#]*)(#[^"]*)?")re");
  for (const fs::path& book : Books()) {
    for (const auto& entry : fs::directory_iterator(book)) {
      const fs::path& file = entry.path();
      const std::string extension = file.extension().string();
      if (extension == ".html") {
        std::string report;
        EXPECT_LT(Tidy(file, report), 2) << file << "\n" << report;
        const std::string text = Read(file);
        EXPECT_NE(text.find("<title>"), std::string::npos) << file;
        EXPECT_NE(text.find("<p>"), std::string::npos) << file;
      }
      if (extension != ".html" && extension != ".hhc" && extension != ".hhk") continue;
      const std::string text = Read(file);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1].str();
        if (target.empty() || target.rfind("https://", 0) == 0 || target.rfind("http://", 0) == 0) continue;
        if (extension != ".html" && target.find(".htm") == std::string::npos) continue;  // names, not pages
        EXPECT_EQ(target.find('/'), std::string::npos) << file << " links outside its book: " << target;
        EXPECT_TRUE(fs::is_regular_file(book / target)) << file << " links to a missing page: " << target;
      }
    }
  }
}

}  // namespace
