/*
 * Carries out three commands on the selected files: saving the frames of a multi-frame picture,
 * writing out the voice notes held in pictures, and opening files with the desktop's programs.
 * Each handler opens a command bracket, takes the selection and turns its entries into plain paths
 * through FileOfEntry before it does any work. Whether the commands are enabled comes from the
 * browsecmd rules, and a cache keeps those answers until the selection or the folder changes.
 * Handlers that write files ask for a refresh afterwards so that the list shows the new ones.
 */
#include "mainframeui/SelectionFileCommands.h"

#include <filesystem>

#include <wx/utils.h>

#include "VmbExif/VmbExif.h"
#include "appcore/MessageBoxes.h"
#include "browser/FileSelection.h"
#include "files/PathUtils.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/k32File.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframe/FrameSaver.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/SaveFramesDlg.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/CommandLine.h"
#include "vfs/VfsManager.h"

namespace {

constexpr INT kShow = 5;  // SW_SHOW


// The file an entry of the selection stands for: a shortcut's target, else
// the entry's file on disk.
std::string FileOfEntry(CFileSelection& selection, int32_t i) {
  // The result may be empty, so each caller tests the path before using it.
  const BrowserItemFacts item = selection.GetFacts(i);
  if (item.flags & browsecmd::kFlagShortcut) return item.target;
  return selection.GetRealPath(i);
}

// The file data of k32File, freed when it goes.
struct FileData {
  // Null until a load succeeds, and the destructor frees only what is set, so SaveFrames can
  // return early without cleaning up. Keep one holder per handle: a copy of this struct would free
  // the same data twice.
  HGLOBAL data = nullptr;
  ~FileData() {
    if (data) k32FileFreeFileData(data);
  }
};

}  // namespace

CSelectionFileCommands::CSelectionFileCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(browsecmd::kSaveFrames, [this] { SaveFrames(); });
  OnCommand(browsecmd::kSaveVoiceNotes, [this] { SaveVoiceNotes(); });
  OnCommand(browsecmd::kOpenWithProgram, [this] { OpenWithProgram(); });
  for (UINT id : {browsecmd::kSaveFrames, browsecmd::kSaveVoiceNotes, browsecmd::kOpenWithProgram})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

void CSelectionFileCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CSelectionFileCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CSelectionFileCommands::UpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  // The voice-note rule is asked each time; the others keep their answer
  // until the selection or the folder changes.
  const bool cached = id != browsecmd::kSaveVoiceNotes;
  // Lookup fills in the cache slot that SetEnabled needs further down. A false return ends the
  // update here, without asking the rules. For the voice-note command the slot stays -1 and is not
  // used.
  int entry = -1;
  if (cached && !m_cache.Lookup(ui, &entry)) return;
  const std::optional<browsecmd::CommandState> state = browsecmd::CommandStateOf(id, browsecmd::GatherFacts(Frame(), id));
  // Without a state the item is left as it is and nothing is stored in the cache.
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  if (cached) m_cache.SetEnabled(entry, state->enabled ? TRUE : FALSE);
}

void CSelectionFileCommands::SaveFrames() {
  const HWND owner = Frame().WindowHandle();
  CBrowseSession::CommandBracket bracket(Frame().Session());
  const auto selection = Frame().Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
  if (!selection) return;
  if (selection->GetCount() < 1) return;
  // Only the first selected picture is split into frames; further entries are ignored.
  const std::string source = FileOfEntry(*selection, 0);
  if (source.empty()) return;

  const std::filesystem::path sourcePath(source);
  std::string extension, base;
  files::SplitFileExtension(sourcePath.filename().string(), &extension, &base);
  // A name that ends in a bare dot has no real extension, and keeping the dot would put it at the
  // end of the pattern and of each frame's name.
  if (extension == ".") extension.clear();
  CSaveFramesDlg dlg(Frame().Window());
  dlg.m_fileName = sourcePath.filename().string();
  dlg.m_folder = sourcePath.parent_path().string();
  dlg.m_baseName = base;
  // For "scan.tif" the dialog gets the base "scan" and the pattern "_#.tif". The pattern is not
  // read back: FrameFileName builds the real names from the output base, number, count and
  // extension.
  dlg.m_pattern = "_#" + extension;
  if (dlg.DoModal() != IDOK) return;

  FileData data;
  // Loaded once, after the dialog, so cancelling costs no load; the same data then serves each
  // frame.
  data.data = kfFileGetFileData(source.c_str(), nullptr);
  if (!data.data) {
    appcore::ReportDllErrorById(owner, 0);
    return;
  }
  const int count = browsecmd::FrameCountOf(data.data);
  // The folder gets a slash only when it lacks one: "/home/a" with base "scan" gives
  // "/home/a/scan", while "/" gives "/scan".
  std::string outputBase = dlg.m_folder;
  if (outputBase.empty() || outputBase.back() != '/') outputBase += '/';
  outputBase += dlg.m_baseName;
  // Tested for the whole count before the first write, so a path that is too long leaves no
  // partial set behind. The error is recorded first because the report takes no text of its own.
  if (!browsecmd::FrameNamesFit(outputBase, count)) {
    c32SetDLLErrInfo(outputBase.c_str(), browsecmd::kErrorPathTooLong, browsecmd::kErrorModule, 0, 0, __LINE__);
    appcore::ReportDllErrorById(owner, 0);
    return;
  }
  {
    // This inner scope ends the busy cursor and the second bracket before the refresh is requested
    // below.
    CBrowseSession::CommandBracket loop(Frame().Session());
    wxBusyCursor wait;
    for (int number = 1; number <= count; ++number) {
      // Frames count from 1 up to and including the count, and only a result of 1 means success.
      if (browsecmd::SaveOneFrame(source, number, data.data, browsecmd::FrameFileName(outputBase, number, count, extension)) != 1) {
        appcore::ReportDllErrorById(owner, 0);
        // The frames saved so far stay; the folder shows them.
        break;
      }
    }
  }
  // Also reached when a frame failed, since earlier frames may already be on disk.
  Frame().PostToFrame(WM_VMB_SELCHANGED, 0, 0);
  Frame().Session().RequestRefresh();
}

