#pragma once
// The preview pane's panels: each shows one kind of item above a bar (a
// toolbar with a slider and a text, or a plain bar) in an information window
// that draws the file's icon and texts, hosts the embedded viewer or the
// video output, and opens the context menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "browser/BrowserItem.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"
#include "preview/MediaPlayer.h"
#include "viewer/PreviewPanelKind.h"

// What the panels ask of the main window.
struct PreviewServices {
  HWND mainWnd = nullptr;
  // The layout record's word: whether the panels show their bar.
  std::function<bool()> barShown;
  std::function<void(bool)> setBarShown;
  // The thumbnail loader (pause waits until it is idle).
  std::function<void()> pauseLoader;
  std::function<void()> wakeLoader;
  // The main window's busy bracket.
  std::function<void()> beginBusy;
  std::function<void()> endBusy;
  // The list's item in focus (false when none) and whether its folder is read-only.
  std::function<bool(BROWSERITEM* item)> focusItem;
  std::function<bool()> folderReadOnly;
  // Preferences: a sound file of the same name plays as a picture's note;
  // the thumbnail size.
  std::function<bool()> associateSound;
  std::function<void(int* width, int* height)> thumbSize;
  // Puts the external editors' items (10436 to 10438) of a picture menu in
  // place from `position` on; without it they are taken out.
  std::function<void(wxMenu* menu, int position)> editorMenuItems;
  // Runs external editor 0 to 2 with a file.
  std::function<void(int index, const std::string& path)> runEditor;
  // Adjust Image (29001) or red-eye removal (29002) on a picture's real
  // file, inside the busy bracket; true when the file may have changed.
  std::function<bool(UINT command, const std::string& real, const BROWSERITEM& item)> editPicture;
  // Refreshes the list's record of a file after it changed.
  std::function<void(const std::string& name)> refreshItem;
  // The picture of a document's first page (a JPEG file, rendered when it
  // was not yet); false when there is no page renderer or no page.
  std::function<bool(const std::string& document, std::string* jpeg)> documentPage;
  // A slideshow package's slides (kind 0 picture, 1 video), false when it
  // cannot be read; its full-screen show, ended by posting 0x8064 to `notify`.
  struct Slide {
    int kind = 0;
    std::string file;
    std::string caption;
  };
  std::function<bool(const std::string& package, std::vector<Slide>* slides)> loadSlideshow;
  std::function<bool(const std::string& package, HWND notify)> playSlideshow;
  std::function<void()> endSlideshow;
  // A thumbnail of a picture or of a video's first frame as a packed DIB.
  std::function<std::vector<uint8_t>(const std::string& path, bool video, int width, int height)> makeThumbnail;
};
// The program's one set, filled by the main window.
PreviewServices& PreviewPaneServices();

class CPreviewPanel;
class CPreviewPane;

// The information window of a panel.
class CPreviewInfoWnd : public wxWindow, public platform::ui::MessageTarget {
 public:
  CPreviewInfoWnd(CPreviewPanel* panel, int kind);
  ~CPreviewInfoWnd() override;

  void SetInfo(const char* path);
  void SetPlayer(preview::CMediaPlayer* player) { m_player = player; }
  int Kind() const { return m_kind; }
  const std::string& Path() const { return m_path; }
  // The texts drawn under the icon.
  std::vector<std::string> Lines() const;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void Draw(wxDC& dc);
  void OnCommand(UINT id, UINT code);
  void ShowContextMenu(const wxPoint& at);

  CPreviewPanel* m_panel;
  int m_kind;
  preview::CMediaPlayer* m_player = nullptr;
  std::string m_path;
  preview::MEDIAINFO m_media;
  std::string m_type, m_size, m_date;
  bool m_folder = false;
};

// The bar of the image and media panels (template 462): a toolbar, the
// slider 11405 and the text 601.
class CPreviewBar : public wxPanel {
 public:
  static constexpr int kId = 462;
  static constexpr int kIdText = 601;
  static constexpr int kIdSlider = 11405;
  static constexpr int kHeight = 62;

  CPreviewBar(CPreviewPanel* panel, int barMode, int kind);
  wxToolBar* ToolBar() const { return m_toolbar; }
  wxSlider* Slider() const { return m_slider; }
  wxStaticText* Text() const { return m_text; }
  void SetPlayer(preview::CMediaPlayer* player) { m_player = player; }
  // Image bar: every button at once (24310 to 24317 unchecked first).
  void EnableImageButtons(bool on);
  // Shows or hides the last button (the sound note's).
  void ShowLastTool(bool show);

