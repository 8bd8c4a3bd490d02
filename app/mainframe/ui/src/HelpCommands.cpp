/*
 * Handles the help commands: the contents, a help mode in which the next click picks the topic,
 * the scanner's help file and a range of web pages. Web addresses come from the settings, and an
 * empty address disables the command and removes its menu item. The help mode lasts exactly as
 * long as the ClickFilter in m_filter exists. The filter sees events before their windows do, and
 * a click leaves the mode first and then goes through ShowHelpAt, which turns the screen position
 * into a help topic.
 */
#include "mainframeui/HelpCommands.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "mainframeui/CommandHost.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/uiframe/AppHelp.h"
#include "prefs/InstalledPrograms.h"
#include "settings/SettingsStore.h"

namespace helpcmd {

int WebPageLink(UINT command) {
  // Indexed by the distance from kFirstWebPage, so the table needs an entry for each id up to
  // kLastWebPage. The third command, at distance 2, gives link 8; ids outside the range give 0,
  // which WebPageAddress answers with an empty string.
  static constexpr int kLinks[] = {2, 3, 8, 4, 5, 6, 10, 11};
  if (command < kFirstWebPage || command > kLastWebPage) return 0;
  return kLinks[command - kFirstWebPage];
}

std::string WebPageAddress(int link) {
  if (link <= 0) return {};
  CSettingsStore store;
  // The setting's name is built from the number: link 8 is read from "Link8". The store is read
  // anew on each call, so a changed address counts at the next use.
  return store.GetString(kWebPageSection, ("Link" + std::to_string(link)).c_str(), "");
}

}  // namespace helpcmd

namespace {

// The window system commands of a window's own menu; their help is the
// framework's topic 20000, shown as a popup.
constexpr UINT kFirstSystemCommand = 61184;
constexpr UINT kLastSystemCommand = 61208;
constexpr UINT kSystemCommandTopic = 20000;
// Ids from here on are the framework's own: their help is the contents.
constexpr UINT kFirstFrameworkId = 60000;

}  // namespace

// Takes the next click in the frame (and Escape) while the help mode lasts.
class CHelpCommands::ClickFilter : public wxEventFilter {
 public:
  // Filters are registered for the whole application, so the object's lifetime has to match the
  // mode: the destructor takes it out again.
  explicit ClickFilter(CHelpCommands& owner) : m_owner(owner) { wxEvtHandler::AddFilter(this); }
  ~ClickFilter() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Events of other top-level windows, and those that come from no window, go on as usual.
    if (!window || wxGetTopLevelParent(window) != static_cast<wxWindow*>(m_owner.Frame().Window())) return Event_Skip;
    if (type == wxEVT_KEY_DOWN && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
      // The call runs after this filter may be gone, so it captures the owner and not the filter
      // itself.
      m_owner.Frame().Window()->CallAfter([owner = &m_owner] { owner->LeaveHelpMode(); });
      return Event_Processed;
    }
    if (type == wxEVT_SET_CURSOR) {
      static_cast<wxSetCursorEvent&>(event).SetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
      return Event_Processed;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
      // The mouse position is relative to the window clicked, while the bars are looked up by
      // screen position.
      const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
      // Leaving the mode destroys this filter: after the event is done.
      m_owner.Frame().Window()->CallAfter([owner = &m_owner, screen] {
        owner->LeaveHelpMode();
        owner->ShowHelpAt(screen);
      });
      return Event_Processed;
    }
    // Swallowed as well, so that no control acts on the rest of a click while the mode lasts.
    if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_LEFT_DCLICK) return Event_Processed;
    return Event_Skip;
  }

 private:
  CHelpCommands& m_owner;
};

