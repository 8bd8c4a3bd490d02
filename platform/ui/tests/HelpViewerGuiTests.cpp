// The help window a person opens: its contents pane shows every tab
// (Contents, Index, Search) side by side, also when the desktop draws text
// larger (run again at 120 dpi), never one behind the tabs' scroll arrows;
// opened from a modal dialog, the help and the dialog both take clicks.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/html/helpfrm.h>
#include <wx/notebook.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

#include "platform/HelpFile.h"
#include "platform/ui/HelpViewer.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class HelpViewerGui : public vmbuitest::UiTest {
 protected:
  void TearDown() override {
    platform::ui::CloseHelpViewers();
    vmbuitest::UiTest::TearDown();
  }
};

wxHtmlHelpFrame* ShownHelpFrame() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* frame = dynamic_cast<wxHtmlHelpFrame*>(window); frame && frame->IsShown()) return frame;
  return nullptr;
}

wxNotebook* NotebookIn(wxWindow* window) {
  if (auto* book = dynamic_cast<wxNotebook*>(window)) return book;
  for (wxWindow* child : window->GetChildren())
    if (wxNotebook* book = NotebookIn(child)) return book;
  return nullptr;
}

// A folder with one help book, "Tabs.hlp", of one page.
fs::path WriteBook() {
  const fs::path folder = vmbtest::MakeScratchDir("help");
  const fs::path book = folder / "help" / "tabs";
  fs::create_directories(book);
  vmbtest::WriteFile(book / "book.hhp",
                     "[OPTIONS]\nContents file=contents.hhc\nIndex file=index.hhk\nTitle=Tabs Help\n"
                     "Default topic=index.html\nCharset=UTF-8\n");
  const std::string item =
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
      "<param name=\"Local\" value=\"index.html\"></OBJECT>\n";
  vmbtest::WriteFile(book / "contents.hhc", "<HTML><BODY><UL>\n" + item + "</UL></BODY></HTML>\n");
  vmbtest::WriteFile(book / "index.hhk", "<HTML><BODY><UL>\n" + item + "</UL></BODY></HTML>\n");
  vmbtest::WriteFile(book / "index.html", "<html><head><title>Start</title></head><body><p>Start.</p></body></html>\n");
  return folder;
}

// Where on the screen the middle of a notebook's tab is.
wxPoint TabOnScreen(wxNotebook* tabs, int page) {
  GtkWidget* label = gtk_notebook_get_tab_label(GTK_NOTEBOOK(tabs->GetHandle()),
                                                gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs->GetHandle()), page));
  GtkWidget* top = gtk_widget_get_toplevel(label);
  int x = 0, y = 0, left = 0, topY = 0;
  gtk_widget_translate_coordinates(label, top, gtk_widget_get_allocated_width(label) / 2,
                                   gtk_widget_get_allocated_height(label) / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &left, &topY);
  return wxPoint(left + x, topY + y);
}

}  // namespace

TEST_F(HelpViewerGui, TheContentsPaneShowsEveryTab) {
  const fs::path folder = WriteBook();
  ASSERT_TRUE(platform::ShowHelpFile(folder, "Tabs.hlp", 0));
  wxNotebook* tabs = nullptr;
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        wxHtmlHelpFrame* frame = ShownHelpFrame();
        tabs = frame != nullptr ? NotebookIn(frame) : nullptr;
        return tabs != nullptr && tabs->GetPageCount() == 3 && gtk_widget_get_mapped(tabs->GetHandle());
      },
      "the help window with its three tabs"));
  vmbuitest::SyncWithDisplayServer();
  vmbuitest::PumpPending();
  vmbuitest::SaveScreenshot(ShownHelpFrame(), "help-window-tabs");
  GtkNotebook* notebook = GTK_NOTEBOOK(tabs->GetHandle());
  GtkAllocation area{};
  gtk_widget_get_allocation(tabs->GetHandle(), &area);
  for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
    GtkWidget* label = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i));
    ASSERT_NE(label, nullptr);
    const std::string name = tabs->GetPageText(static_cast<size_t>(i)).utf8_string();
    // A tab scrolled away is not drawn; one half under the arrows ends past
    // the notebook's right edge.
    EXPECT_TRUE(gtk_widget_get_child_visible(label) && gtk_widget_get_mapped(label)) << name << " is hidden";
    GtkAllocation place{};
    gtk_widget_get_allocation(label, &place);
    EXPECT_LE(place.x + place.width, area.x + area.width) << name << " runs past the notebook";
  }
}

// F1 in a modal dialog (Batch Rename, a wizard): the help opens beside it and
// the call comes back at once; the dialog's buttons still take clicks while
// the help is open, and so do the help window's own tabs.
TEST_F(HelpViewerGui, OverAModalDialogTheHelpAndTheDialogBothTakeClicks) {
  const fs::path folder = WriteBook();
  // Clear of the help window, which opens in the middle of the screen.
  wxDialog dialog(nullptr, wxID_ANY, "Asks for help", wxPoint(0, 0), wxSize(220, 120));
  auto* button = new wxButton(&dialog, wxID_ANY, "Number", wxPoint(10, 10), wxSize(120, 40));
  bool clicked = false, cameBack = false, dialogClick = false, helpClick = false;
  button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { clicked = true; });
  wxTheApp->CallAfter([&] {
    wxTheApp->CallAfter([&] {
      wxNotebook* tabs = nullptr;
      const bool shown = vmbuitest::PumpUntil(
          [&] {
            wxHtmlHelpFrame* frame = ShownHelpFrame();
            tabs = frame != nullptr ? NotebookIn(frame) : nullptr;
            return tabs != nullptr && tabs->GetPageCount() == 3 && gtk_widget_get_mapped(tabs->GetHandle()) &&
                   gtk_widget_get_mapped(button->GetHandle());
          },
          "the help window beside the dialog");
      EXPECT_TRUE(shown);
      if (shown) {
        vmbuitest::SyncWithDisplayServer();
        wxUIActionSimulator mouse;
        mouse.MouseMove(vmbuitest::ScreenPoint(button, wxPoint(60, 20)));
        mouse.MouseClick();
        dialogClick = vmbuitest::PumpUntil([&] { return clicked; }, "the dialog's button clicked", 5s);
        tabs->SetSelection(0);
        mouse.MouseMove(TabOnScreen(tabs, 1));
        mouse.MouseClick();
        helpClick = vmbuitest::PumpUntil([&] { return tabs->GetSelection() == 1; }, "the help's Index tab", 5s);
      }
      platform::ui::CloseHelpViewers();
      wxTheApp->CallAfter([&] { dialog.EndModal(wxID_OK); });
    });
    EXPECT_TRUE(platform::ShowHelpFile(folder, "Tabs.hlp", 0));
    cameBack = true;
  });
  dialog.ShowModal();
  EXPECT_TRUE(cameBack);
  EXPECT_TRUE(dialogClick);
  EXPECT_TRUE(helpClick);
}
