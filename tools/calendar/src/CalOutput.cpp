#include "CalOutput.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <wx/clipbrd.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>

#include "platform/KnownFolders.h"

namespace {

// The clipboard hands bitmaps over as PNG; the wallpaper is kept as BMP.
void EnsureImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
}

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SchemaUnref {
  void operator()(GSettingsSchema* p) const { g_settings_schema_unref(p); }
};

bool SetGnomeBackground(const std::string& file) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE) : nullptr);
  if (!schema || !g_settings_schema_has_key(schema.get(), "picture-uri")) return false;
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return false;
  std::unique_ptr<GSettings, GObjectUnref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  bool ok = g_settings_set_string(settings.get(), "picture-uri", uri.get()) != FALSE;
  if (ok && g_settings_schema_has_key(schema.get(), "picture-uri-dark"))
    ok = g_settings_set_string(settings.get(), "picture-uri-dark", uri.get()) != FALSE;
  if (ok && g_settings_schema_has_key(schema.get(), "picture-options"))
    g_settings_set_string(settings.get(), "picture-options", "centered");
  g_settings_sync();
  return ok;
}

// Runs xfconf-query with the arguments; its output in *out.
bool RunXfconf(const std::vector<std::string>& args, std::string* out) {
  std::vector<char*> argv;
  std::vector<std::string> all{"xfconf-query"};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar* text = nullptr;
  gint status = 0;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                    nullptr, nullptr, &text, nullptr, &status, nullptr);
  if (out && text) *out = text;
  g_free(text);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

// Xfce keeps one picture per monitor and workspace: every "last-image" property.
int SetXfceBackground(const std::string& file) {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktop || std::string(desktop).find("XFCE") == std::string::npos) return -1;
  std::string list;
  if (!RunXfconf({"-c", "xfce4-desktop", "-l"}, &list)) return -1;
  std::istringstream lines(list);
  std::string property;
  int set = 0;
  bool failed = false;
  while (std::getline(lines, property)) {
    if (property.size() < 11 || property.compare(property.size() - 11, 11, "/last-image") != 0) continue;
    if (RunXfconf({"-c", "xfce4-desktop", "-p", property, "-s", file}, nullptr)) ++set;
    else failed = true;
  }
  return set > 0 && !failed ? 1 : 0;
}

}  // namespace

bool CopyCalendarImageToClipboard(const wxImage& image) {
  EnsureImageHandlers();
  if (!image.IsOk() || !wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  const bool ok = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
  wxTheClipboard->Flush();
  wxTheClipboard->Close();
  return ok;
}

DesktopResult SetDesktopPicture(const wxImage& image, const std::string& fileName, std::string* where) {
  EnsureImageHandlers();
  std::error_code ec;
  if (!platform::MakeProgramSettingsFolder(ec)) return DesktopResult::Failed;
  const std::filesystem::path file = platform::ProgramSettingsFolder() / fileName;
  const std::filesystem::path temp = file.string() + ".new";
  if (!image.SaveFile(temp.string(), wxBITMAP_TYPE_BMP)) return DesktopResult::Failed;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return DesktopResult::Failed;
  }
  if (where) *where = file.string();
  const int xfce = SetXfceBackground(file.string());
  if (xfce >= 0) return xfce ? DesktopResult::Set : DesktopResult::Failed;
  if (SetGnomeBackground(file.string())) return DesktopResult::Set;
  return DesktopResult::NoDesktop;
}
