#include "FileAssociations.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "MimeAppsList.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace k32assoc {

namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct GUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
struct KeyFileFree {
  void operator()(GKeyFile* k) const { g_key_file_unref(k); }
};
using AppInfo = std::unique_ptr<GAppInfo, GUnref>;

constexpr char kPreviousGroup[] = "Previous Defaults";
// The types whose removed associations named the program before it became
// their default (which takes it out of them).
constexpr char kRemovedGroupBefore[] = "Removed Before";
constexpr uint64_t kMaxMimeApps = 4u << 20;

void Reason(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

void Reason(std::string* why, GError* error) {
  Reason(why, error && error->message ? error->message : "unknown error");
  if (error) g_error_free(error);
}

fs::path ApplicationsFolder() { return fs::path(g_get_user_data_dir()) / "applications"; }

// Where the defaults that the program took over are remembered.
fs::path PreviousDefaultsFile(const std::string& desktopId) {
  return fs::path(g_get_user_config_dir()) / (fs::path(desktopId).stem().string() + ".previous-defaults");
}

// The user's list of defaults; a link is followed to the file it names.
fs::path MimeAppsFile() {
  fs::path file = fs::path(g_get_user_config_dir()) / "mimeapps.list";
  std::error_code ec;
  if (fs::is_symlink(file, ec)) file = fs::weakly_canonical(file, ec);
  return file;
}

// The lists of defaults the desktop reads, the user's first: in each
// configuration folder and then each data folder's applications folder, the
// current desktops' own lists before the common one.
std::vector<fs::path> MimeAppsSearchPath() {
  std::vector<std::string> names;
  if (const char* desktops = g_getenv("XDG_CURRENT_DESKTOP")) {
    std::string all(desktops);
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      std::string name = all.substr(start, end - start);
      for (char& c : name) c = static_cast<char>(g_ascii_tolower(c));
      if (!name.empty()) names.push_back(name + "-mimeapps.list");
      start = end + 1;
    }
  }
  names.emplace_back("mimeapps.list");
  std::vector<fs::path> folders = {g_get_user_config_dir()};
  for (const char* const* d = g_get_system_config_dirs(); d && *d; ++d) folders.emplace_back(*d);
  folders.push_back(fs::path(g_get_user_data_dir()) / "applications");
  for (const char* const* d = g_get_system_data_dirs(); d && *d; ++d) folders.push_back(fs::path(*d) / "applications");
  std::vector<fs::path> files;
  for (const fs::path& folder : folders)
    for (const std::string& name : names) files.push_back(folder / name);
  return files;
}

bool ReadMimeApps(const fs::path& file, std::string& text, std::string* why) {
  std::error_code ec;
  text.clear();
  if (!fs::exists(file, ec)) return true;
  if (platform::ReadWholeFile(file, text, ec, kMaxMimeApps)) return true;
  Reason(why, file.string() + " cannot be read");
  return false;
}

// The user's list edited by `edit` (its text in, the new text out) and
// replaced whole.
template <class Edit>
bool EditMimeApps(Edit edit, std::string* why) {
  const fs::path file = MimeAppsFile();
  std::string text;
  if (!ReadMimeApps(file, text, why)) return false;
  const std::string edited = edit(text);
  if (edited == text) return true;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (!platform::WriteFileAtomic(file, edited, ec)) {
    Reason(why, file.string() + " cannot be written");
    return false;
  }
  return true;
}

}  // namespace

bool InstallDesktopEntry(const std::string& desktopId, const std::string& appName, std::string* why) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    Reason(why, "the program's own path is unknown");
    return false;
  }
  const fs::path folder = ApplicationsFolder();
  fs::create_directories(folder, ec);
  const std::string text = DesktopEntryText(appName, program.string());
  const fs::path file = folder / desktopId;
  const fs::path temporary = folder / (desktopId + ".new");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      Reason(why, temporary.string() + " cannot be written");
      return false;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    Reason(why, file.string() + " cannot be written");
    return false;
  }
  return true;
}

