#include "platform/DesktopBackground.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace platform {

namespace {

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SchemaUnref {
  void operator()(GSettingsSchema* p) const { g_settings_schema_unref(p); }
};
struct GFree {
  void operator()(void* p) const { g_free(p); }
};

// Runs xfconf-query with the arguments (an argument vector, no shell); its
// output in *out.
bool RunXfconf(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> all{"xfconf-query"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar* text = nullptr;
  gint status = 0;
  const gboolean ran =
      g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                   nullptr, nullptr, &text, nullptr, &status, nullptr);
  if (out && text) *out = text;
  g_free(text);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

DesktopBackgroundResult SetGnomeBackground(const std::string& file, const char* schemaId, std::string* uriOut,
                                           std::string* reason, GSettingsBackend* backend) {
  const auto refused = [reason](const char* why) {
    if (reason) *reason = why;
    return DesktopBackgroundResult::WriteFailed;
  };
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      source && schemaId ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr);
  if (!schema || !g_settings_schema_has_key(schema.get(), "picture-uri"))
    return DesktopBackgroundResult::NoDesktopSetting;
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return refused("The picture's path cannot be written as an address.");
  std::unique_ptr<GSettings, GObjectUnref> settings(g_settings_new_full(schema.get(), backend, nullptr));
  if (!g_settings_is_writable(settings.get(), "picture-uri"))
    return refused("The desktop's background setting is locked.");
  bool ok = g_settings_set_string(settings.get(), "picture-uri", uri.get()) != FALSE;
  if (ok && g_settings_schema_has_key(schema.get(), "picture-uri-dark"))
    ok = g_settings_set_string(settings.get(), "picture-uri-dark", uri.get()) != FALSE;
  // The store may take the value at once and write it later: wait for the
  // write, then see whether the value stayed.
  GSettingsBackend* store = nullptr;
  g_object_get(settings.get(), "backend", &store, nullptr);
  if (store) {
    if (GSettingsBackendClass* cls = G_SETTINGS_BACKEND_GET_CLASS(store); cls && cls->sync) cls->sync(store);
    g_object_unref(store);
  }
  if (!ok) return refused("The desktop's settings refused the new background.");
  std::unique_ptr<char, GFree> now(g_settings_get_string(settings.get(), "picture-uri"));
  if (!now || std::strcmp(now.get(), uri.get()) != 0)
    return refused("The desktop's settings service did not keep the new background (it could not be reached).");
  if (uriOut) *uriOut = uri.get();
  return DesktopBackgroundResult::Set;
}

DesktopBackgroundResult SetXfceBackground(const std::string& file) {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktop || std::string(desktop).find("XFCE") == std::string::npos)
    return DesktopBackgroundResult::NoDesktopSetting;
  std::string list;
  if (!RunXfconf({"-c", "xfce4-desktop", "-l"}, &list)) return DesktopBackgroundResult::NoDesktopSetting;
  std::istringstream lines(list);
  std::string property;
  int set = 0;
  bool failed = false;
  const std::string tail = "/last-image";
  while (std::getline(lines, property)) {
    if (property.size() < tail.size() || property.compare(property.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    if (RunXfconf({"-c", "xfce4-desktop", "-p", property, "-s", file}, nullptr))
      ++set;
    else
      failed = true;
  }
  return set > 0 && !failed ? DesktopBackgroundResult::Set : DesktopBackgroundResult::WriteFailed;
}

}  // namespace platform
