#pragma once
// The slideshow order pane: a strip under the browser with a toolbar band
// on top, the slides as a row of cells and the music strip under them. The
// user picks, orders and drags slides here, lays music over them and drops
// files from the browser or the desktop. Commands the window does not take
// itself go to the handler the program gives (SetCommandHandler); the main
// window's command groups work it as the slideshow tray (SlideshowTray.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/timer.h>

#include "platform/uiframe/View.h"
#include "slideshow/DropPayload.h"
#include "slideshow/OrderPaneModel.h"
#include "slideshow/SlideStrip.h"
#include "slideshow/SlideToolbarConfig.h"
#include "slideshowui/OrderPaneView.h"
#include "slideshowui/SlideHost.h"
#include "slideshowui/SlideshowTray.h"

class CToolBar;
namespace slideshowui {
class COrderPaneCommands;
class CShowPlayback;
}
class wxStaticText;
class wxMenu;

class COrderPane : public CView, public slideshowui::COrderPaneView, public slideshowui::ISlideshowTray {
 public:
  // Control and message numbers.
  static constexpr UINT kToolbarId = 500;
  static constexpr UINT kTimerScrollLeft = 1000;
  static constexpr UINT kTimerScrollRight = 1001;
  static constexpr UINT kMenuSlides = 1024;
  static constexpr UINT kMsgPlayEnded = 0x8064;  // from the slideshow library at the end of a play
  static constexpr UINT kCmdSelectAll = 10108;
  static constexpr UINT kCmdPickMove = 1010;
  static constexpr UINT kCmdPickBlank = 1014;
  static constexpr UINT kCmdDelete = 1009;
  static constexpr UINT kCmdClosePane = 1013;
  static constexpr UINT kCmdClosePaneToo = 1025;
  static constexpr UINT kFrameCmdSlideshowTray = 10501;  // the main window shows and hides the tray

  COrderPane(wxWindow* parent, wxWindowID id);
  ~COrderPane() override;

  // --- What the frame calls ---
  // The height the pane would like to have.
  int GetPreferredHeight() const;
  // Asks whether unsaved changes may go (the save question); false keeps them.
  bool CanDropChanges();
  // Starts a new show before the tray is shown or hidden: the save question
  // first; false when the user kept the slides.
  bool Reset();
  // The preferences' thumbnail size (0 keeps the default) and whether
  // previews may come from the pictures' embedded thumbnails.
  void ApplyPreferences(int thumbWidth, int thumbHeight, bool useExifThumbnail);
  void SelectAll();
  // The desktop width that picks the toolbar layout (0: the monitors').
  void LoadToolbar(int desktopWidth = 0);

  // Commands that the window does not take itself: run them, and tell
  // whether they are enabled or checked. Each answers whether it took the id.
  using ExecuteHandler = std::function<bool(UINT id)>;
  using UpdateHandler = std::function<bool(UINT id, bool* enabled, bool* checked)>;
  void SetCommandHandler(ExecuteHandler execute, UpdateHandler update);
  // Runs a command as the toolbar, a menu or a key would.
  bool Execute(UINT id);
  bool IsEnabled(UINT id);
  // Called for the end of a play (message 32868).
  void SetPlayEndedHandler(std::function<void(WPARAM, LPARAM)> handler) { m_playEnded = std::move(handler); }
  // Where a package is saved when it has no name yet; false when cancelled.
  void SetSaveNameChooser(std::function<bool(std::string&)> chooser) { m_host.chooseSaveName = std::move(chooser); }
  // The browser's selection and showing a file there.
  void SetBrowserHooks(std::function<std::vector<std::string>()> selection,
                       std::function<void(const std::string&)> locate) {
    m_browserSelection = std::move(selection);
    m_locate = std::move(locate);
  }
  // Runs the drag of the pane's slides (the default hands the data to the
  // desktop's drag and drop); tests put their own in.
  void SetDragRunner(std::function<wxDragResult(wxDataObject&)> runner) { m_dragRunner = std::move(runner); }

  // --- COrderPaneView ---
  wxWindow* Window() override { return this; }
  slideshow::COrderPaneModel& Model() override { return m_model; }
  void RefreshStrip() override;
  void RebuildPreviews() override;
  void EnterPickMode(UINT command) override;
  int FirstVisible() const override { return m_strip.First(); }
  void EnsureVisible(int index) override;
  bool Play(int first) override;
  bool IsPlaying() const override;
  void RenderToVideo() override;
  std::vector<std::string> BrowserSelection() override;
  void LocateInBrowser(const std::string& path) override;
  void TurnPreview(int index, int step) override;
  bool EditShowSettings() override;
  void UploadFiles(const std::vector<std::string>& files) override;

