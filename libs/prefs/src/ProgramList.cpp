/*
 * Lists the installed desktop applications as name and path pairs, using GIO. Each application's
 * command line is cut to its first word, which is resolved to an existing file; the name comes
 * from that file and not from the application's display name. Applications that want to stay
 * hidden or whose program can't be found are left out.
 */
#include "prefs/ProgramList.h"

#include <gio/gio.h>

#include "PageSupport.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace prefs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first word of a command line: a quoted one up to its closing quote
// (a backslash inside keeps the next character), else up to a blank.
std::string FirstWord(const std::string& command) {
  size_t i = 0;
  while (i < command.size() && IsBlank(command[i])) ++i;
  std::string word;
  if (i < command.size() && command[i] == '"') {
    for (++i; i < command.size() && command[i] != '"'; ++i) {
      if (command[i] == '\\' && i + 1 < command.size()) ++i;
      word.push_back(command[i]);
    }
    return word;
  }
  while (i < command.size() && !IsBlank(command[i])) word.push_back(command[i++]);
  return word;
}

void CopyField(char (&field)[260], const std::string& text) {
  const size_t n = text.size() < sizeof field - 1 ? text.size() : sizeof field - 1;
  text.copy(field, n);
  field[n] = '\0';
}

// The application's icon: its first theme name, or the icon file.
std::string IconOf(GAppInfo* info) {
  GIcon* icon = g_app_info_get_icon(info);
  if (icon && G_IS_THEMED_ICON(icon)) {
    // The names belong to the icon and must not be freed, unlike the path below, which is a copy
    // for the caller.
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    if (names && names[0]) return names[0];
  }
  if (icon && G_IS_FILE_ICON(icon)) {
    // The path is null for a file that has no local path; the result is then empty.
    if (gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
      std::string out = path;
      g_free(path);
      return out;
    }
  }
  return {};
}

}  // namespace

// Both results are cleared first, so two empty strings mean that no program was found. A word with
// a slash is taken as a path, another is looked up in PATH; "/opt/editor/qnedit.exe" gives the
// name "qnedit".
void SplitProgramCommand(const std::string& command, std::string& name, std::string& path) {
  name.clear();
  path.clear();
  const std::string program = FirstWord(command);
  if (program.empty()) return;
  std::string found;
  if (program.find('/') != std::string::npos) {
    found = program;
  } else if (gchar* inPath = g_find_program_in_path(program.c_str())) {
    found = inPath;
    g_free(inPath);
  }
  if (found.empty() || !detail::FileExists(found)) return;
  path = found;
  std::string base(platform::PathName(found));
  // The size must exceed 4 so that a file called just ".exe" keeps a name instead of ending up
  // empty.
  if (base.size() > 4 && platform::EqualsNoCaseAscii(std::string_view(base).substr(base.size() - 4), ".exe"))
    base.resize(base.size() - 4);
  name = base;
}

// When `icons` is given it runs parallel to `list`: an icon is added for each entry, even an empty
// one, so the same index fits both.
bool BuildProgramList(std::vector<PROGRAMENTRY>& list, std::vector<std::string>* icons) {
  list.clear();
  if (icons) icons->clear();
  GList* all = g_app_info_get_all();
  for (GList* it = all; it; it = it->next) {
    auto* info = static_cast<GAppInfo*>(it->data);
    if (!g_app_info_should_show(info)) continue;
    // GIO may have no command line for an application; null is turned into an empty command, which
    // yields no name and is skipped.
    const char* line = g_app_info_get_commandline(info);
    std::string name, path;
    SplitProgramCommand(line ? line : "", name, path);
    if (name.empty()) continue;
    PROGRAMENTRY entry{};
    CopyField(entry.name, name);
    CopyField(entry.path, path);
    list.push_back(entry);
    if (icons) icons->push_back(IconOf(info));
  }
  // The list owns a reference to each application, so this comes after the last use of `info`.
  g_list_free_full(all, g_object_unref);
  return true;
}

}  // namespace prefs
