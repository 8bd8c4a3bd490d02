// Numbers the resource tables name are written once, in the table: product
// code takes them from the generated header (res/<Library>.h). Every text of
// every table carries a name. Reads every resource library's strings.txt and
// XRC documents and every product source, and names each place that writes
// a text or named control number of a library the source reads as a
// literal, each text constant that holds a number no table has, and each
// fallback text beside a named text that says something other than the
// table. Small text numbers repeat from library to library: a source is
// held to the texts of the libraries it includes the header of or loads by
// name, a module's sources to those of its own folder's table as well, and
// constants named as texts (kText..., kIds...) to the program's texts too.
// A text number kept in a local constant is found too: a constant (or a
// list of them) that holds a text and is handed to a call that loads one.
// Every dialog and control of every table carries a name as well, and no
// code keeps a dialog's or a control's number in a constant of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ResourceIds.h"
#include "platform/StringTable.h"

namespace fs = std::filesystem;
using namespace platform::res;

namespace {

struct Library {
  std::string name;
  fs::path module;                         // the folder whose resources/ it packs, or empty
  std::map<UINT, std::string> texts;       // every text, by number
  std::map<std::string, UINT> textNames;   // named texts
  std::set<UINT> namedTexts;
  std::set<int> namedControls;             // numbers a named dialog names
  std::set<int> namedDialogs;              // dialogs' own numbers
  std::vector<std::string> unnamed;        // dialogs and controls without a name
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void SkipSpace(const std::string& s, size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// Reads a run of adjacent C string literals at i; false when there is none.
bool ReadLiteral(const std::string& s, size_t& i, std::string& out) {
  out.clear();
  bool any = false;
  for (SkipSpace(s, i); i < s.size() && s[i] == '"'; SkipSpace(s, i)) {
    any = true;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] != '\\' || i + 1 == s.size()) {
        out.push_back(s[i]);
        continue;
      }
      const char e = s[++i];
      out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
    }
    if (i < s.size()) ++i;
  }
  return any;
}

// A decimal literal at i (after blanks), or -1.
long ReadNumber(const std::string& s, size_t i) {
  SkipSpace(s, i);
  size_t end = i;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  if (end == i || (end < s.size() && (IsIdentChar(s[end]) || s[end] == '.'))) return -1;
  return std::stol(s.substr(i, end - i));
}

int LineOf(const std::string& s, size_t at) { return 1 + static_cast<int>(std::count(s.begin(), s.begin() + long(at), '\n')); }