std::string DefaultFor(const char* mimeType) {
  AppInfo app(g_app_info_get_default_for_type(mimeType, FALSE));
  const char* id = app ? g_app_info_get_id(app.get()) : nullptr;
  return id ? id : "";
}

bool IsDefault(const std::string& desktopId, const char* mimeType) {
  if (DefaultFor(mimeType) != desktopId) return false;
  for (const fs::path& file : MimeAppsSearchPath()) {
    std::string text;
    if (ReadMimeApps(file, text, nullptr) && NamesDefault(text, mimeType, desktopId)) return true;
  }
  return false;
}

bool MakeDefault(const std::string& desktopId, const char* mimeType, std::string* why) {
  if (IsDefault(desktopId, mimeType)) return true;
  // The user's own line for the type is what comes back later; a default
  // of the desktop's comes back by itself once the program's line goes.
  std::string text;
  if (!ReadMimeApps(MimeAppsFile(), text, why)) return false;
  const std::string before = UsersDefault(text, mimeType);
  const bool removed = IsRemoved(text, mimeType, desktopId);
  AppInfo app(reinterpret_cast<GAppInfo*>(
      g_desktop_app_info_new_from_filename((ApplicationsFolder() / desktopId).c_str())));
  if (!app) {
    Reason(why, desktopId + " is not installed");
    return false;
  }
  // The one before is remembered first: a later unmaking gives the type back.
  std::unique_ptr<GKeyFile, KeyFileFree> kept(g_key_file_new());
  const fs::path keptFile = PreviousDefaultsFile(desktopId);
  g_key_file_load_from_file(kept.get(), keptFile.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  if (!before.empty()) g_key_file_set_string(kept.get(), kPreviousGroup, mimeType, before.c_str());
  else g_key_file_remove_key(kept.get(), kPreviousGroup, mimeType, nullptr);
  if (removed) g_key_file_set_boolean(kept.get(), kRemovedGroupBefore, mimeType, TRUE);
  else g_key_file_remove_key(kept.get(), kRemovedGroupBefore, mimeType, nullptr);
  GError* error = nullptr;
  std::error_code ec;
  fs::create_directories(keptFile.parent_path(), ec);
  if (!g_key_file_save_to_file(kept.get(), keptFile.c_str(), &error)) {
    Reason(why, error);
    return false;
  }
  // Only the type's lines change; the user's other lines stay as they are.
  return EditMimeApps([&](const std::string& text) { return WithDefault(text, mimeType, desktopId); }, why);
}

bool UnmakeDefault(const std::string& desktopId, const char* mimeType, std::string* why) {
  if (DefaultFor(mimeType) != desktopId) return true;
  std::unique_ptr<GKeyFile, KeyFileFree> kept(g_key_file_new());
  const fs::path keptFile = PreviousDefaultsFile(desktopId);
  std::string previous;
  bool removed = false;
  if (g_key_file_load_from_file(kept.get(), keptFile.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    std::unique_ptr<char, GFree> value(g_key_file_get_string(kept.get(), kPreviousGroup, mimeType, nullptr));
    if (value) previous = value.get();
    removed = g_key_file_get_boolean(kept.get(), kRemovedGroupBefore, mimeType, nullptr);
  }
  // Remembered by an older version as a single program.
  if (!previous.empty() && previous.find(';') == std::string::npos) previous += ';';
  if (!EditMimeApps(
          [&](const std::string& text) { return WithoutProgram(text, mimeType, desktopId, previous, removed); }, why))
    return false;
  g_key_file_remove_key(kept.get(), kPreviousGroup, mimeType, nullptr);
  g_key_file_remove_key(kept.get(), kRemovedGroupBefore, mimeType, nullptr);
  g_key_file_save_to_file(kept.get(), keptFile.c_str(), nullptr);
  return true;
}

}  // namespace k32assoc
