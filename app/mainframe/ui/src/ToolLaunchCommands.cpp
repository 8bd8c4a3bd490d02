/*
 * Runs two tools on the selected items of the browse session: the batch renamer, and a stamping
 * library that is loaded for the length of one command. Both handlers turn the selection into a
 * list of paths, pass the whole list to the tool, and then bring the session up to date, by giving
 * its items their new names or by asking for a refresh. The enabled state of batch rename is kept
 * in m_cache, which a new folder or a new selection marks dirty so that the next update works it
 * out again.
 */
#include "mainframeui/ToolLaunchCommands.h"

#include <vector>

#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "appcommon/PrintMatching.h"
#include "appcore/ProgramIds.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "mainframe/ToolLaunchRules.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "platform/uiframe/CmdTarget.h"
#include "renamer/RenamerApi.h"
#include "res/Vmb_Res.h"
#include "stamper/StamperApi.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"

namespace toollaunchcmd {

constexpr UINT kTextEditorObject = res::Vmb_Res::text::EditorObjectNotEnhanced;
constexpr UINT kTextProject = res::Vmb_Res::text::ProjectNotEnhanced;
constexpr UINT kTextRaw = res::Vmb_Res::text::RawRefused;
constexpr UINT kTextReadOnly = res::Vmb_Res::text::ReadOnlyChange;
constexpr UINT kTextCannotChange = res::Vmb_Res::text::NotChanged;
constexpr UINT kTextPrintMatching = res::Vmb_Res::text::PrintMatching;
constexpr char kStamperLibrary[] = "Stamper.dll";
constexpr char kStamperEntry[] = "ksStampers";

// The stamp library's entry: host instance, the pictures, the stamp index
// (0 to 12) and the parent window; answers 0, 1 or 2.
using StampersFn = decltype(&ksStampers);

// Holds the path set through UseStamperPath for the life of the process. While it is empty, Stamp
// resolves kStamperLibrary as a module path instead.
std::string& StamperPath() {
  static std::string path;
  return path;
}

// Replaces the first "%s" by plain text substitution, so a percent sign inside the path is never
// read as a format. "%s is read-only. Change it?" with a.jpg gives "a.jpg is read-only. Change
// it?"; a text without the mark gets the path on a new line below it.
std::string WithPath(const std::string& text, const std::string& path) {
  const size_t at = text.find("%s");
  return at == std::string::npos ? text + "\n" + path : text.substr(0, at) + path + text.substr(at + 2);
}

// Judges by the name alone. kinds starts at 0, so a lookup that writes nothing leaves the answer
// false.
bool IsRawName(const char* name) {
  DWORD kinds = 0;
  appcore::GetFileTypeEx(name, &kinds);
  return (kinds & piccmd::kRawFlag) != 0;
}

}  // namespace toollaunchcmd

using namespace toollaunchcmd;

void CToolLaunchCommands::UseStamperPath(const std::string& path) { StamperPath() = path; }

CToolLaunchCommands::CToolLaunchCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(toollaunch::kCmdBatchRename, [this] { BatchRename(); });
  OnUpdateCommandUI(toollaunch::kCmdBatchRename, [this](CCmdUI* ui) { UpdateBatchRename(ui); });
  // The id is captured by value because the loop variable changes with each round; every handler
  // keeps its own stamp command.
  for (UINT id = toollaunch::kCmdStampFirst; id <= toollaunch::kCmdStampLast; ++id)
    OnCommand(id, [this, id] { Stamp(id); });
}

void CToolLaunchCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }
void CToolLaunchCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

// Two ways through: sources that rule renaming out are refused at once, while in the others the
// kinds of the selected items decide and the answer is cached.
void CToolLaunchCommands::UpdateBatchRename(CCmdUI* ui) {
  const int source = Session().SourceType();
  int entry = -1;
  if (!Session().HasModel() || Session().IsReadOnly() || source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_ALBUM ||
      source == VFS_SOURCE_ZIP) {
    // The lookup is made here only to get the entry. Marking it dirty afterwards keeps this
    // refusal from being reused once the session shows a source that allows renaming.
    m_cache.Lookup(ui, &entry);
    ui->Enable(FALSE);
    m_cache.SetDirty(entry, TRUE);
    return;
  }
  // A false answer ends the update here, which spares the walk over the selection below.
  if (!m_cache.Lookup(ui, &entry)) return;
  std::vector<int> kinds;
  const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
  for (int32_t i = 0; i < selection->GetCount(); ++i)
    if (const CBrowseSession::ItemFacts item = selection->GetFacts(i); item.index >= 0) kinds.push_back(item.kind);
  const BOOL on = toollaunch::CanBatchRename(source, false, kinds) ? TRUE : FALSE;
  ui->Enable(on);
  m_cache.SetEnabled(entry, on);
}