// Each resource library: its name from the vmb_resource_library call and
// the folder it packs.
std::vector<Library> ReadLibraries(const fs::path& root) {
  std::vector<Library> libs;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string leaf = it->path().filename().string();
    if (it->is_directory() && (leaf == "build" || leaf.front() == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    if (leaf != "CMakeLists.txt") continue;
    const std::string cmake = ReadFile(it->path());
    // A resource library is made by vmb_resource_library(NAME DIR …), or by
    // a plug-in's vmb_plugin(… RESOURCES NAME [RESOURCE_DIR sub]), whose
    // folder is resources/ unless it says otherwise.
    std::vector<std::pair<std::string, std::string>> found;  // name, folder below the CMake file ("" for its own)
    for (size_t at = 0; (at = cmake.find("vmb_resource_library(", at)) != std::string::npos; ++at) {
      if (at > 0 && cmake[at - 1] != '\n' && cmake[at - 1] != ' ') continue;  // the function's definition
      size_t i = at + 21;
      std::string name;
      while (i < cmake.size() && IsIdentChar(cmake[i])) name.push_back(cmake[i++]);
      const std::string rest = cmake.substr(i, cmake.find(')', i) - i);
      const std::string dirArg = " DIR ${CMAKE_CURRENT_SOURCE_DIR}/";
      std::string sub;
      if (const size_t d = rest.find(dirArg); d != std::string::npos) {
        sub = rest.substr(d + dirArg.size());
        sub = sub.substr(0, sub.find_first_of(" \n)"));
      }
      found.emplace_back(name, sub);
    }
    for (size_t at = 0; (at = cmake.find("vmb_plugin(", at)) != std::string::npos; ++at) {
      if (at > 0 && cmake[at - 1] != '\n' && cmake[at - 1] != ' ') continue;
      const std::string rest = cmake.substr(at, cmake.find(')', at) - at);
      const auto word = [&rest](const std::string& key) {
        const size_t k = rest.find(key);
        if (k == std::string::npos) return std::string();
        size_t i = k + key.size();
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
        std::string w;
        while (i < rest.size() && (IsIdentChar(rest[i]) || rest[i] == '/')) w.push_back(rest[i++]);
        return w;
      };
      const std::string name = word(" RESOURCES ");
      const std::string sub = word(" RESOURCE_DIR ");
      if (!name.empty()) found.emplace_back(name, sub.empty() ? "resources" : sub);
    }
    for (const auto& [name, sub] : found) {
      fs::path dir = it->path().parent_path();
      if (!sub.empty()) dir /= sub;
      const bool ownResources = sub == "resources";
      if (name.empty() || !fs::exists(dir / "strings.txt")) continue;
      Library lib;
      lib.name = name;
      if (ownResources) lib.module = it->path().parent_path();
      StringTable table;
      std::string error;
      EXPECT_TRUE(table.Parse(ReadFile(dir / "strings.txt"), &error)) << dir << ": " << error;
      lib.texts = table.Texts();
      lib.textNames = table.Names();
      for (const auto& [n, id] : lib.textNames) lib.namedTexts.insert(id);
      ResourceIds ids;
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".xrc") continue;
        const size_t before = ids.unnamed.size();
        EXPECT_TRUE(ReadXrcIds(ReadFile(e.path()), ids, &error)) << e.path() << ": " << error;
        for (size_t u = before; u < ids.unnamed.size(); ++u)
          lib.unnamed.push_back(e.path().filename().string() + ": " + ids.unnamed[u]);
      }
      for (const NamedScope& scope : ids.scopes) {
        if (scope.menu) continue;
        if (!scope.byName && scope.self.id > 0) lib.namedDialogs.insert(int(scope.self.id));
        for (const NamedId& control : scope.members) lib.namedControls.insert(int(control.id));
      }
      libs.push_back(std::move(lib));
    }
  }
  return libs;
}

std::vector<fs::path> ProductSources(const fs::path& root) {
  std::vector<fs::path> out;
  for (const char* top : {"app", "libs", "tools", "disc", "web", "devices", "video", "outside", "platform"}) {
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      const std::string leaf = it->path().filename().string();
      if (it->is_directory() && (leaf == "tests" || leaf == "fuzz")) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc")) out.push_back(it->path());
    }
  }
  return out;
}

// Functions whose first argument (after the exchange record) is a control
// of the dialog at hand.
const char* const kControlCalls[] = {"GetDlgItem(",     "GetDlgItemText(", "SetDlgItemText(", "OnControl(",
                                     "CheckDlgButton(", "CheckRadioButton(", "EnableDlgItem(", "GotoDlgCtrl(",
                                     "IsDlgButtonChecked(", "GetDlgItemInt(", "SetDlgItemInt(", "Refuse(",
                                     "SetTitleText(", "Hide(", "DDX_Check(pDX,", "DDX_Text(pDX,",
                                     "DDX_Radio(pDX,", "DDX_CBIndex(pDX,", "ExchangeBool(pDX,",
                                     "ExchangeDouble(pDX,", "SetPathText(*this,"};
// Calls that take a control by a number kept in a constant, beyond those
// above: a button's or a field's handler, a child window looked up.
const char* const kMoreControlCalls[] = {"OnCommand(", "FindWindow(", "FindControl(", "SubclassDlgItem("};
// Dialog numbers kept in a constant by one of these names are a dialog's
// template (`static constexpr UINT kTemplate = 241;`).
bool NamesADialog(const std::string& name) {
  const auto endsWith = [&name](const char* tail) {
    const size_t n = std::strlen(tail);
    return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
  };
  return name == "kTemplate" || name.rfind("IDD_", 0) == 0 || (name[0] == 'k' && (endsWith("Dialog") || endsWith("Template")));
}
// Functions whose first argument is a text of a resource library, with
// the library; nullptr for a module's own `Text`, whose texts are those of
// the libraries the source reads other than the program's.
const std::pair<const char*, const char*> kTextCalls[] = {
    {"AppText(", "Vmb_Res"},      {"LoadAppStringOr(", "Vmb_Res"}, {"LoadAppString(", "Vmb_Res"},
    {"LoadAppText(", "Vmb_Res"},  {"PreviewText(", "Vmb_Res"},     {"RenamerText(", "Renamer_Res"},
    {"CalText(", "Calendar_Res"}, {"Text(", nullptr}};
