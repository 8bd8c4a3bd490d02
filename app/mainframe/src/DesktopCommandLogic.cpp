/*
 * Works out menu entries, command ids and enable states for favorites and external editors, and
 * puts a picture on the desktop background. The menu functions keep no state: an id is a base plus
 * an index, and FavoriteIndexOf and EditorOfCommand turn it back. SetDesktopWallpaper is the part
 * that changes files: it checks the settings schema, picks a name with KeptName, copies with
 * CopyThrough and hands the copy to the platform call.
 */
#include "mainframe/DesktopCommandLogic.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/DesktopBackground.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/TemporaryName.h"
#include "platform/AtomicFile.h"

namespace desktopcmd {

namespace {

// The schema lookup returns a reference that the caller owns; unique_ptr does not call this for
// null.
struct SchemaUnref {
  void operator()(GSettingsSchema* p) const { g_settings_schema_unref(p); }
};

// Copies `from` over `to` through a temporary file in `to`'s folder; a link
// at `to` is followed and the file it names keeps its mode.
bool CopyThrough(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  // The same folder means the same file system, so a rename can put the finished copy in place,
  // and a failed copy leaves `to` as it was.
  const std::string temp = platform::TemporaryPathBeside(to);
  std::error_code ec;
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  if (!platform::RenameKeepingMode(temp, to, ec)) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool SameContent(const std::string& a, const std::string& b) {
  std::error_code ec;
  // file_size gives the largest value on failure, so one missing file makes the sizes differ; ec
  // catches the case where both fail.
  if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
  // Regular files only: a name swapped for a FIFO meanwhile must not hold
  // the open.
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  const File fa(platform::OpenRegularFileStream(a.c_str()), &std::fclose);
  const File fb(fa ? platform::OpenRegularFileStream(b.c_str()) : nullptr, &std::fclose);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    const size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
    const size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    // A short block ends both files, since na equals nb here. ferror separates a real end from a
    // read error, which must not count as equal.
    if (na < ba.size()) return !std::ferror(fa.get()) && !std::ferror(fb.get());
  }
}

// Where the copy of `picture` goes: its own name, or "name (n).ext" when a
// different picture of that name is kept already (the desktop sees a new
// address, so it shows the new picture).
std::string KeptName(const std::string& folder, const std::string& picture) {
  const std::filesystem::path name = std::filesystem::path(picture).filename();
  std::string candidate = platform::JoinPath(folder, name.string());
  for (int n = 2; n < 10000; ++n) {
    std::error_code ec;
    // A different sunset.jpg in the folder leads to "sunset (2).jpg", then (3); a candidate with
    // the same content is reused.
    if (!std::filesystem::exists(candidate, ec) || SameContent(candidate, picture)) break;
    candidate = platform::JoinPath(folder, name.stem().string() + " (" + std::to_string(n) + ")" +
                                               name.extension().string());
  }
  return candidate;
}

}  // namespace

std::string MenuLabelText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    // A single & marks a menu shortcut, so "Tom & Ann" becomes "Tom && Ann" to show as written.
    if (c == '&') out += '&';
  }
  return out;
}

FavoritesMenuPlan PlanFavoritesMenu(const std::vector<std::string>& names) {
  FavoritesMenuPlan plan;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i >= kMaxFavorites) {
      // Names past the limit get no entry and no id, only this count: three too many give 3.
      plan.refused = names.size() - kMaxFavorites;
      break;
    }
    plan.entries.push_back({static_cast<UINT>(kFirstFavorite + i), MenuLabelText(names[i])});
  }
  return plan;
}

int FavoriteIndexOf(UINT id) {
  return id >= kFirstFavorite && id <= kLastFavorite ? static_cast<int>(id - kFirstFavorite) : -1;
}

std::vector<MenuEntry> EditorMenuItems(const appcore::EDITORENTRY (&editors)[kEditorCount], const std::string& format) {
  std::vector<MenuEntry> items;
  for (int i = 0; i < kEditorCount; ++i) {
    if (!editors[i].enabled) continue;
    std::string text = format;
    const size_t at = text.find("%s");
    if (at == std::string::npos) {
      text = editors[i].name;
    } else {
      text.replace(at, 2, editors[i].name);
    }
    // The id follows the slot, not the place in the menu: with only slot 2 enabled the single item
    // is kCmdEditor0 + 2, and EditorOfCommand gives 2 back.
    items.push_back({kCmdEditor0 + static_cast<UINT>(i), MenuLabelText(text)});
  }
  return items;
}

bool AnyEditorEnabled(const appcore::EDITORENTRY (&editors)[kEditorCount]) {
  for (const auto& e : editors)
    if (e.enabled) return true;
  return false;
}

int EditorOfCommand(UINT id, const appcore::EDITORENTRY (&editors)[kEditorCount]) {
  // This command stands for the first enabled slot; the direct ids below are mapped without
  // testing enabled.
  if (id == kCmdFirstEditor) {
    for (int i = 0; i < kEditorCount; ++i)
      if (editors[i].enabled) return i;
    return -1;
  }
  if (id >= kCmdEditor0 && id <= kCmdEditor2) return static_cast<int>(id - kCmdEditor0);
  return -1;
}

std::vector<std::string> EditorArguments(const appcore::EDITORENTRY& editor, const std::vector<std::string>& files) {
  std::vector<std::string> argv;
  // An empty result means there is nothing to run. Otherwise each file is an argument of its own,
  // even with spaces in its name.
  if (files.empty() || !editor.path[0]) return argv;
  argv.emplace_back(editor.path);
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

bool CanRunEditor(bool folderOnline, bool anyEnabled, bool viewerMode, int selectedImages) {
  if (!folderOnline || !anyEnabled) return false;
  // Viewer mode needs no selection.
  return viewerMode || selectedImages > 0;
}

bool CanSetWallpaper(bool folderOnline, int selectedCount, int kind, DWORD flags, bool cameraRaw) {
  constexpr int kKindImage = 1;
  constexpr DWORD kExcluded = 0x4 | 0x8 | 0x100;
  // One set bit of the mask is enough to refuse: flags 0x104 and 0x8 both fail, 0x2 passes.
  return folderOnline && selectedCount == 1 && kind == kKindImage && (flags & kExcluded) == 0 && !cameraRaw;
}

WallpaperResult SetDesktopWallpaper(const std::string& picture, const std::string& keepFolder, const char* schemaId,
                                    std::string* uriOut, std::string* reason, GSettingsBackend* backend) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      source && schemaId ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr);
  // GSettings aborts the program on an unknown schema or key, so both are looked up first. Doing
  // this before the copy also leaves no file behind when the desktop has no such setting.
  if (!schema || !g_settings_schema_has_key(schema.get(), "picture-uri")) return WallpaperResult::NoDesktopSetting;

  // The desktop reads the picture when it likes: it gets a copy of its own
  // that stays when the picture is moved or deleted.
  std::error_code ec;
  std::filesystem::create_directories(keepFolder, ec);
  const std::string kept = KeptName(keepFolder, picture);
  if (!CopyThrough(picture, kept)) return WallpaperResult::CopyFailed;
  switch (platform::SetGnomeBackground(kept, schemaId, uriOut, reason, backend)) {
    case platform::DesktopBackgroundResult::Set: return WallpaperResult::Set;
    case platform::DesktopBackgroundResult::NoDesktopSetting: return WallpaperResult::NoDesktopSetting;
    case platform::DesktopBackgroundResult::WriteFailed: break;
  }
  return WallpaperResult::WriteFailed;
}

}  // namespace desktopcmd
