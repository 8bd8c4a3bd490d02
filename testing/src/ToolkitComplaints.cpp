#include "testing/ToolkitComplaints.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "testing/PrintServers.h"

namespace vmbtest {

namespace {

// The domains of the toolkit's own libraries; other libraries' logs (a
// desktop service missing on the test display) pass through untouched. The
// toolkit's modules (its print backends among them) log without a domain.
constexpr std::string_view kToolkitDomains[] = {"Gtk",      "Gdk",   "GLib",      "GLib-GObject",
                                                "GLib-GIO", "Pango", "GdkPixbuf", ""};

bool Always() { return true; }

// Whether a test of this program started a print server of its own: the
// toolkit's print server backend then works for it, and its replies may
// come after the server stopped.
std::atomic<bool> printServerRan = false;
bool PrintServerRan() {
  return printServerRan.load();
}

struct Allowed {
  std::string_view domain;
  std::string_view text;  // the whole message, or after a leading '*' its end, or before a last '*' its start
  bool (*when)();         // only while this holds
  std::string_view why;
};

// Complaints the toolkit makes whatever the program does, each with why it
// is allowed. Keep it short: a complaint is mended where it starts.
constexpr std::array<Allowed, 4> kAllowed{{
    // wxWidgets' help window opened over a modal window holds the input
    // while it is open: wxHtmlHelpController::Display() ends with
    // wxHtmlHelpFrame::AddGrabIfNeeded(), whose wxTopLevelWindowGTK::AddGrab()
    // takes the input (gtk_grab_add), runs an event loop of its own until
    // the window closes, then gives the input back with
    // gtk_grab_remove(m_widget). Closing the window ends that loop from
    // wxHtmlHelpFrame::OnCloseWindow() and goes on to destroy the window, so
    // when the loop returns m_widget is already null. All of it runs inside
    // wxWidgets (AddGrab and its loop are not virtual); a Display() of ours
    // without the hold would leave the help window dead under the modal
    // window's own. The toolkit drops the hold with the window anyway, and
    // the program itself never holds the input.
    {"Gtk", "gtk_grab_remove: assertion 'widget != NULL' failed", Always,
     "wxWidgets' help window closed over a modal window"},
    // wxWidgets keeps its own record of the window with the focus and notes
    // a focus-out that reaches another window than the one it recorded (the
    // window's address and name lead the text). Seen as the media layout's
    // menu and month navigator, windows that stay on top without a frame,
    // take and give back the focus, and after the last case of the picture
    // view's program; what has the focus is right throughout, only the
    // record lags. Not traced further yet.
    {"wx", "* lost focus even though it didn't have it", Always,
     "wxWidgets' focus record lagging behind popups that take the focus"},
    // The toolkit's print server backend, made for a case with a print
    // server of its own, looks for network printers (Avahi) and for the
    // colour profiles of the server's printers (colord) on the system bus,
    // which the tests' world does not have. The case's own server is reached
    // by its socket and its queues print; the dialogs of the other cases
    // list printing to a file only (FollowPrintServers).
    {"", "Couldn't connect to D-Bus system bus, *", PrintServerRan,
     "no system bus for the print backend's network printers"},
    {"", "failed to contact colord: *", PrintServerRan, "no system bus for the print backend's colour profiles"},
}};

std::atomic<int> outsideTests = 0;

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

// The shown windows under `window` that have less room than the toolkit
// needs to draw them, the usual cause of its size complaints: each with its
// class, number, name, size and the toolkit's least size.
void ListUndersized(wxWindow* window, std::string& out) {
  // The toolkit lays out every page of a notebook, also those not in front
  // (which wxWidgets counts as shown): what counts is its own visibility.
  GtkWidget* widget = window->GetHandle();
  if (!window->IsShown() || (widget != nullptr && !gtk_widget_get_visible(widget))) return;
  if (widget != nullptr && !window->IsTopLevel()) {
    // A wrapping label needs less height the wider it is: its least height
    // is the one at the width it has.
    const wxSize size = window->GetSize();
    int leastWidth = 0, leastHeight = 0;
    gtk_widget_get_preferred_width(widget, &leastWidth, nullptr);
    gtk_widget_get_preferred_height_for_width(widget, std::max(size.x, leastWidth), &leastHeight, nullptr);
    if (size.x < leastWidth || size.y < leastHeight) {
      out += "\n  " + wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " #" +
             std::to_string(window->GetId()) + " \"" + window->GetName().utf8_string() + "\" (" +
             window->GetLabel().utf8_string() + ") is " + std::to_string(size.x) + "x" + std::to_string(size.y) +
             ", needs " + std::to_string(leastWidth) + "x" + std::to_string(leastHeight);
    }
  }
  for (wxWindow* child : window->GetChildren()) ListUndersized(child, out);
}

std::string UndersizedWindows() {
  if (!wxIsMainThread()) return {};
  std::string out;
  for (wxWindow* window : wxTopLevelWindows) ListUndersized(window, out);
  return out.empty() ? out : "\nwindows smaller than the toolkit needs:" + out;
}

// `severe`: a warning or critical. wxWidgets' debug notes fail the test
// whose windows cause them; between tests (windows of an ended test being
// taken down, the program's exit) they are only printed: no test's window
// is left to mend there, and they are not warnings.
void Complain(const std::string& line, bool severe = true) {
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
    ADD_FAILURE() << "the toolkit complained: " << line << UndersizedWindows();
  else {
    if (severe) ++outsideTests;
    std::fprintf(stderr, "toolkit complaint outside a test: %s\n", line.c_str());
  }
}

// wxWidgets' own warnings and debug messages (a call its windows cannot
// answer yet): those of its sources, which it names "./src/...", where the
// program's own messages name the program's files.
class WxComplaints : public wxLogChain {
 public:
  // Everything goes on to the error stream, never to the toolkit's log box
  // (which would wait at the next idle time for a click nobody makes).
  WxComplaints() : wxLogChain(new wxLogStderr) { PassMessages(false); }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
    const bool own = info.filename != nullptr && std::string_view(info.filename).starts_with("./src/");
    if (own && (level <= wxLOG_Warning || level == wxLOG_Debug)) {
      // An allowed one is known with its cause: left out of the log.
      if (IsAllowedToolkitComplaint("wx", message.utf8_string())) return;
      Complain(std::string(level == wxLOG_Debug ? "wx-Debug: " : "wx-WARNING: ") + message.utf8_string(),
               level != wxLOG_Debug);
    }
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
    if (IsToolkitDomain(domain)) {
      // An allowed complaint is known with its cause (the list above): left
      // out of the log, so that a passing run's log shows none.
      if (IsAllowedToolkitComplaint(domain, message)) return G_LOG_WRITER_HANDLED;
      Complain((domain.empty() ? std::string("(no domain) ") : std::string(domain) + "-") + LevelName(level) + ": " +
               std::string(message));
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

bool IsAllowedToolkitComplaint(std::string_view domain, std::string_view message) {
  for (const Allowed& allowed : kAllowed) {
    const std::string_view text = allowed.text;
    const bool matches = text.starts_with('*') ? message.ends_with(text.substr(1))
                         : text.ends_with('*') ? message.starts_with(text.substr(0, text.size() - 1))
                                               : message == text;
    if (allowed.domain == domain && matches && wxIsMainThread() && allowed.when()) return true;
  }
  return false;
}

int ToolkitComplaintsOutsideTests() { return outsideTests.load(); }

void RecordToolkitComplaints() { g_log_set_writer_func(Writer, nullptr, nullptr); }

void FollowPrintServers() {
  // The setting is read each time a print dialog is made.
  static constexpr PrintServerObserver follow = [](bool running) {
    if (running) printServerRan = true;
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", running ? "file,cups" : "file", nullptr);
  };
  // Set as each case starts, inside its private world: the toolkit's
  // settings read the user's folders when they are made, and GLib keeps the
  // folders it read first for the whole program (a file trashed before
  // went to the real user's trash).
  class FileOnlyAtStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { follow(false); }
  };
  ::testing::UnitTest::GetInstance()->listeners().Append(new FileOnlyAtStart);
  ObservePrintServer(follow);
}

void RecordWxComplaints() {
  // The chain makes itself the log target and hands every message on.
  [[maybe_unused]] static auto* chain = new WxComplaints;
}

}  // namespace vmbtest