// Passes the full paths of the selection to the renamer and reads the new names back from the same
// vector. indexes and names are filled together, so position i in both means the same item.
void CToolLaunchCommands::BatchRename() {
  CCommandHost& frame = Frame();
  if (!frame.Session().HasModel()) return;
  piccmd::Bracket bracket(frame.Session());
  std::vector<int32_t> indexes;
  std::vector<std::string> names;
  bool allFolders = true, anyExif = false;
  {
    // The inner scope ends the life of the selection object before the session lets go of its
    // files and the renamer starts.
    const auto selection = frame.Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
    if (selection->GetCount() == 0) return;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      if (item.index < 0) continue;
      indexes.push_back(item.index);
      names.push_back(platform::JoinPath(frame.Session().Folder(), item.name));
      // Folders never count towards anyExif. Two folders and one picture with the flag give
      // allFolders false and anyExif true, so the renamer receives 0 and 1.
      if (item.kind != toollaunch::kKindFolder) {
        allFolders = false;
        if (item.flags & toollaunch::kFlagExif) anyExif = true;
      }
    }
  }
  // The selection can be non-empty and still leave nothing here, when every item in it had a
  // negative index.
  if (indexes.empty()) return;
  // Must come before the renamer runs, since a file still held open could refuse its new name.
  frame.Session().LetGoOfFiles();
  std::string dataFolder;
  appcore::GetDataFolder(dataFolder, 0);
  dataFolder = platform::RemoveTrailingSeparator(dataFolder);
  const size_t passed = names.size();
  const int result = AutoReEx(frame.WindowHandle(), names, dataFolder.c_str(), allFolders ? 1 : 0, anyExif ? 1 : 0);
  if (result == IDOK) {
    // RenameItems pairs names with indexes by position, so a list of another length cannot be
    // matched and is not applied.
    if (names.size() != passed) return;
    CBrowseSession& session = frame.Session();
    const bool described = session.RenameItems(indexes, names);
    session.ItemsChanged();
    if (described) session.StoreDescriptions();
  }
  // Reached after a cancelled dialog as well as after a finished rename.
  frame.PostToFrame(appcore::kMsgSelectionChanged, 0, 0);
}

// Filters the selected pictures into a list of real paths, then loads the library and stamps them
// all in one call. Once real paths have been asked for, each exit releases them first.
void CToolLaunchCommands::Stamp(UINT command) {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
  if (!selection) return;
  const int32_t count = selection->GetCount();
  if (count == 0) return;
  std::vector<std::string> files;
  // The print image matching warning comes once per command, for the first
  // picture that carries such data; the picture is still stamped.
  bool warnPrintMatching = frame.Preferences().EnablePIM != 0;
  for (int32_t i = 0; i < count; ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    if (item.index < 0) continue;
    const std::string path = selection->GetRealPath(i);
    // Inside this switch, continue moves on to the next picture, while break only leaves the
    // switch and lets the picture go through the checks below.
    switch (toollaunch::ClassifyStampItem(path, IsRawName(item.name.c_str()))) {
      case toollaunch::StampItem::SkipEmpty: continue;
      case toollaunch::StampItem::SkipEditor:
        piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, WithPath(piccmd::AppText(kTextEditorObject, "%s"), path));
        continue;
      case toollaunch::StampItem::SkipRaw:
        // The refusal is shown only when the raw picture is the whole selection. With three
        // pictures chosen, a raw one among them is passed over without a message.
        if (count == 1) piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, piccmd::AppText(kTextRaw, ""));
        continue;
      case toollaunch::StampItem::SkipProject:
        piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, WithPath(piccmd::AppText(kTextProject, "%s"), path));
        continue;
      case toollaunch::StampItem::Take: break;
    }
    // The flag is tested first, so no file is examined when the preference is off or the warning
    // has already been given.
    if (warnPrintMatching && IsPimImageFile(path)) {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       piccmd::AppText(kTextPrintMatching, "This picture holds print image matching data, which no "
                                                           "longer fits it once it is changed."));
      warnPrintMatching = false;
    }
    const DWORD attributes = GetFileAttributes(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a failed query would
    // look like a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      // A read-only picture is stamped only when the user lets it change;
      // otherwise nothing is stamped at all.
      if (piccmd::ShowText(frame, MB_YESNO | MB_ICONQUESTION,
                           WithPath(piccmd::AppText(kTextReadOnly, "%s is read-only. Change it?"), path)) != IDYES) {
        selection->ReleaseRealPaths(FALSE);
        return;
      }
      if (!SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                         WithPath(piccmd::AppText(kTextCannotChange, "%s cannot be changed."), path));
        selection->ReleaseRealPaths(FALSE);
        return;
      }
    }
    files.push_back(path);
  }
  if (files.empty()) {
    selection->ReleaseRealPaths(FALSE);
    return;
  }
  const std::string library = StamperPath().empty() ? platform::ResolveModulePath(kStamperLibrary).string()
                                                    : StamperPath();
  HMODULE module = LoadLibrary(library.c_str());
  if (!module) {
    selection->ReleaseRealPaths(FALSE);
    return;
  }
  // The list is passed by address and has to outlive the call. The stamp index is the distance
  // from the first command, so the third stamp command passes 2. If the entry is not found, the
  // steps below still run.
  if (auto run = reinterpret_cast<StampersFn>(GetProcAddress(module, kStamperEntry)))
    run(GetModuleHandle(nullptr), &files, int(command - toollaunch::kCmdStampFirst), frame.WindowHandle());
  // Only after run has returned, because its code lives in the library being unloaded.
  FreeLibrary(module);
  // The stamped pictures go back where they came from.
  selection->ReleaseRealPaths(FALSE);
  frame.Session().RequestRefresh();
  frame.PostToFrame(appcore::kMsgSelectionChanged, 1, 0);
}
