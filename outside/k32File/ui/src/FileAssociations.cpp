#include "FileAssociations.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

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

// A desktop entry's argument, quoted as the Exec key asks, then escaped as a
// string value.
std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += "\\\\";
    else escaped += c;
  }
  return escaped;
}

// One line of a desktop entry's value: no line breaks.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

AppInfo AppOf(const std::string& desktopId) {
  return AppInfo(reinterpret_cast<GAppInfo*>(g_desktop_app_info_new(desktopId.c_str())));
}

}  // namespace

const std::vector<FileKind>& FileKinds() {
  static const std::vector<FileKind> kinds = {
      {1100, {"image/jpeg"}},
      {1101, {"image/png"}},
      {1102, {"image/tiff"}},
      {1103, {"image/gif"}},
      {1104, {"image/bmp"}},
      // The RAW formats the reader knows that have a type of their own
      // (not X3F: the RAW reader cannot develop it).
      {1105,
       {"image/x-canon-crw", "image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef", "image/x-nikon-nrw",
        "image/x-sony-arw", "image/x-sony-sr2", "image/x-sony-srf", "image/x-olympus-orf", "image/x-panasonic-rw2",
        "image/x-pentax-pef", "image/x-fuji-raf", "image/x-adobe-dng", "image/x-kodak-kdc", "image/x-kodak-dcr",
        "image/x-minolta-mrw"}},
  };
  return kinds;
}

std::string DesktopIdOf(std::string_view progId) {
  std::string id;
  for (char c : progId) {
    const unsigned char u = static_cast<unsigned char>(c);
    id += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  if (id.empty()) id = "program";
  return id + ".desktop";
}

bool InstallDesktopEntry(const std::string& desktopId, const std::string& appName, std::string* why) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    Reason(why, "the program's own path is unknown");
    return false;
  }
  const fs::path folder = ApplicationsFolder();
  fs::create_directories(folder, ec);
  std::string types;
  for (const FileKind& k : FileKinds())
    for (const char* type : k.mimeTypes) types += std::string(type) + ";";
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + OneLine(appName.empty() ? "Pictures" : appName) +
                           "\nExec=" + ExecArgument(program.string()) + " %F\nMimeType=" + types +
                           "\nTerminal=false\n";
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

bool MakeDefault(const std::string& desktopId, const char* mimeType, std::string* why) {
  const std::string before = DefaultFor(mimeType);
  if (before == desktopId) return true;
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
  GError* error = nullptr;
  std::error_code ec;
  fs::create_directories(keptFile.parent_path(), ec);
  if (!g_key_file_save_to_file(kept.get(), keptFile.c_str(), &error)) {
    Reason(why, error);
    return false;
  }
  if (!g_app_info_set_as_default_for_type(app.get(), mimeType, &error)) {
    Reason(why, error);
    return false;
  }
  return true;
}

bool UnmakeDefault(const std::string& desktopId, const char* mimeType, std::string* why) {
  if (DefaultFor(mimeType) != desktopId) return true;
  std::unique_ptr<GKeyFile, KeyFileFree> kept(g_key_file_new());
  const fs::path keptFile = PreviousDefaultsFile(desktopId);
  std::string previous;
  if (g_key_file_load_from_file(kept.get(), keptFile.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    std::unique_ptr<char, GFree> value(g_key_file_get_string(kept.get(), kPreviousGroup, mimeType, nullptr));
    if (value) previous = value.get();
  }
  GError* error = nullptr;
  AppInfo back = previous.empty() || previous == desktopId ? AppInfo() : AppOf(previous);
  const bool ok = back ? g_app_info_set_as_default_for_type(back.get(), mimeType, &error) != FALSE
                       : (g_app_info_reset_type_associations(mimeType), true);
  if (!ok) {
    Reason(why, error);
    return false;
  }
  g_key_file_remove_key(kept.get(), kPreviousGroup, mimeType, nullptr);
  g_key_file_save_to_file(kept.get(), keptFile.c_str(), nullptr);
  return true;
}

}  // namespace k32assoc
