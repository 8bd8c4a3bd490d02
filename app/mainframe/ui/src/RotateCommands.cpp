/*
 * Turns, flips and mirrors pictures, either the selected ones or the one in the preview. The
 * constructor maps each command to Turn, which looks up the operation for the id and does the work
 * inside a session bracket, with the status line naming the current file. After the bracket has
 * closed, the frame is told to look at the selection again. Command states are cached and marked
 * stale when the folder or the selection changes.
 */
#include "mainframeui/RotateCommands.h"

#include <filesystem>

#include <wx/utils.h>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "browser/FileSelection.h"
#include "files/PathUtils.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "metadata/ImageRotator.h"
#include "metadataui/RotatorWindows.h"
#include "vfs/VfsManager.h"

namespace {

constexpr UINT kSelectionIds[] = {browsecmd::kRotateLeft, browsecmd::kRotateRight, browsecmd::kRotateHalf,
                                  browsecmd::kFlipVertical, browsecmd::kMirror};
// These ids get a command handler but no state handler in this group. Whether Turn works on the
// selection or the preview is decided by the operation's onSelection, not by this array.
constexpr UINT kPreviewIds[] = {browsecmd::kPreviewRotateLeft, browsecmd::kPreviewRotateRight,
                                browsecmd::kPreviewRotateHalf};

// Text 22025 with the path put in (the path is never read as a format).
std::string TurningText(const std::string& path) {
  const std::string text = appcore::LoadAppString(browsecmd::kIdsTurning);
  // If the text cannot be loaded, the path alone is shown.
  return text.empty() ? path : appcommon::FormatText(text, {path});
}

void SetStatus(CCommandHost& frame, const std::string& text) {
  frame.Session().ShowStatus(CBrowseSession::StatusPart::Message, text);
}

}  // namespace

CRotateCommands::CRotateCommands(CCommandHost& frame) : CFrameCommands(frame) {
  for (UINT id : kSelectionIds) {
    // The id is captured by value, because the handler runs long after the loop variable is gone.
    // The state handler needs no copy, as it reads the id from ui.
    OnCommand(id, [this, id] { Turn(id); });
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
  }
  for (UINT id : kPreviewIds) OnCommand(id, [this, id] { Turn(id); });
}

BOOL CRotateCommands::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  // The whole group is silent in viewer mode, for commands and state requests alike.
  if (Frame().IsViewerMode()) return FALSE;
  return CFrameCommands::OnCmdMsg(nID, nCode, pCmdUI);
}

void CRotateCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CRotateCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CRotateCommands::UpdateCommand(CCmdUI* ui) {
  int entry = -1;
  if (!m_cache.Lookup(ui, &entry)) return;
  const std::optional<browsecmd::CommandState> state =
      browsecmd::CommandStateOf(ui->m_nID, browsecmd::GatherFacts(Frame(), ui->m_nID));
  // An id without a known state leaves both the item and the cache entry as they were.
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  m_cache.SetEnabled(entry, state->enabled ? TRUE : FALSE);
}

// An unknown id or a session without a model ends it at once. A folder that cannot be written, or
// a missing selection, returns from inside the block, so no status text is left behind and no
// message is posted.
void CRotateCommands::Turn(UINT id) {
  const std::optional<browsecmd::TurnOperation> op = browsecmd::TurnOperationOf(id);
  if (!op || !Frame().Session().HasModel()) return;
  const HWND owner = Frame().WindowHandle();
  {
    CBrowseSession::CommandBracket bracket(Frame().Session());
    if (!browsecmd::CheckShownFolderWritable(Frame())) return;

    wxBusyCursor wait;
    CRotatorWndPrompts prompts(Frame().Window());
    metadata::CImageRotator rotator(prompts);
    metadata::CImageRotator flipper(prompts);
    // The loop sets multiFile and reads lastAnswer on the object that does the work. Using the
    // other one would miss a Cancel All given during a flip.
    metadata::CImageRotator& used = op->flip ? flipper : rotator;
    auto turn = [&](const std::string& path) {
      if (op->flip) {
        flipper.Flip(path.c_str(), op->topToBottom ? TRUE : FALSE, owner);
      } else {
        rotator.RotateByDegrees(path.c_str(), op->degrees, owner);
      }
    };

    if (op->onSelection) {
      const auto selection = Frame().Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
      if (!selection) return;
      const int32_t count = selection->GetCount();
      if (count > 1) used.multiFile = TRUE;
      // A Cancel All answer stops before the next file. Files already turned stay turned.
      for (int32_t i = 0; i < count && used.lastAnswer != metadata::kAnswerCancelAll; ++i) {
        const std::string realPath = selection->GetRealPath(i);
        if (realPath.empty()) continue;
        // RAW files are not turned. A single one is explained with a message; among several they
        // are passed over without one, so the batch is not interrupted.
        if (appcore::GetRawFormatList().HasRawExtension(realPath.c_str())) {
          if (count == 1)
            appcore::ShowMessageBoxById(owner, browsecmd::kIdsRawNotTurned, MB_OK | MB_ICONEXCLAMATION,
                                        appcore::kMbNumber1, appcore::kMbNumber2, 0);
          continue;
        }
        const CBrowseSession::ItemFacts item = selection->GetFacts(i);
        // For a shortcut the picture it points to is turned, not the link file. The refresh below
        // still goes by the item's own name, as that is what the list shows.
        const std::string path = (item.flags & browsecmd::kFlagShortcut) ? item.target : realPath;
        SetStatus(Frame(), TurningText(path));
        turn(path);
        Frame().Session().RefreshItem(item.name);
      }
      // A file taken out of a virtual folder goes back with its change.
      selection->ReleaseRealPaths(FALSE);
    } else {
      const std::string path = Frame().Session().PreviewPath();
      if (!path.empty()) {
        CBrowseSession& session = Frame().Session();
        // The preview gives a path, while the list is searched by name: /a/x.jpg is looked up as
        // x.jpg. If that fails, a link whose target is this path is sought.
        int32_t index = session.FindItem(std::filesystem::path(path).filename().string());
        if (index < 0) index = session.FindLinkTarget(path);
        const CBrowseSession::ItemFacts item = session.Item(index);
        std::string realPath;
        CVfsManager& vfs = CVfsManager::Instance();
        // This also catches a preview picture that was not found in the list, as an item with a
        // negative index is not turned.
        if (item.index >= 0 && vfs.GetRealPath(path, realPath) && !realPath.empty()) {
          SetStatus(Frame(), TurningText(path));
          rotator.RotateByDegrees(realPath.c_str(), op->degrees, owner);
          // The real path is given back after the turn and before the refresh, so the list reads
          // the item once the VFS is done with it.
          vfs.ReleaseRealPath(path, TRUE, FALSE);
          session.RefreshItem(item.name);
        }
      }
    }
    // An empty text clears the message left by the last file.
    SetStatus(Frame(), std::string());
  }
  // Posted after the block, so the bracket, the busy cursor and the rotators are gone when the
  // frame handles it.
  Frame().PostToFrame(WM_VMB_SELCHANGED, 1, 0);
}
