#include "mainframeui/PreviewCommands.h"

#include <chrono>
#include <cstring>

#include "browser/BrowserItem.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PanePlaceholders.h"
#include "mainframeui/ViewerFileCommands.h"
#include "prefs/EditorLauncher.h"
#include "preview/PanelRules.h"
#include "mainframeui/PreviewControl.h"
#include "previewui/PreviewPane.h"

namespace {
// How long a selection waits for the thumbnail loader to leave the disk.
constexpr std::chrono::milliseconds kPreviewPauseLimit{300};
constexpr UINT kSingleCommands[] = {preview::cmd::kToggleBar,   preview::cmd::kSlidePrevious,
                                    preview::cmd::kSlideNext,   preview::cmd::kSlideEdit,
                                    preview::cmd::kSlidePlay,   preview::cmd::kOpenFile,
                                    preview::cmd::kOtherSlideshow, preview::cmd::kPlay};
}  // namespace

CPreviewCommands::CPreviewCommands(CCommandHost& frame, CPreviewControl& preview)
    : CFrameCommands(frame), m_preview(preview) {
  // The bars' range first: a later entry for one id (play) wins.
  OnCommandRange(preview::cmd::kRangeFirst, preview::cmd::kRangeLast,
                 [this](UINT id) { m_preview.RunPanelRangeCommand(static_cast<int>(id)); });
  for (UINT id : kSingleCommands) {
    OnCommand(id, [this, id] { m_preview.RunPanelCommand(static_cast<int>(id)); });
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { m_preview.UpdatePanelCommand(ui); });
  }
}

void CPreviewCommands::OnFrameCreated() {
  CCommandHost& frame = Frame();
  PreviewServices& s = PreviewPaneServices();
  s.mainWnd = frame.WindowHandle();
  s.barShown = [&frame] { return frame.LayoutSettings().ShowPreviewDlgBar != 0; };
  s.setBarShown = [&frame](bool on) {
    CLayoutSettings layout;
    frame.GetLayout(layout);
    layout.ShowPreviewDlgBar = on ? 1 : 0;
    frame.SetLayout(layout);
  };
  // The pause only spares the disk: a loader stuck inside a file is not
  // waited for beyond a moment.
  s.pauseLoader = [&frame] { frame.Session().PauseLoader(kPreviewPauseLimit); };
  s.wakeLoader = [&frame] { frame.Session().WakeLoader(); };
  s.beginBusy = [&frame] { frame.Session().Busy().Begin(); };
  s.endBusy = [&frame] { frame.Session().Busy().End(); };
  s.focusItem = [&frame](auto* item) { return frame.Session().CopyRecord(frame.Session().FocusIndex(), item); };
  s.folderReadOnly = [&frame] { return frame.Session().IsReadOnly(); };
  s.associateSound = [&frame] { return frame.Preferences().AssosiateSound != 0; };
  s.thumbSize = [&frame](int* w, int* h) {
    *w = frame.Preferences().Width > 0 ? frame.Preferences().Width : 80;
    *h = frame.Preferences().Height > 0 ? frame.Preferences().Height : 80;
  };
  s.runEditor = [&frame](int index, const std::string& path) {
    prefs::RunEditorWithFile(frame.Preferences(), path.c_str(), index);
  };
  // The picture buttons: red-eye removal on the file itself, Adjust Image
  // through the main window's command.
  s.editPicture = [&frame](UINT command, const std::string& real, const auto&) {
    if (command == preview::cmd::kAdjustImage) {
      frame.SendToFrame(WM_COMMAND, viewer_cmd::kFrameAdjustImage, 0);
      return true;
    }
    if (command != preview::cmd::kRedEye) return false;
    const auto& removeRedEye = frame.Services().removeRedEye;
    return removeRedEye && removeRedEye(real);
  };
  s.refreshItem = [&frame](const std::string& name) { frame.Session().RefreshItem(name); };
  s.makeThumbnail = [&frame](const std::string& path, bool video, int w, int h) {
    return frame.Session().MakeThumbnail(path, video, w, h);
  };
  // The list's own record of a shown path (its thumbnail size tells a change).
  CPreviewPane::SetItemFinder([&frame](const std::string& path, auto* item) {
    const CBrowseSession& session = frame.Session();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    return session.CopyRecord(session.FindItem(path.substr(slash + 1)), item);
  });
  frame.Session().Busy().SetPanelHooks([this] { return m_preview.PanelBusy(); },
                                       [this](BOOL wait) { m_preview.StopPanel(wait); },
                                       [this] { m_preview.ResumePanel(); });
  Frame().ShowFocusedItemInPreview();
}

CPreviewCommands::~CPreviewCommands() {
  CPreviewPane::SetItemFinder({});
  PreviewPaneServices() = PreviewServices{};
}

void CPreviewCommands::OnFrameClosing() {
  m_preview.Clear();
  Frame().Session().Busy().SetPanelHooks({}, {}, {});
  CPreviewPane::SetItemFinder({});
  PreviewPaneServices() = PreviewServices{};
}

void CPreviewCommands::OnFolderShown(const std::string&) { m_preview.Clear(); }

void CPreviewCommands::OnSelectionChanged() {
  if (!m_preview.Present()) return;
  // The pane and the loader share the disk: the loader waits while the pane
  // takes the file, and goes on at once unless a picture is still decoding
  // (the picture panel wakes it then).
  const PreviewServices& s = PreviewPaneServices();
  if (s.pauseLoader) s.pauseLoader();
  Frame().ShowFocusedItemInPreview();
  if (!m_preview.PanelBusy() && s.wakeLoader) s.wakeLoader();
}

void CPreviewCommands::OnViewerModeChanged(bool viewer) {
  if (!m_preview.Present()) return;
  if (viewer) {
    // The viewer's library lets go of the picture it keeps for the pane.
    m_preview.SetPanelOption(0);
    m_preview.Clear();
    m_preview.SetPanelOption(1);
  } else {
    m_preview.SetPanelState(0);
    Frame().ShowFocusedItemInPreview();
  }
}
