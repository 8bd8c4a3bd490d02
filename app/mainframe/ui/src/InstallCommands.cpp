/*
 * Holds the shared base of the command groups and the list that installs them in the frame.
 * Constructing a group registers it with the browse session for folder, selection and viewer mode
 * changes, and destroying it takes those listeners out again. InstallFrameCommands hands new
 * groups to the frame as unique pointers, passing each one the panes and controls it works on. A
 * new group belongs in that list at the place where it should be asked, because earlier groups are
 * asked before later ones.
 */
#include "mainframeui/InstallCommands.h"

#include <memory>

#include "mainframeui/BatchConvertCommands.h"
#include "mainframeui/PhotoDataCommands.h"
#include "mainframeui/RawConvertCommands.h"
#include "mainframeui/BrowseCommands.h"
#include "mainframeui/AlbumCommands.h"
#include "mainframeui/AdjustImageCommands.h"
#include "mainframeui/AutoEnhanceCommands.h"
#include "mainframeui/CameraWizardCommands.h"
#include "mainframeui/CatalogCommands.h"
#include "mainframeui/ColorManagementCommand.h"
#include "mainframeui/DescriptionBarCommands.h"
#include "mainframeui/ExtensionCommands.h"
#include "mainframeui/FileCommands.h"
#include "mainframeui/ItemCommands.h"
#include "mainframeui/FolderThumbnailCommands.h"
#include "mainframeui/HelpCommands.h"
#include "mainframeui/FeatureLibraryCommands.h"
#include "mainframeui/FramePlayCommands.h"
#include "mainframeui/MailCommands.h"
#include "mainframeui/WebAlbumCommands.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PaneOperations.h"
#include "mainframeui/NewFolderCommand.h"
#include "mainframeui/OpenFolderCommand.h"
#include "mainframeui/PrintCommands.h"
#include "mainframeui/RecentCommands.h"
#include "mainframeui/SearchCommands.h"
#include "mainframeui/PreviewCommands.h"
#include "mainframeui/PreviewFileCommands.h"
#include "mainframeui/PictureCommands.h"
#include "mainframeui/PreferencesCommand.h"
#include "mainframeui/RotateCommands.h"
#include "mainframeui/ViewerCommands.h"
#include "mainframeui/ViewerFileCommands.h"
#include "mainframeui/ViewCommands.h"
#include "mainframeui/ScanCommands.h"
#include "mainframeui/SelectionFileCommands.h"
#include "mainframeui/SourceEvents.h"
#include "mainframeui/TaskWizardCommand.h"
#include "mainframeui/ToolLaunchCommands.h"

// For groups that need no more than a session and a window. This constructor does not set m_frame,
// so code shared by both kinds of group must not count on a frame being there.
CFrameCommands::CFrameCommands(CBrowseSession& session, CCommandWindow& window) : m_session(session), m_window(window) {
  Listen();
}

// The frame plays all three parts here: it is kept as the host, supplies the session and also
// serves as the command window.
CFrameCommands::CFrameCommands(CCommandHost& frame) : m_frame(&frame), m_session(frame.Session()), m_window(frame) {
  Listen();
}

CFrameCommands::~CFrameCommands() {
  // The listeners hold a pointer to this group, so leaving one registered would let the session
  // call into a destroyed object. The session therefore has to outlive its groups.
  for (const int id : m_listening) m_session.RemoveListener(id);
}

void CFrameCommands::Listen() {
  // The ids are kept for the destructor; a listener added outside this list would not be removed
  // there. Registration happens in the base constructor, before the derived part exists, so a
  // change announced during construction would not reach a derived override. The lambdas look up
  // the handler at the time of the call, and later changes do reach it.
  m_listening = {
      m_session.OnFolderChanged([this](const std::string& folder) { OnFolderShown(folder); }),
      m_session.OnSelectionChanged([this] { OnSelectionChanged(); }),
      m_session.OnViewerModeChanged([this](bool viewer) { OnViewerModeChanged(viewer); }),
  };
}

// One line a group; the order is the order in which they are asked.
void InstallFrameCommands(CCommandHost& frame, const PaneOperations& panes, const FrameControls& controls) {
  // Ownership passes to the frame with each call, but the panes and controls are only lent to the
  // groups. The item commands, for example, use the list, the folder pane and the preview long
  // after this function returns, so those must live as long as the groups do.
  frame.AddCommands(std::make_unique<CPreviewCommands>(frame, controls.preview));
  frame.AddCommands(std::make_unique<CViewerCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<CViewerFileCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<CSourceEventCommands>(frame, panes.folders));
  frame.AddCommands(std::make_unique<CFileCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<CScanCommands>(frame, panes.list));
  frame.AddCommands(std::make_unique<CBrowseCommands>(frame, panes));
  frame.AddCommands(std::make_unique<CItemCommands>(frame, panes, controls.preview));
  frame.AddCommands(std::make_unique<CSelectionFileCommands>(frame));
  frame.AddCommands(std::make_unique<CRotateCommands>(frame));
  frame.AddCommands(std::make_unique<CBatchConvertCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<CRawConvertCommands>(frame));
  // Takes the session and the frame as separate arguments, as the album, mail and several later
  // groups do, where the others take the frame as a whole.
  frame.AddCommands(std::make_unique<CPhotoDataCommands>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CAutoEnhanceCommands>(frame));
  frame.AddCommands(std::make_unique<CAdjustImageCommands>(frame));
  frame.AddCommands(std::make_unique<CCatalogCommands>(frame, panes.folders));
  frame.AddCommands(std::make_unique<CSearchCommands>(frame, panes.folders));
  frame.AddCommands(std::make_unique<CAlbumCommands>(frame.Session(), frame));
  // A call to another installer in the middle of the list: whatever it adds to the frame comes
  // after the album commands and before the description bar, so moving this line moves all of that
  // together.
  InstallPictureCommands(frame, panes);
  frame.AddCommands(std::make_unique<CDescriptionBarCommands>(frame, panes.list));
  frame.AddCommands(std::make_unique<CFolderThumbnailCommands>(frame, panes));
  frame.AddCommands(std::make_unique<CMailCommands>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CWebAlbumCommands>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CViewCommands>(frame, panes));
  frame.AddCommands(std::make_unique<CPreferencesCommand>(frame, panes, controls.viewer, controls.preview));
  frame.AddCommands(std::make_unique<CFramePlayCommands>(frame, controls.tray, controls.preview));
  frame.AddCommands(std::make_unique<CPrintCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<COpenFolderCommand>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CRecentCommands>(frame, panes.folders, controls.tray));
  frame.AddCommands(std::make_unique<CCameraWizardCommands>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CPreviewFileCommands>(frame, controls.tray));
  frame.AddCommands(std::make_unique<CExtensionCommands>(frame, controls.viewer));
  frame.AddCommands(std::make_unique<CTaskWizardCommand>(frame));
  frame.AddCommands(std::make_unique<CNewFolderCommand>(frame.Session(), frame, panes.folders));
  frame.AddCommands(std::make_unique<CColorManagementCommand>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CToolLaunchCommands>(frame));
  frame.AddCommands(std::make_unique<CFeatureLibraryCommands>(frame, panes.list));
  // Added last, so every group installed above is asked before the help commands.
  frame.AddCommands(std::make_unique<CHelpCommands>(frame));
}
