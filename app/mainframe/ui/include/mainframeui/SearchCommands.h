#pragma once
// The find and calendar pages of the left tab pane in the main window: the
// tab pane makes them on the first showing of their tab. The find pane
// starts and stops the search source; this group puts itself in front of
// the frame's source callback to browse the search folder when a search
// starts and to disable the pane until it ends. The calendar pane narrows
// the album source by date and refreshes and sorts the list through the
// frame.

#include <memory>
#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"

class CCalendarPane;
class CFindDialog;
class CVfsSource;
class IAlbumCalendarSource;
class IPhotoDateSource;
class wxWindow;

class CSearchCommands : public CFrameCommands {
 public:
  CSearchCommands(CCommandHost& frame, CFolderPaneOperations& folders);
  ~CSearchCommands() override;

  void OnFrameCreated() override;
  void OnFrameClosing() override;

  CFindDialog* GetFindPane() const { return m_find; }
  CCalendarPane* GetCalendarPane() const { return m_calendar; }
  // The search folder's root ("" without the search source).
  static std::string SearchRoot();

  // The search source's callback: the frame's first, then the pane's part.
  static int OnSearchNotify(int kind, int code, int value, CVfsSource* source);

 private:
  CFolderPaneOperations& m_folders;
  wxWindow* MakePage(int tab, wxWindow* parent);
  void PageShown(int tab, bool shown);
  void OnSearchState(int value);

  CFindDialog* m_find = nullptr;
  CCalendarPane* m_calendar = nullptr;
  std::unique_ptr<IAlbumCalendarSource> m_album;
  std::unique_ptr<IPhotoDateSource> m_photoDates;  // the media layout's month popup
};
