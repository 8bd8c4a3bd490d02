#include "testing/ToolkitComplaints.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/log.h>

#include <array>
#include <cstdio>
#include <string>

namespace vmbtest {

namespace {

// The domains of the toolkit's own libraries; other libraries' logs (a
// desktop service missing on the test display) pass through untouched.
constexpr std::string_view kToolkitDomains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango", "GdkPixbuf"};

struct Allowed {
  std::string_view domain;
  std::string_view text;  // a part of the message
  std::string_view why;
};

// Complaints the toolkit makes whatever the program does, each with why it
// is allowed.
constexpr std::array<Allowed, 2> kAllowed{{
    // The toolkit's HTML help window, the first time it lays out its
    // scrolled panes (two a window), before its sizers have given them
    // their size; not yet traced to anything the program passes it.
    {"Gtk", "gtk_box_gadget_distribute: assertion 'size >= 0' failed in GtkScrollbar", "the help window's first layout"},
    // wxWidgets' help window opened over a modal window holds the input
    // until it closes; on its close wxWidgets takes the hold back twice, the
    // second time from the window already gone.
    {"Gtk", "gtk_grab_remove: assertion 'widget != NULL' failed", "the help window closed over a modal window"},
}};

bool IsToolkitDomain(std::string_view domain) {
  for (std::string_view known : kToolkitDomains)
    if (domain == known) return true;
  return false;
}

const char* LevelName(GLogLevelFlags level) {
  if (level & G_LOG_LEVEL_ERROR) return "ERROR";
  if (level & G_LOG_LEVEL_CRITICAL) return "CRITICAL";
  return "WARNING";
}

void Complain(const std::string& line) {
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
    ADD_FAILURE() << "the toolkit complained: " << line;
  else
    std::fprintf(stderr, "toolkit complaint outside a test: %s\n", line.c_str());
}

// wxWidgets' own warnings and debug messages (a call its windows cannot
// answer yet): those of its sources, which it names "./src/...", where the
// program's own messages name the program's files.
class WxComplaints : public wxLogChain {
 public:
  WxComplaints() : wxLogChain(nullptr) {}

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
    const bool own = info.filename != nullptr && std::string_view(info.filename).starts_with("./src/");
    if (own && (level <= wxLOG_Warning || level == wxLOG_Debug) && !IsAllowedToolkitComplaint("wx", message.utf8_string()))
      Complain(std::string(level == wxLOG_Debug ? "wx-Debug: " : "wx-WARNING: ") + message.utf8_string());
    wxLogChain::DoLogRecord(level, message, info);
  }
};

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    std::string_view domain, message;
    for (gsize i = 0; i < count; ++i) {
      const std::string_view key = fields[i].key;
      if (fields[i].length >= 0) continue;  // binary fields are not texts
      if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
      if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
    }
    if (IsToolkitDomain(domain) && !IsAllowedToolkitComplaint(domain, message))
      Complain(std::string(domain) + "-" + LevelName(level) + ": " + std::string(message));
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

bool IsAllowedToolkitComplaint(std::string_view domain, std::string_view message) {
  for (const Allowed& allowed : kAllowed)
    if (allowed.domain == domain && message.find(allowed.text) != std::string_view::npos)
      return true;
  return false;
}

void RecordToolkitComplaints() { g_log_set_writer_func(Writer, nullptr, nullptr); }

void RecordWxComplaints() {
  // The chain makes itself the log target and hands every message on.
  [[maybe_unused]] static auto* chain = new WxComplaints;
}

}  // namespace vmbtest
