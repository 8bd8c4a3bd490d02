#pragma once
// The Help menu of the main window: the help book's contents (57666), the
// What's This? mode (57669, Shift+F1: the question-mark cursor, and the next
// click on a toolbar button or a part of the window opens its topic), the
// scanner's help (10009) and the maker's web pages (10702-10709), whose
// addresses are settings; a page without an address has no menu item.

#include <memory>
#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

class wxPoint;
class wxWindow;

namespace helpcmd {
constexpr UINT kHelpContents = 57666;
constexpr UINT kContextHelp = 57669;
constexpr UINT kScannerHelp = 10009;
constexpr UINT kFirstWebPage = 10702;
constexpr UINT kLastWebPage = 10709;
// The status bar's topic.
constexpr UINT kStatusBarTopic = 59393;
// Where the web page addresses are kept: "Link<number>" values.
constexpr char kWebPageSection[] = "Links";

// The link number of a web page command (10702 -> 2 ... 10709 -> 11), 0 for
// another command.
int WebPageLink(UINT command);
// The address kept for a link number, "" when none is set.
std::string WebPageAddress(int link);
}  // namespace helpcmd

class CHelpCommands : public CFrameCommands {
 public:
  explicit CHelpCommands(CCommandHost& frame);
  ~CHelpCommands() override;

  void OnFrameCreated() override;
  void OnViewerModeChanged(bool viewer) override;
  void OnFrameClosing() override;

  // Starts the What's This? mode; the next click in the frame ends it.
  void EnterHelpMode();
  void LeaveHelpMode();
  bool InHelpMode() const { return m_filter != nullptr; }

  // The topic of the frame's part under `screen`: a toolbar button's command,
  // the status bar's topic, 0 for anything else (the book's contents).
  UINT HitTestBarsForHelp(const wxPoint& screen) const;
  // Opens the topic of a click in help mode at `screen`.
  void ShowHelpAt(const wxPoint& screen);

 private:
  class ClickFilter;
  void HideWebPagesWithoutAddress();

  std::unique_ptr<ClickFilter> m_filter;
};
