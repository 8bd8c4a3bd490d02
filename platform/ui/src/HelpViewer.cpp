#include "platform/ui/HelpViewer.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/HelpFile.h"
#include "platform/ui/BookLayout.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {

namespace {

namespace fs = std::filesystem;

// A page of ours is a few kilobytes; the popup needs only its beginning.
constexpr std::streamsize kPopupReadLimit = 64 * 1024;

struct Viewers {
  std::map<std::string, std::unique_ptr<wxHtmlHelpController>> books;
  wxHtmlHelpController* last = nullptr;
  std::string popup;
};

Viewers& State() {
  static Viewers viewers;
  return viewers;
}

std::string DecodeEntities(std::string_view text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [name, c] : kEntities) {
        if (text.substr(i, name.size()) == name) {
          out += c;
          i += name.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

// The plain text of the page's first paragraph, tags dropped and blanks
// folded.
std::string FirstParagraph(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  std::string html(static_cast<size_t>(kPopupReadLimit), '\0');
  in.read(html.data(), kPopupReadLimit);
  html.resize(static_cast<size_t>(in.gcount()));
  const size_t start = html.find("<p>");
  if (start == std::string::npos) return {};
  const size_t end = html.find("</p>", start);
  const std::string_view body =
      std::string_view(html).substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
  std::string text;
  bool inTag = false;
  for (char c : body) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      if (!blank) text += c;
      else if (!text.empty() && text.back() != ' ') text += ' ';
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return DecodeEntities(text);
}

// The window that asks for help: a modal dialog running (the last one
// shown), else the window with the focus, else the program's main window.
wxWindow* AskingWindow(const wxWindow* help) {
  wxWindow* asking = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (window != help && window->IsShown())
      if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) asking = dialog;
  if (asking == nullptr)
    if (wxWindow* focus = wxWindow::FindFocus()) asking = wxGetTopLevelParent(focus);
  if (asking == nullptr || asking == help) asking = wxTheApp->GetTopWindow();
  return asking == help ? nullptr : asking;
}

// The help window stands over the window that asked: a window manager
// keeps a window above the one it is transient for, where a raise alone
// may leave a new window behind the focused one.
void StandOver(wxFrame* help) {
  wxWindow* asking = AskingWindow(help);
  GtkWidget* widget = help->GetHandle();
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  GtkWidget* parent = asking != nullptr && asking->IsShown() ? asking->GetHandle() : nullptr;
  gtk_window_set_transient_for(GTK_WINDOW(widget), parent != nullptr && GTK_IS_WINDOW(parent) ? GTK_WINDOW(parent) : nullptr);
  // A window group of its own: the input a modal dialog holds for itself
  // (the toolkit's grab of its group) does not shut the help window out, so
  // the help needs no grab of its own that would shut the dialog out.
  GtkWindow* window = GTK_WINDOW(widget);
  if (!gtk_window_has_group(window) ||
      (parent != nullptr && GTK_IS_WINDOW(parent) && gtk_window_get_group(window) == gtk_window_get_group(GTK_WINDOW(parent)))) {
    GtkWindowGroup* own = gtk_window_group_new();
    gtk_window_group_add_window(own, window);
    g_object_unref(own);
  }
}

// Lays out the window's children at the sizes they have now, the pages of
// its books too. The toolkit gives a book's pages their room only as it
// shows the window, and a page's controls keep the small size they were
// made with until the page hears of it: a list whose scroll bar then had
// less room than the bar itself needs made the toolkit complain. Given the
// room beforehand, they are shown at their size from the first.
void LayOutPages(wxWindow* window) {
  window->Layout();
  if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
    const wxRect room = book->GetPageCount() > 0 ? wxRect(book->GetClientSize()) : wxRect();
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      wxWindow* page = book->GetPage(i);
      // The tabs take a line of text and their padding above the pages.
      const int tabs = book->GetCharHeight() + 16;
      if (page->GetSize().y < room.height - tabs) page->SetSize(0, tabs, room.width, room.height - tabs);
    }
  }
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel()) LayOutPages(child);
}

// The first notebook at or under `window`.
wxNotebook* FindNotebook(wxWindow* window) {
  if (auto* book = dynamic_cast<wxNotebook*>(window)) return book;
  for (wxWindow* child : window->GetChildren())
    if (wxNotebook* book = FindNotebook(child)) return book;
  return nullptr;
}

// Widens the contents pane so its tabs (Contents, Index, Search) stand side
// by side: the toolkit gives the pane 240 pixels whatever the text size, and
// with larger text the last tab went behind the notebook's scroll arrows.
// True when the pane was widened. Call once the window is laid out.
bool FitNavigationTabs(wxHtmlHelpWindow* help) {
  wxSplitterWindow* splitter = help != nullptr ? help->GetSplitterWindow() : nullptr;
  wxWindow* pane = splitter != nullptr && splitter->IsSplit() ? splitter->GetWindow1() : nullptr;
  wxNotebook* book = pane != nullptr ? FindNotebook(pane) : nullptr;
  const int needed = FitAllTabs(book);
  if (needed <= 0) return false;
  // The pane's own margins around the notebook come on top.
  const int margins = std::max(0, pane->GetSize().x - book->GetSize().x);
  const int wanted = needed + margins;
  // Never so wide that the page beside it has less than half the window.
  if (wanted <= splitter->GetSashPosition() || wanted >= splitter->GetClientSize().x / 2) return false;
  splitter->SetSashPosition(wanted);
  return true;
}

