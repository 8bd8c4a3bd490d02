#pragma once
// The panes that the main window's frames hold. The browser's own panes
// (preview, file view with its thumbnail list) are filled by their own
// modules; until then these stand in with
// the classes, names and numbers that the frame and its commands look for,
// and with just enough content to show a folder. The left tab pane with the
// folder tree is the browser's own (CTabContainer).

#include <functional>
#include <string>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "browsertreeui/LeftPane.h"
#include "browserui/BrowserList.h"
#include "browserui/FileViewHost.h"
#include "platform/uiframe/View.h"
#include "previewui/PreviewPane.h"
#include "slideshowui/OrderPane.h"  // the slideshow order pane under the upper frame

class CPathBar;

// Window numbers of the panes' own controls.
constexpr int kIdBrowserList = 0xE902;
constexpr int kIdDescriptionBar = 0xE903;
constexpr int kIdViewerView = 3;

// An empty place of a splitter: draws nothing.
class CFakeView : public wxWindow {
 public:
  CFakeView(wxWindow* parent, wxWindowID id);
};

// Makes the left tab pane as a child of the left frame's splitter.
using TabContainerFactory = std::function<CTabContainer*(wxWindow* parent)>;

// The file view: the browser's thumbnail list with the path bar above it
// and a description bar below it.
class CFileView : public CFileViewHost {
 public:
  CFileView(wxWindow* parent, wxWindowID id);
  CPathBar* GetPathBar() const;
};
