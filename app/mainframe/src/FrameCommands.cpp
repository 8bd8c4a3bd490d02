/*
 * Gives a frame its command groups in one fixed sequence. Each group object is built with the
 * frame as its argument and then handed to AddCommands, which takes over its ownership. The
 * picture commands are the exception: a function of their own gets the frame and does the
 * installing. Nothing here is conditional and nothing is returned, so the sequence of the lines is
 * the whole of the logic.
 */
#include "mainframe/FrameCommands.h"

#include <memory>

#include "mainframe/BatchConvertCommands.h"
#include "mainframe/PhotoDataCommands.h"
#include "mainframe/RawConvertCommands.h"
#include "mainframe/BrowseCommands.h"
#include "mainframe/AlbumCommands.h"
#include "mainframe/AdjustImageCommands.h"
#include "mainframe/AutoEnhanceCommands.h"
#include "mainframe/CameraWizardCommands.h"
#include "mainframe/CatalogCommands.h"
#include "mainframe/ColorManagementCommand.h"
#include "mainframe/DescriptionBarCommands.h"
#include "mainframe/ExtensionCommands.h"
#include "mainframe/FileCommands.h"
#include "mainframe/ItemCommands.h"
#include "mainframe/FolderThumbnailCommands.h"
#include "mainframe/HelpCommands.h"
#include "mainframe/FeatureLibraryCommands.h"
#include "mainframe/FramePlayCommands.h"
#include "mainframe/MailCommands.h"
#include "mainframe/WebAlbumCommands.h"
#include "mainframe/MainFrame.h"
#include "mainframe/NewFolderCommand.h"
#include "mainframe/OpenFolderCommand.h"
#include "mainframe/PrintCommands.h"
#include "mainframe/RecentCommands.h"
#include "mainframe/SearchCommands.h"
#include "mainframe/PreviewCommands.h"
#include "mainframe/PreviewFileCommands.h"
#include "mainframe/PictureCommands.h"
#include "mainframe/PreferencesCommand.h"
#include "mainframe/RotateCommands.h"
#include "mainframe/ViewerCommands.h"
#include "mainframe/ViewerFileCommands.h"
#include "mainframe/ViewCommands.h"
#include "mainframe/ScanCommands.h"
#include "mainframe/SelectionFileCommands.h"
#include "mainframe/SourceEvents.h"
#include "mainframe/TaskWizardCommand.h"
#include "mainframe/ToolLaunchCommands.h"

// One line a group; the order is the order in which they are asked.
void InstallFrameCommands(CMainFrame& frame) {
  (void)frame;
  // The preview and viewer groups stand first, so they are asked before the general file and item
  // groups below. Where two groups answer the same command, moving a line can change which of them
  // gets it.
  frame.AddCommands(std::make_unique<CPreviewCommands>(frame));
  frame.AddCommands(std::make_unique<CViewerCommands>(frame));
  frame.AddCommands(std::make_unique<CViewerFileCommands>(frame));
  frame.AddCommands(std::make_unique<CSourceEventCommands>(frame));
  frame.AddCommands(std::make_unique<CFileCommands>(frame));
  frame.AddCommands(std::make_unique<CScanCommands>(frame));
  // Each statement is complete before the next begins, so a group's constructor runs with the
  // groups above it already added and those below it not yet there. A constructor that needs
  // another group has to stand after it.
  frame.AddCommands(std::make_unique<CBrowseCommands>(frame));
  frame.AddCommands(std::make_unique<CItemCommands>(frame));
  frame.AddCommands(std::make_unique<CSelectionFileCommands>(frame));
  frame.AddCommands(std::make_unique<CRotateCommands>(frame));
  frame.AddCommands(std::make_unique<CBatchConvertCommands>(frame));
  frame.AddCommands(std::make_unique<CRawConvertCommands>(frame));
  frame.AddCommands(std::make_unique<CPhotoDataCommands>(frame));
  frame.AddCommands(std::make_unique<CAutoEnhanceCommands>(frame));
  frame.AddCommands(std::make_unique<CAdjustImageCommands>(frame));
  frame.AddCommands(std::make_unique<CCatalogCommands>(frame));
  frame.AddCommands(std::make_unique<CSearchCommands>(frame));
  frame.AddCommands(std::make_unique<CAlbumCommands>(frame));
  // Called in the middle of the list and not at its end, so that whatever it adds to the frame is
  // placed between the album and the description bar groups.
  InstallPictureCommands(frame);
  frame.AddCommands(std::make_unique<CDescriptionBarCommands>(frame));
  frame.AddCommands(std::make_unique<CFolderThumbnailCommands>(frame));
  frame.AddCommands(std::make_unique<CMailCommands>(frame));
  frame.AddCommands(std::make_unique<CWebAlbumCommands>(frame));
  frame.AddCommands(std::make_unique<CViewCommands>(frame));
  frame.AddCommands(std::make_unique<CPreferencesCommand>(frame));
  frame.AddCommands(std::make_unique<CFramePlayCommands>(frame));
  frame.AddCommands(std::make_unique<CPrintCommands>(frame));
  frame.AddCommands(std::make_unique<COpenFolderCommand>(frame));
  frame.AddCommands(std::make_unique<CRecentCommands>(frame));
  frame.AddCommands(std::make_unique<CCameraWizardCommands>(frame));
  // Far behind the preview group at the top, so that one is asked first about anything both would
  // take.
  frame.AddCommands(std::make_unique<CPreviewFileCommands>(frame));
  frame.AddCommands(std::make_unique<CExtensionCommands>(frame));
  frame.AddCommands(std::make_unique<CTaskWizardCommand>(frame));
  frame.AddCommands(std::make_unique<CNewFolderCommand>(frame));
  frame.AddCommands(std::make_unique<CColorManagementCommand>(frame));
  frame.AddCommands(std::make_unique<CToolLaunchCommands>(frame));
  frame.AddCommands(std::make_unique<CFeatureLibraryCommands>(frame));
  // A new group goes where its turn in the asking belongs; below this line it would be asked after
  // the groups above.
  frame.AddCommands(std::make_unique<CHelpCommands>(frame));
}
