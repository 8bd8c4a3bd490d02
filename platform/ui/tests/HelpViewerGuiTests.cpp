// The help window a person opens: its contents pane shows every tab
// (Contents, Index, Search) side by side, also when the desktop draws text
// larger (run again at 120 dpi), never one behind the tabs' scroll arrows.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/html/helpfrm.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <string>

#include "platform/HelpFile.h"
#include "platform/ui/HelpViewer.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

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

}  // namespace

TEST_F(HelpViewerGui, TheContentsPaneShowsEveryTab) {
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