  // --- ISlideshowTray ---
  void PaintNow() override;
  void LoadPackage(const std::string& path) override;
  int RenderSlides(const CSliderArray& slides, CSliderData& settings) override;

  // --- The strip (also for tests) ---
  const slideshow::CSlideStrip& Strip() const { return m_strip; }
  slideshow::StripRect StripArea() const;
  int BandHeight() const { return m_bandHeight; }
  CToolBar* GetToolBar() const { return m_toolbar; }
  const slideshow::CSlideToolbarConfig& ToolbarConfig() const { return m_config; }
  wxString BandTitle() const;
  int InsertionIndex() const { return m_insertion; }
  bool IsArmed() const { return m_armed; }
  void UpdateBandTitle();
  // Lays the strip out again for the window's size and repaints it.
  void RedrawStrip(bool relayout);

  // --- Drag and drop over the strip (the drop target's entries) ---
  wxDragResult OnDragEnter(int kind);
  wxDragResult OnDragOver(int x, int y, wxDragResult def);
  void OnDragLeave();
  // `files` is null for the pane's own slides.
  bool OnDrop(wxDragResult effect, int x, int y, const std::vector<std::string>* files);
  // Starts dragging the selected slides.
  void StartSlideDrag();

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The model's host: the program's services and the pane's own previews.
  class CPaneHost : public CSlideHost {
   public:
    bool ChooseSaveName(std::string& path) override;
    bool MakePreview(slideshow::SLIDEENTRY& slide, int width, int height) override;
    bool TakeAudioIcon(slideshow::SLIDEENTRY& slide) override;
    bool CtrlDown() override;
    std::function<bool(std::string&)> chooseSaveName;
    bool useExifThumbnail = true;
  };
  class CDropTarget;

  void OnPaint(wxPaintEvent& event);
  void DrawBackground(wxDC& dc, wxRect& rect);
  void DrawSlides(wxDC& dc, const wxRect& rect);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnScrollWin(wxScrollWinEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnToolbarDropDown(UINT id);
  void OnMenuCommand(wxCommandEvent& event);

  void HScroll(int request, int position);
  void SetScrollRange();
  void UpdateSlideTip(int x, int y);
  void KillTimers();
  void ShowContextMenu(int x, int y);
  void ShowMusicMenu(int x, int y);
  void PopupOwnMenu(wxMenu& menu, int x, int y);
  bool IsOwnCommand(UINT id) const;
  bool RunMusicCommand(UINT id);
  void ExitPickMode();
  void AfterSlidesChanged();
  std::vector<int> SelectedIndexes() const;

  CPaneHost m_host;
  slideshow::COrderPaneModel m_model;
  slideshow::CSlideStrip m_strip;
  slideshow::CDropPayload m_payload;
  slideshow::CSlideToolbarConfig m_config;
  CToolBar* m_toolbar = nullptr;
  wxStaticText* m_title = nullptr;
  int m_bandHeight = 0;

  int m_insertion = slideshow::kNoInsertion;
  bool m_markerOn = false;
  bool m_armed = false;
  bool m_captured = false;
  bool m_pickMove = false;
  bool m_pickBlank = false;
  bool m_haveSavedCursor = false;
  wxCursor m_savedCursor;
  bool m_hasFocus = false;
  wxDragResult m_dragEnterEffect = wxDragNone;
  bool m_inPopup = false;
  wxTimer m_timerLeft;
  wxTimer m_timerRight;

  // The pane's own commands and plays; a handler set by the program or a
  // test takes the place of the commands.
  std::unique_ptr<slideshowui::COrderPaneCommands> m_commands;
  std::unique_ptr<slideshowui::CShowPlayback> m_playback;
  ExecuteHandler m_execute;
  UpdateHandler m_update;
  std::function<void(WPARAM, LPARAM)> m_playEnded;
  std::function<std::vector<std::string>()> m_browserSelection;
  std::function<void(const std::string&)> m_locate;
  std::function<wxDragResult(wxDataObject&)> m_dragRunner;
};

// The program's one order pane (null before it is made and after it is gone).
COrderPane* GetOrderPane();
