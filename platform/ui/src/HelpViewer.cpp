#include "platform/ui/HelpViewer.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/HelpFile.h"

namespace platform::ui {

namespace {

namespace fs = std::filesystem;

// A page of ours is a few kilobytes; the popup needs only its beginning.
constexpr std::streamsize kPopupReadLimit = 64 * 1024;

struct Viewers {
  std::map<std::string, std::unique_ptr<wxHtmlHelpController>> books;
  wxHtmlHelpController* last = nullptr;
  std::set<wxHtmlHelpController*> sized;  // windows given their first size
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

wxHtmlHelpController* Controller(const fs::path& book) {
  auto& slot = State().books[book.string()];
  if (!slot) {
    auto controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE | wxHF_FRAME);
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
  if (!controller->Display(wxString::FromUTF8(page.page))) return false;
  if (wxFrame* frame = controller->GetFrame()) {
    // The toolkit opens its help window at 700 x 480 whatever the screen:
    // the first time, most of the screen's work area, centred, so a page
    // reads without scrolling sideways beside its contents.
    if (State().sized.insert(controller).second) {
      const wxRect area = wxDisplay(frame).GetClientArea();
      frame->SetSize(wxSize(std::min(1000, area.width * 3 / 4), std::min(760, area.height * 4 / 5)));
      frame->CentreOnScreen();
    }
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

std::string HelpViewerLastPopup() { return State().popup; }

void CloseHelpViewers() {
  for (auto& [book, controller] : State().books)
    if (wxFrame* frame = controller->GetFrame()) frame->Close(true);
  State().popup.clear();
}

}  // namespace platform::ui
