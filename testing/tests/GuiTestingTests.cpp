#include <glib.h>
#include <gtk/gtkunixprint.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/thread.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

TEST(GuiTestMain, RunsOnTheUserInterfaceThreadWithADisplay) {
  ASSERT_NE(wxTheApp, nullptr);
  EXPECT_TRUE(wxIsMainThread());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "probe");
  frame->Show();
  EXPECT_TRUE(frame->IsShown());
  frame->Destroy();
}

// A warning or critical of the toolkit fails the test it comes in; the
// other libraries' logs, the toolkit's messages below warning and the few
// complaints allowed with their cause do not.
TEST(GuiTestMain, AToolkitComplaintFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(g_log("Gtk", G_LOG_LEVEL_CRITICAL, "gtk_widget_probe: assertion 'probe' failed"),
                          "Gtk-CRITICAL: gtk_widget_probe");
  EXPECT_NONFATAL_FAILURE(g_log("GLib-GObject", G_LOG_LEVEL_WARNING, "invalid cast probe"),
                          "GLib-GObject-WARNING: invalid cast probe");
  // Only by its whole text: the same start with another ending is a failure.
  EXPECT_NONFATAL_FAILURE(g_log("Gtk", G_LOG_LEVEL_CRITICAL, "%s", "gtk_grab_remove: assertion 'widget' failed"),
                          "Gtk-CRITICAL: gtk_grab_remove");
  g_log("Gtk", G_LOG_LEVEL_CRITICAL, "%s", "gtk_grab_remove: assertion 'widget != NULL' failed");
  g_log("Gtk", G_LOG_LEVEL_INFO, "an information only");
  g_log("SomeService", G_LOG_LEVEL_WARNING, "not the toolkit's");
  // The toolkit's modules log without a domain; what the print backend says
  // beside a case's own print server is no excuse elsewhere.
  EXPECT_NONFATAL_FAILURE(g_log(nullptr, G_LOG_LEVEL_WARNING, "a module's probe"),
                          "(no domain) WARNING: a module's probe");
  EXPECT_NONFATAL_FAILURE(g_log(nullptr, G_LOG_LEVEL_WARNING, "%s", "Couldn't connect to D-Bus system bus, probe"),
                          "Couldn't connect to D-Bus system bus, probe");
}

// GLib keeps the user's folders it reads first for the whole program: the
// kit's start reads none of them before the first case's world is set, or
// a trashed file would go to the real user's trash.
TEST(GuiTestMain, TheToolkitsFoldersAreThoseOfTheCasesWorld) {
  for (const auto& [variable, folder] : {std::pair{"HOME", g_get_home_dir()}, std::pair{"XDG_DATA_HOME", g_get_user_data_dir()},
                                         std::pair{"XDG_CONFIG_HOME", g_get_user_config_dir()}}) {
    const char* value = std::getenv(variable);
    ASSERT_NE(value, nullptr) << variable;
    EXPECT_EQ(std::string_view(folder), std::string_view(value)) << variable;
  }
}

// A case without a print server of its own prints to a file: the print
// dialogs list that printer alone, and the toolkit's print server backend,
// which looks for network printers on a system bus the tests do not have,
// is not made.
TEST(GuiTestMain, PrintDialogsListPrintingToAFileOnly) {
  std::vector<std::string> printers;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) {
        auto* names = static_cast<std::vector<std::string>*>(data);
        names->push_back(gtk_printer_is_virtual(printer) ? std::string("a file") : gtk_printer_get_name(printer));
        return FALSE;
      },
      &printers, nullptr, TRUE);
  EXPECT_EQ(printers, std::vector<std::string>{"a file"});
}

namespace {

// A list of many rows given less height than its scroll bar needs.
void ShowASqueezedList() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "squeezed", wxDefaultPosition, wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  auto* list = new wxListBox(panel, 701, wxPoint(10, 10), wxSize(120, 24));
  for (int i = 0; i < 20; ++i) list->Append(wxString::Format("row %d", i));
  frame->Show();
  frame->Destroy();
}

void AskAHiddenFrameWhereAPointIs() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "hidden");
  frame->ScreenToClient(wxPoint(10, 10));
  frame->Destroy();
}

}  // namespace

// The failure names the window that has less room than the toolkit needs.
TEST(GuiTestMain, AComplaintNamesTheWindowBelowItsNeed) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter record(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    ShowASqueezedList();
  }
  bool named = false;
  for (int i = 0; i < failures.size(); ++i)
    named = named || std::string_view(failures.GetTestPartResult(i).message()).find("wxListBox #701") != std::string_view::npos;
  EXPECT_TRUE(named) << failures.size() << " failures, none naming the list";
}

// So does a debug message of wxWidgets' own code (a call its window cannot
// answer); the program's own log messages do not.
TEST(GuiTestMain, AToolkitDebugMessageFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(AskAHiddenFrameWhereAPointIs(), "ScreenToClient cannot work");
  wxLogDebug("a message of the program's own");
}