// Functions whose second argument (after a module handle or an owner
// window) is a text; nullptr for a text of any library the source reads.
const std::pair<const char*, const char*> kSecondArgumentTextCalls[] = {
    {"LoadString(", nullptr}, {"LoadResourceString(", nullptr}, {"ShowCalendarError(", "Calendar_Res"}};
// The program's library, whose texts any module may read.
constexpr char kProgramLibrary[] = "Vmb_Res";
// Names of constants that hold a text's number.
const char* const kTextConstants[] = {"kText", "kIds", "kMsg", "kStr"};
// Whether a text number that no table holds is a fault: the program and its
// modules number their texts from 20000; smaller numbers are the common
// library's own texts (or sizes and counts that share a text's name), and
// so are 21010 and 21011, which the common library's messages use.
bool OwesATable(long number) { return number >= 20000 && number != 21010 && number != 21011; }

class ResourceIdsUse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = VMB_SOURCE_DIR;
    libs_ = new std::vector<Library>(ReadLibraries(root_));
  }
  static void TearDownTestSuite() { delete libs_; }
  static const Library* Named(const std::string& name) {
    for (const Library& l : *libs_)
      if (l.name == name) return &l;
    return nullptr;
  }
  // The libraries a source reads: those whose header it includes, those it
  // loads by name, its own folder's and, with `program`, the program's.
  static std::vector<const Library*> ReadBy(const fs::path& path, const std::string& s, bool program) {
    std::vector<const Library*> out;
    for (const Library& l : *libs_)
      if ((program && l.name == kProgramLibrary) || s.find("#include \"res/" + l.name + ".h\"") != std::string::npos ||
          s.find("\"" + l.name + "\"") != std::string::npos || InFolder(path, l.module))
        out.push_back(&l);
    return out;
  }
  // Whether a source loads texts of the program's library by a call that
  // loads only those.
  static bool ReadsProgramTexts(const std::string& s) {
    for (const auto& [call, library] : kTextCalls)
      if (library && std::string(library) == kProgramLibrary && s.find(call) != std::string::npos) return true;
    return false;
  }
  static bool InFolder(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    const std::string f = folder.string() + "/";
    return path.string().compare(0, f.size(), f) == 0;
  }
  // The library among `libs` that names text `id`, if any.
  static const Library* NamingText(const std::vector<const Library*>& libs, long id) {
    for (const Library* l : libs)
      if (l && id >= 0 && l->namedTexts.count(UINT(id))) return l;
    return nullptr;
  }
  // Constants `kName = <number>` and lists `kName[] = {<number>, ...}`
  // that hold a named text of a library in `libs` and are handed to a call
  // that loads a text (a function whose name says Text or String, or a
  // loop over the list): each as "<line>: ...".
  static std::vector<std::string> TextNumberConstants(const std::string& s, const std::vector<const Library*>& libs) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = s.find('k', at)) != std::string::npos; ++at) {
      if ((at > 0 && IsIdentChar(s[at - 1])) || at + 1 >= s.size() || !std::isupper(static_cast<unsigned char>(s[at + 1])))
        continue;
      size_t i = at;
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      const std::string name = s.substr(at, i - at);
      if (std::any_of(std::begin(kTextConstants), std::end(kTextConstants),
                      [&](const char* prefix) { return name.rfind(prefix, 0) == 0; }))
        continue;  // found by its name above
      const bool list = s.compare(i, 2, "[]") == 0;
      if (list) i += 2;
      SkipSpace(s, i);
      if (i >= s.size() || s[i] != '=' || (i + 1 < s.size() && s[i + 1] == '=')) continue;
      ++i;
      SkipSpace(s, i);
      if (list && (i >= s.size() || s[i++] != '{')) continue;
      const Library* lib = NamingText(libs, ReadNumber(s, i));
      if (!lib || !HandedToATextCall(s, name, i)) continue;
      out.push_back(std::to_string(LineOf(s, at)) + ": text number of " + lib->name + " kept in " + name);
    }
    return out;
  }
  static bool HandedToATextCall(const std::string& s, const std::string& name, size_t from) {
    for (size_t at = from; (at = s.find(name, at)) != std::string::npos; at += name.size()) {
      if (IsIdentChar(s[at - 1]) || (at + name.size() < s.size() && IsIdentChar(s[at + name.size()]))) continue;
      size_t b = at;
      while (b > 0 && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
      if (b > 0 && s[b - 1] == ':') return true;  // for (UINT id : kList)
      // The call around the argument: back to its opening parenthesis.
      int depth = 0;
      for (size_t limit = 0; b > 0 && limit < 200; --b, ++limit) {
        const char c = s[b - 1];
        if (c == ')') ++depth;
        if (c == '(' && depth-- == 0) break;
        if (c == ';' || c == '{' || c == '}') break;
      }
      if (b == 0 || s[b - 1] != '(') continue;
      size_t e = b - 1, f = e;
      while (f > 0 && IsIdentChar(s[f - 1])) --f;
      const std::string call = s.substr(f, e - f);
      if (call.find("DlgItem") != std::string::npos) continue;
      if (call.find("Text") != std::string::npos || call.find("String") != std::string::npos) return true;
    }
    return false;
  }
  // Constants `kName = <number>` (or IDC_NAME) that hold a named control of
  // `lib` and are handed to a control's call, and dialog constants (kTemplate,
  // IDD_NAME, k…Dialog) that hold a named dialog of `lib`: each as
  // "<line>: ...".
  static std::vector<std::string> ControlNumberConstants(const std::string& s, const Library& lib) {
    std::vector<std::string> out;
    for (size_t at = 0; at < s.size(); ++at) {
      const bool k = s[at] == 'k' && at + 1 < s.size() && std::isupper(static_cast<unsigned char>(s[at + 1]));
      if ((at > 0 && IsIdentChar(s[at - 1])) ||
          (!k && s.compare(at, 4, "IDC_") != 0 && s.compare(at, 4, "IDD_") != 0))
        continue;
      size_t i = at;
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      const std::string name = s.substr(at, i - at);
      SkipSpace(s, i);
      if (i >= s.size() || s[i] != '=' || (i + 1 < s.size() && s[i + 1] == '=')) continue;
      const long number = ReadNumber(s, i + 1);
      if (number <= 0) continue;
      if (NamesADialog(name) && lib.namedDialogs.count(int(number)))
        out.push_back(std::to_string(LineOf(s, at)) + ": dialog " + std::to_string(number) + " of " + lib.name +
                      " kept in " + name);
      else if (lib.namedControls.count(int(number)) && HandedToAControlCall(s, name))
        out.push_back(std::to_string(LineOf(s, at)) + ": control " + std::to_string(number) + " of " + lib.name +
                      " kept in " + name);
    }
    return out;
  }
  static bool HandedToAControlCall(const std::string& s, const std::string& name) {
    for (size_t at = 0; (at = s.find(name, at)) != std::string::npos; at += name.size()) {
      if ((at > 0 && IsIdentChar(s[at - 1])) || (at + name.size() < s.size() && IsIdentChar(s[at + name.size()])))
        continue;
      size_t b = at;
      while (b > 0 && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
      const auto calls = [&](const char* call) {
        const size_t n = std::strlen(call);
        return b >= n && s.compare(b - n, n, call) == 0 && (b == n || !IsIdentChar(s[b - n - 1]));
      };
      if (std::any_of(std::begin(kControlCalls), std::end(kControlCalls), calls) ||
          std::any_of(std::begin(kMoreControlCalls), std::end(kMoreControlCalls), calls))
        return true;
    }
    return false;
  }
  static fs::path root_;
  static std::vector<Library>* libs_;
};
fs::path ResourceIdsUse::root_;
std::vector<Library>* ResourceIdsUse::libs_ = nullptr;

TEST_F(ResourceIdsUse, TheTablesAreFoundAndSomeNameTheirNumbers) {
  ASSERT_NE(Named("Vmb_Res"), nullptr);
  ASSERT_NE(Named("Renamer_Res"), nullptr);
  EXPECT_FALSE(Named("Vmb_Res")->textNames.empty());
  EXPECT_FALSE(Named("Renamer_Res")->namedControls.empty());
}

TEST_F(ResourceIdsUse, EveryTextOfEveryTableCarriesAName) {
  for (const Library& lib : *libs_)
    for (const auto& [id, text] : lib.texts)
      EXPECT_TRUE(lib.namedTexts.count(id)) << lib.name << ": text " << id << " has no name";
}

TEST_F(ResourceIdsUse, EveryDialogAndControlOfEveryTableCarriesAName) {
  for (const Library& lib : *libs_)
    for (const std::string& what : lib.unnamed) ADD_FAILURE() << lib.name << ": " << what << " has no name";
}

TEST_F(ResourceIdsUse, AControlNumberKeptInAConstantIsFoundWhereAControlIsTaken) {
  Library lib;
  lib.name = "Lib";
  lib.namedControls = {521, 601};
  lib.namedDialogs = {241};
  const struct {
    const char* source;
    bool found;
  } cases[] = {
      {"constexpr int kAskCheck = 521;\nCheckDlgButton(kAskCheck, 1);", true},
      {"enum { kText = 601 };\nSetDlgItemText( kText, s);", true},
      {"constexpr int IDC_ASK = 521;\nOnCommand(IDC_ASK, [] {});", true},
      {"constexpr int kAskCheck = 521;\nif (auto* w = FindWindow(kAskCheck)) w->Show();", true},
      // A number that is no control's, one never taken as a control, the name.
      {"constexpr int kOther = 522;\nCheckDlgButton(kOther, 1);", false},
      {"constexpr int kWidth = 601;\nSetSize(kWidth);", false},
      {"constexpr int kAskCheck = res::Lib::Question::AskCheck;\nCheckDlgButton(kAskCheck, 1);", false},
      // A dialog's template, by the names such a constant goes by.
      {"static constexpr UINT kTemplate = 241;", true},
      {"constexpr UINT kBarsDialog = 241;", true},
      {"#define X 1\nconstexpr int IDD_BARS = 241;", true},
      {"constexpr int kWidth = 241;", false},
      {"static constexpr UINT kTemplate = res::Lib::dialog::Bars;", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!ControlNumberConstants(c.source, lib).empty(), c.found) << c.source;
}

TEST_F(ResourceIdsUse, ATextNumberKeptInAConstantIsFoundWhereItIsLoaded) {
  Library lib;
  lib.name = "Lib";
  lib.namedTexts = {23011, 23012};
  const std::vector<const Library*> libs{&lib};
  const struct {
    const char* source;
    bool found;
  } cases[] = {
      {"constexpr UINT kSomething = 23011;\nx = LoadAppText(kSomething);", true},
      {"const int kFirst = 23011;\ns = platform::LoadResourceString(h, kFirst + UINT(i));", true},
      {"constexpr UINT kList[] = {23011, 23012};\nfor (UINT id : kList) Add(Text(id));", true},
      {"enum { kLogged = 23012 };\nWrite(m_host.Text(kLogged));", true},
      // A control or another number that happens to equal a text's.
      {"constexpr int kEdit = 23011;\nGetDlgItemText(kEdit);", false},
      {"constexpr int kSize = 23011;\nResize(kSize);", false},
      {"constexpr UINT kOther = 23013;\nx = LoadAppText(kOther);", false},
      {"constexpr UINT kNamed = res::Lib::text::Folder;\nx = LoadAppText(kNamed);", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!TextNumberConstants(c.source, libs).empty(), c.found) << c.source;
}

TEST_F(ResourceIdsUse, NoNamedNumberIsWrittenAsALiteralAndFallbacksAgreeWithTheTable) {
  std::vector<std::string> faults;
  const std::vector<fs::path> sources = ProductSources(root_);
  ASSERT_GT(sources.size(), 100u);
  for (const fs::path& path : sources) {
    const std::string s = ReadFile(path);
    const std::string where = fs::relative(path, root_).string() + ":";
    // Text numbers of the libraries the source reads.
    const std::vector<const Library*> read = ReadBy(path, s, true);
    const std::vector<const Library*> own = ReadBy(path, s, false);
    const std::vector<const Library*> loaded = ReadBy(path, s, ReadsProgramTexts(s));
    for (const auto& [call, library] : kTextCalls) {
      const std::vector<const Library*> loader = library ? std::vector<const Library*>{Named(library)} : own;
      for (size_t at = 0; (at = s.find(call, at)) != std::string::npos; ++at) {
        if (at > 0 && IsIdentChar(s[at - 1])) continue;
        const long number = ReadNumber(s, at + std::strlen(call));
        if (const Library* lib = NamingText(loader, number))
          faults.push_back(where + std::to_string(LineOf(s, at)) + ": text number of " + lib->name + " written");
        else if (OwesATable(number) && !loader.empty())
          faults.push_back(where + std::to_string(LineOf(s, at)) + ": text " + std::to_string(number) +
                           " is in no table the source reads");
      }
    }
    for (const char* prefix : kTextConstants) {
      for (size_t at = 0; (at = s.find(prefix, at)) != std::string::npos; ++at) {
        if (at > 0 && IsIdentChar(s[at - 1])) continue;
        size_t i = at;
        while (i < s.size() && IsIdentChar(s[i])) ++i;
        const std::string name = s.substr(at, i - at);
        SkipSpace(s, i);
        if (i >= s.size() || s[i] != '=' || (i + 1 < s.size() && s[i + 1] == '=')) continue;
        const long number = ReadNumber(s, i + 1);
        if (const Library* lib = NamingText(read, number))
          faults.push_back(where + std::to_string(LineOf(s, at)) + ": text number of " + lib->name + " defined");
        else if (OwesATable(number) && HandedToATextCall(s, name, i))
          faults.push_back(where + std::to_string(LineOf(s, at)) + ": text " + std::to_string(number) +
                           " is in no table the source reads");
      }
    }
    for (const auto& [call, library] : kSecondArgumentTextCalls) {
      const std::vector<const Library*> loader = library ? std::vector<const Library*>{Named(library)} : read;
      for (size_t at = 0; (at = s.find(call, at)) != std::string::npos; ++at) {
        if (at > 0 && IsIdentChar(s[at - 1])) continue;
        size_t comma = at + std::strlen(call);
        for (int depth = 0; comma < s.size() && (depth > 0 || (s[comma] != ',' && s[comma] != ')')); ++comma)
          depth += s[comma] == '(' ? 1 : s[comma] == ')' ? -1 : 0;
        if (comma >= s.size() || s[comma] != ',') continue;
        if (const Library* lib = NamingText(loader, ReadNumber(s, comma + 1)))
          faults.push_back(where + std::to_string(LineOf(s, at)) + ": text number of " + lib->name + " written");
      }
    }
    for (const std::string& constant : TextNumberConstants(s, loaded)) faults.push_back(where + constant);
    // Dialogs and controls kept in constants, of the libraries the source
    // reads and the program's; controls written as numbers in a control's
    // call, of the libraries it reads by header, by name or by folder.
    for (const Library* lib : read)
      for (const std::string& constant : ControlNumberConstants(s, *lib)) faults.push_back(where + constant);
    for (const Library* lib : own) {
      for (const char* call : kControlCalls) {
        for (size_t c = 0; (c = s.find(call, c)) != std::string::npos; ++c) {
          if (c > 0 && IsIdentChar(s[c - 1])) continue;
          const long id = ReadNumber(s, c + std::strlen(call));
          if (id > 0 && lib->namedControls.count(int(id)))
            faults.push_back(where + std::to_string(LineOf(s, c)) + ": control " + std::to_string(id) +
                             " of " + lib->name + " written as a number");
        }
      }
    }
    // Fallback texts of the libraries whose header the source includes.
    for (size_t at = 0; (at = s.find("#include \"res/", at)) != std::string::npos; ++at) {
      const size_t begin = at + 14, end = s.find(".h\"", begin);
      if (end == std::string::npos) break;
      const Library* lib = Named(s.substr(begin, end - begin));
      if (!lib) {
        faults.push_back(where + " includes the header of an unknown library");
        continue;
      }
      for (size_t t = 0; (t = s.find("text::", t)) != std::string::npos; ++t) {
        if (t > 0 && IsIdentChar(s[t - 1])) continue;
        size_t i = t + 6;
        std::string name;
        while (i < s.size() && IsIdentChar(s[i])) name.push_back(s[i++]);
        auto named = lib->textNames.find(name);
        SkipSpace(s, i);
        if (named == lib->textNames.end() || i >= s.size() || s[i] != ',') continue;
        ++i;
        std::string fallback;
        if (!ReadLiteral(s, i, fallback)) continue;
        const std::string& table = lib->texts.at(named->second);
        if (fallback != table)
          faults.push_back(where + std::to_string(LineOf(s, t)) + ": fallback \"" + fallback + "\" of text " +
                           std::to_string(named->second) + " is \"" + table + "\" in the table");
      }
    }
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