 private:
  void PlaceControls();
  void OnSliderMouse(wxMouseEvent& e);

  CPreviewPanel* m_panel;
  int m_mode;
  int m_kind;
  wxToolBar* m_toolbar = nullptr;
  wxSlider* m_slider = nullptr;
  wxStaticText* m_text = nullptr;
  preview::CMediaPlayer* m_player = nullptr;
  bool m_pressed = false;
  wxToolBarToolBase* m_hiddenTool = nullptr;  // taken out, kept for showing again
};

// The other-file bar (template 461).
class CFileBar : public wxPanel {
 public:
  static constexpr int kId = 461;
  explicit CFileBar(CPreviewPanel* panel);
  void SetOpenAllowed(bool on);
  bool OpenAllowed() const { return m_open; }

 private:
  CPreviewPanel* m_panel;
  wxWindow* m_openButton = nullptr;
  bool m_open = true;
};

class CPreviewPanel : public wxWindow, public platform::ui::MessageTarget {
 public:
  enum BarMode { kBarImage = 0, kBarMedia = 1, kBarFile = 2, kBarSlideshow = 3 };

  CPreviewPanel(CPreviewPane* pane, int kind, int barMode);
  ~CPreviewPanel() override;

  // Makes the bar and the information window; false when one fails.
  virtual bool Create();

  virtual int OnUpdatePanelCommand(CCmdUI* ui);
  virtual void OnPanelCommand(int id);
  virtual void Reset() {}
  virtual void Suspend(int) {}
  virtual void SetFile(const char* path);
  virtual void OnRangeCommand(int) {}
  virtual void Stop(int) {}
  virtual void Resume() {}
  // Image panel: ClearView; media panels: Play.
  virtual void Tenth() {}
  // The media panels' position slider under the mouse.
  virtual void OnSliderPress() {}
  virtual void OnSliderDrag() {}
  virtual void OnSliderRelease() {}

  void PanelLayout(int cx = 0, int cy = 0);
  // 0 shows the bar, 1 hides it, 2 toggles it.
  void ShowBar(int how);

  int Kind() const { return m_kind; }
  int BarMode() const { return m_barMode; }
  const std::string& ShownPath() const { return m_path; }
  const std::string& RealPath() const { return m_realPath; }
  void SetRealPath(const std::string& p) { m_realPath = p; }
  int BusyWord() const { return m_busy; }
  void SetBusyWord(int b) { m_busy = b; }
  int OptionWord() const { return m_option; }
  void SetOptionWord(int o) { m_option = o; }
  CPreviewInfoWnd* Info() const { return m_info; }
  CPreviewBar* Bar() const { return m_previewBar; }
  CFileBar* FileBarWnd() const { return m_fileBar; }
  wxWindow* CurrentBar() const { return m_currentBar; }
  CPreviewPane* Pane() const { return m_pane; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void OnCommand(UINT id) { (void)id; }
  virtual void OnPanelSize() {}
  virtual void OnPanelShown(bool) {}
  virtual void OnSlider(int) {}
  virtual CPreviewInfoWnd* MakeInfoWnd();
  void SetCurrentBar(wxWindow* bar) { m_currentBar = bar; }
  void SetInfoWnd(CPreviewInfoWnd* info) { m_info = info; }
  void PostToMain(UINT id);

  CPreviewPane* m_pane;
  std::string m_path;
  int m_kind;
  int m_barMode;
  CPreviewBar* m_previewBar = nullptr;
  CFileBar* m_fileBar = nullptr;
  CPreviewInfoWnd* m_info = nullptr;
  std::string m_realPath;
  wxWindow* m_currentBar = nullptr;
  int m_busy = 0;
  int m_option = 1;
};

// The panels' background.
const wxColour& PreviewButtonFace();
// How the desktop shows a program it starts.
constexpr INT kShowNormal = 1;

// Context menus of the resource library.
constexpr UINT kMenuMedia = 9;
constexpr UINT kMenuOtherFile = 10;
constexpr UINT kMenuPicture = 11;
constexpr UINT kMenuSlideshow = 19;
constexpr UINT kMenuBar = 30;
// The bars' context menu (hides the bar).
void ShowBarMenu(wxWindow* bar, CPreviewPanel* panel);

// The text of a resource string, or `fallback` when the resources lack it.
std::string PreviewText(UINT id, const char* fallback);