CHelpCommands::CHelpCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(helpcmd::kHelpContents, [] { platform::uiframe::ShowAppHelp(0); });
  OnCommand(helpcmd::kContextHelp, [this] { EnterHelpMode(); });
  OnCommand(helpcmd::kScannerHelp, [] { platform::ShowHelpFile(platform::ProgramFolder(), "scanner.hlp", 0); });
  for (UINT id = helpcmd::kFirstWebPage; id <= helpcmd::kLastWebPage; ++id) {
    OnCommand(id, [this, id] {
      const std::string address = helpcmd::WebPageAddress(helpcmd::WebPageLink(id));
      if (!address.empty()) prefs::OpenUrl(Frame().WindowHandle(), address.c_str());
    });
    OnUpdateCommandUI(id, [id](CCmdUI* ui) {
      ui->Enable(helpcmd::WebPageAddress(helpcmd::WebPageLink(id)).empty() ? FALSE : TRUE);
    });
  }
}

CHelpCommands::~CHelpCommands() = default;

void CHelpCommands::OnFrameCreated() { HideWebPagesWithoutAddress(); }

// The viewer's menu bar is made the first time the viewer shows.
void CHelpCommands::OnViewerModeChanged(bool viewer) {
  if (viewer) HideWebPagesWithoutAddress();
}

// Takes the filter out while the frame window it compares against is still there.
void CHelpCommands::OnFrameClosing() { LeaveHelpMode(); }

void CHelpCommands::HideWebPagesWithoutAddress() {
  const auto hide = [](wxMenuBar& bar) {
    for (UINT id = helpcmd::kFirstWebPage; id <= helpcmd::kLastWebPage; ++id) {
      if (!helpcmd::WebPageAddress(helpcmd::WebPageLink(id)).empty()) continue;
      wxMenu* menu = nullptr;
      // The item may sit in a submenu; FindItem reports the menu that holds it, and only that menu
      // can destroy it. An item already gone is not found, so repeated calls do no harm.
      if (wxMenuItem* item = bar.FindItem(static_cast<int>(id), &menu); item && menu) menu->Destroy(item);
    }
    // A separator left with nothing between it and the next one goes too.
    const int help = bar.FindMenu("Help");
    if (help == wxNOT_FOUND) return;
    wxMenu* menu = bar.GetMenu(static_cast<size_t>(help));
    bool lastWasSeparator = false;
    // The index stays put after a removal because the next item moves into the freed position.
    // With item, separator, separator, item, the one at 2 goes and the last item is then looked at
    // as 2.
    for (size_t i = 0; i < menu->GetMenuItemCount();) {
      wxMenuItem* item = menu->FindItemByPosition(i);
      if (item->IsSeparator() && lastWasSeparator) {
        menu->Destroy(item);
        continue;
      }
      lastWasSeparator = item->IsSeparator();
      ++i;
    }
  };
  if (wxMenuBar* bar = Frame().GetShownMenuBar()) hide(*bar);
  Frame().EditViewerMenuBar(hide);
}

void CHelpCommands::EnterHelpMode() {
  // Asking again while the mode is on keeps the filter already registered.
  if (m_filter) return;
  m_filter = std::make_unique<ClickFilter>(*this);
  wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
}

void CHelpCommands::LeaveHelpMode() {
  if (!m_filter) return;
  m_filter.reset();
  wxSetCursor(wxNullCursor);
}

UINT CHelpCommands::HitTestBarsForHelp(const wxPoint& screen) const {
  const CCommandHost::BarHit hit = Frame().BarAt(screen);
  switch (hit.bar) {
    case CCommandHost::BarHit::Bar::ToolBar: return hit.command;
    case CCommandHost::BarHit::Bar::StatusBar: return helpcmd::kStatusBarTopic;
    case CCommandHost::BarHit::Bar::None: break;
  }
  return 0;
}

void CHelpCommands::ShowHelpAt(const wxPoint& screen) {
  const UINT topic = HitTestBarsForHelp(screen);
  // This range has to be tested first, since it lies above kFirstFrameworkId: 61190 opens the
  // popup, while 60500 falls to the next branch and opens the contents. Topic 0 means that no bar,
  // or no button with a command, was hit.
  if (topic >= kFirstSystemCommand && topic <= kLastSystemCommand) {
    platform::uiframe::ShowAppHelpPopup(kSystemCommandTopic);
  } else if (topic == 0 || topic >= kFirstFrameworkId || topic == helpcmd::kContextHelp) {
    platform::uiframe::ShowAppHelp(0);
  } else {
    platform::uiframe::ShowAppHelp(topic);
  }
}