void CSelectionFileCommands::SaveVoiceNotes() {
  if (!Session().HasModel()) return;
  const HWND owner = Frame().WindowHandle();
  // Declared outside the block so that the refresh can wait until the bracket has closed, and is
  // left out when nothing was written.
  int written = 0;
  {
    CBrowseSession::CommandBracket bracket(Frame().Session());
    if (!browsecmd::CheckShownFolderWritable(Frame())) return;
    // The files are taken first: the questions below let the window run,
    // and the list may be read again meanwhile.
    const auto selection = Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
    if (!selection) return;
    std::vector<std::string> pictures;
    for (int32_t i = 0; i < selection->GetCount(); ++i) pictures.push_back(FileOfEntry(*selection, i));
    // One question object serves the whole loop, so an answer meant for all files can carry over
    // to the next picture.
    CApplyToAllDlg question(Frame().Window());
    CVmbExifObj exif;
    for (const std::string& path : pictures) {
      // This call must come before fnGetAudioToFile, which is given no picture path and so works
      // on the picture last handed to this object.
      if (path.empty() || !exif.fnIsAudioExist(path.c_str(), 1)) continue;
      const std::string wav = browsecmd::VoiceNoteFileName(path);
      std::error_code ec;
      // symlink_status does not follow links, so a link whose target is gone still counts as an
      // existing file and the user is asked. If the status can't be read, the file counts as
      // absent and the write below is tried.
      if (std::filesystem::exists(std::filesystem::symlink_status(wav, ec))) {
        const int answer = question.Ask(wav.c_str(), nullptr);
        // Stopping keeps the notes already written, skipping goes on to the next picture, and
        // other answers fall through and write over the file.
        if (answer == kApplyStop) break;
        if (answer == kApplySkip) continue;
      }
      if (exif.fnGetAudioToFile(wav.c_str())) {
        ++written;
      } else {
        // A failure is reported but, unlike in SaveFrames, the remaining pictures are still tried.
        appcore::ReportDllErrorById(owner, 0);
      }
    }
  }
  if (written > 0) Frame().Session().RequestRefresh();
}

void CSelectionFileCommands::OpenWithProgram() {
  CBrowseSession::CommandBracket bracket(Frame().Session());
  const auto selection =
      Frame().Session().Selection(SELECT_SELECTED, kSelectAllKinds & ~DWORD{browsecmd::kKindFolder}, true);
  if (!selection) return;
  // A shortcut opens its target; the paths are taken before any message
  // lets the window run.
  std::vector<std::string> paths;
  for (int32_t i = 0; i < selection->GetCount(); ++i) paths.push_back(FileOfEntry(*selection, i));
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    // The desktop opens the file by its path as one argument; "edit" and
    // "play" are tried when it knows no program for opening.
    INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", path.c_str(), "", nullptr, kShow));
    for (const char* verb : {"edit", "play"}) {
      // Another verb is tried only when no program is associated; success or a different error
      // ends the search.
      if (result != SE_ERR_NOASSOC) break;
      result = reinterpret_cast<INT_PTR>(ShellExecute(nullptr, verb, path.c_str(), "", nullptr, kShow));
    }
    if (result == SE_ERR_NOASSOC)
      appcore::ShowMessageBoxById(Frame().WindowHandle(), browsecmd::kIdsNoProgram, MB_OK | MB_ICONEXCLAMATION,
                                  appcore::kMbNumber1, appcore::kMbNumber2, 0);
  }
}