// The help window: before it is first shown it is made to stand over the
// asking window and given its size, so that the window manager maps it in
// front and the toolkit lays it out once, at that size.
class HelpFrame : public wxHtmlHelpFrame {
 public:
  explicit HelpFrame(wxHtmlHelpData* data) : wxHtmlHelpFrame(data) {}

  bool Show(bool show = true) override {
    if (show && !IsShown()) {
      StandOver(this);
      if (!m_sized) {
        // The toolkit opens its help window at 700 x 480 whatever the
        // screen: most of the screen's work area, centred, so a page reads
        // without scrolling sideways beside its contents.
        const wxRect area = wxDisplay(this).GetClientArea();
        SetSize(wxSize(std::min(1000, area.width * 3 / 4), std::min(760, area.height * 4 / 5)));
        CentreOnScreen();
        LayOutPages(this);
        if (FitNavigationTabs(GetHelpWindow())) LayOutPages(this);
        m_sized = true;
      }
    }
    if (!show && IsShown()) HidePopupsOver(this);  // a tooltip under the pointer
    return wxHtmlHelpFrame::Show(show);
  }

  // Over a modal dialog the toolkit's help window takes all input for itself
  // until it closes (a grab, in an event loop of its own inside the call
  // that asked for help), and the dialog ignored every click and key while
  // its help was open. The help window's own window group (StandOver) lets
  // both take input, so no grab is needed.
  void AddGrab() override {}
  void RemoveGrab() override {}

 private:
  bool m_sized = false;
};

class BookController : public wxHtmlHelpController {
 public:
  using wxHtmlHelpController::wxHtmlHelpController;

 protected:
  // As the toolkit's own, with a window of ours.
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    auto* frame = new HelpFrame(data);
    frame->SetController(this);
    frame->Create(GetParentWindow(), wxID_ANY, wxEmptyString, m_FrameStyle, m_Config, m_ConfigRoot);
    frame->SetTitleFormat(m_titleFormat);
    m_helpFrame = frame;
    return frame;
  }
};

wxHtmlHelpController* Controller(const fs::path& book) {
  auto& slot = State().books[book.string()];
  if (!slot) {
    auto controller = std::make_unique<BookController>(wxHF_DEFAULT_STYLE | wxHF_FRAME);
    if (!controller->AddBook(wxFileName(wxString::FromUTF8((book / "book.hhp").string())), false)) {
      State().books.erase(book.string());
      return nullptr;
    }
    slot = std::move(controller);
  }
  return slot.get();
}

bool ShowPage(const HelpPage& page, bool popup) {
  if (wxTheApp == nullptr) return false;
  if (popup) {
    const std::string text = FirstParagraph(page.book / page.page);
    if (text.empty()) return false;
    State().popup = text;
    wxHtmlHelpController* controller = Controller(page.book);
    return controller != nullptr && controller->DisplayTextPopup(wxString::FromUTF8(text), wxGetMousePosition());
  }
  wxHtmlHelpController* controller = Controller(page.book);
  if (controller == nullptr) return false;
  State().last = controller;
  const std::string place = page.anchor.empty() ? page.page : page.page + "#" + page.anchor;
  if (!controller->Display(wxString::FromUTF8(place))) return false;
  if (wxFrame* frame = controller->GetFrame()) {
    // A window already open moves over the window that asks now.
    StandOver(frame);
    frame->Raise();
  }
  return true;
}

// Installed when the library loads, before any window can ask for help.
[[maybe_unused]] const bool kInstalled = (platform::SetHelpViewer(ShowPage), true);

}  // namespace

std::string HelpViewerPageTitle() {
  wxHtmlHelpController* controller = State().last;
  if (controller == nullptr || controller->GetFrame() == nullptr || controller->GetHelpWindow() == nullptr)
    return {};
  return controller->GetHelpWindow()->GetHtmlWindow()->GetOpenedPageTitle().utf8_string();
}

std::string HelpViewerPageAnchor() {
  wxHtmlHelpController* controller = State().last;
  if (controller == nullptr || controller->GetFrame() == nullptr || controller->GetHelpWindow() == nullptr)
    return {};
  return controller->GetHelpWindow()->GetHtmlWindow()->GetOpenedAnchor().utf8_string();
}

int HelpViewerScrolledDown() {
  wxHtmlHelpController* controller = State().last;
  if (controller == nullptr || controller->GetFrame() == nullptr || controller->GetHelpWindow() == nullptr) return 0;
  wxHtmlWindow* html = controller->GetHelpWindow()->GetHtmlWindow();
  int unitX = 0, unitY = 0;
  html->GetScrollPixelsPerUnit(&unitX, &unitY);
  return html->GetViewStart().y * unitY;
}

bool HelpViewerStandsOver(const wxWindow* window) {
  wxHtmlHelpController* controller = State().last;
  if (controller == nullptr || controller->GetFrame() == nullptr || window == nullptr) return false;
  GtkWidget* widget = controller->GetFrame()->GetHandle();
  return widget != nullptr && GTK_IS_WINDOW(widget) &&
         GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(widget))) == window->GetHandle();
}

std::string HelpViewerLastPopup() { return State().popup; }

void CloseHelpViewers() {
  for (auto& [book, controller] : State().books)
    if (wxFrame* frame = controller->GetFrame()) frame->Close(true);
  State().popup.clear();
}

}  // namespace platform::ui
