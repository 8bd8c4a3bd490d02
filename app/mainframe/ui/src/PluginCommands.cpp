/*
 * Runs picture plug-ins and the effects of a settings library on one picture. RunOnSelection leads
 * a command to RunEffect, RunCalendar or RunPictureFilter, and the services set in the constructor
 * reach RunPictureFilter without a selection. Each runner decodes the file into a buffer and a
 * palette, calls the tool and frees what it received. Filters and effects pass their result to
 * WriteBack, which settles the target with the user, writes a temporary file and copies it over.
 * The calendar writes nothing back; its palette and resolution reach PluginHostCallback through
 * g_calendarHost.
 */
#include "mainframeui/PluginCommands.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include <algorithm>

#include "Mailgate/Mailgate.h"
#include "res/Vmb_Res.h"
#include "VmbComm/FileDialogs.h"
#include "appcore/MessageBoxes.h"
#include "VmbExif/VmbExif.h"
#include "appcore/FileKinds.h"
#include "browser/FileSelection.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32File/k32File.h"
#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "appcommon/PrintMatching.h"
#include "k32FeUI_s/k32FeUI.h"
#include "kpibase/KpiHost.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "mainframe/RedEyeSettings.h"
#include "exifcarry/ExifCarry.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "print/SendFilesByEmail.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// Texts.
constexpr UINT kTextNoLibrary = 4029;
constexpr UINT kTextNoEntry = 21010;
constexpr UINT kTextImageType = 21011;
constexpr UINT kTextNotRead = res::Vmb_Res::text::NotDecoded;
constexpr UINT kTextNoFileData = res::Vmb_Res::text::NotRead;
// The common library's "not enough memory".
constexpr UINT kTextNoMemory = 1001;
constexpr UINT kTextNotWritten = res::Vmb_Res::text::CannotOpen;
constexpr UINT kTextReadOnly = res::Vmb_Res::text::ReadOnlyChange;
constexpr UINT kTextCannotChange = res::Vmb_Res::text::NotChanged;
constexpr UINT kTextRaw = res::Vmb_Res::text::RawRefused;

// Any one of these bits refuses the item in CanRunPluginOn; together they make 0x10C.
constexpr DWORD kFlagsRefused = 0x4 | 0x8 | 0x100;

// Only the first %s is replaced. A text without one gets the path on a line of its own, so the
// message names the file in either case.
std::string WithPath(const std::string& text, const std::string& path) {
  const size_t at = text.find("%s");
  return at == std::string::npos ? text + "\n" + path : text.substr(0, at) + path + text.substr(at + 2);
}

// Judged by the kind bits reported for the name. The bits start at 0, so a name for which nothing
// is reported counts as not raw.
bool IsRawPicture(const char* name) {
  DWORD kinds = 0;
  appcore::GetFileTypeEx(name, &kinds);
  return (kinds & piccmd::kRawFlag) != 0;
}

// The error code keeps is_regular_file from throwing; a file that cannot be examined counts as not
// installed. The disk is asked at each call, so a plug-in added or removed while the program runs
// is noticed.
bool PluginInstalled(const std::string& name) {
  const std::filesystem::path file = KpiPluginPath(name);
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

// The picture a calendar run works on: its palette and resolution (dots per
// inch), answered to the plug-in when it asks for the source's information.
struct CalendarHostState {
  HPALETTE palette = nullptr;
  // These values stand when the file gives no positive resolution.
  int32_t xResolution = 120;
  int32_t yResolution = 120;
};
// PluginHostCallback reads this global during a calendar run. RunCalendar resets it first and
// takes the palette out before deleting it, so filter and effect runs, which share the callback,
// find a null palette here.
CalendarHostState g_calendarHost;

// What the host answers the plug-in during its action: one picture.
int PluginHostCallback(int code, INT_PTR owner, INT_PTR, void* out) {
  if (code == KPICB_OBJECT_COUNT && out) *static_cast<int*>(out) = 1;
  if (code == KPICB_SOURCE_INFO && out) {
    auto* record = static_cast<uint8_t*>(out);
    // The fields are copied as bytes to fixed offsets, the palette handle at the very start, so
    // the record needs no particular alignment.
    std::memcpy(record, &g_calendarHost.palette, sizeof g_calendarHost.palette);
    std::memcpy(record + KPI_SOURCE_INFO_XDPI, &g_calendarHost.xResolution, sizeof(int32_t));
    std::memcpy(record + KPI_SOURCE_INFO_YDPI, &g_calendarHost.yResolution, sizeof(int32_t));
  }
  // The host's colour chooser; -1 when the user cancelled it.
  if (code == KPICB_CHOOSE_COLOR)
    return out && k32ChooseColor(reinterpret_cast<HWND>(owner), static_cast<COLORREF*>(out)) ? 1 : -1;
  // The object count and the source information end here too, and a code not handled above gets
  // the same answer.
  return 1;
}

int PluginReadGoesOn(int, void*) { return 1; }

// The effect settings library, loaded once by its full path in the
// program folder; null when it is not installed.
HMODULE EffectLibrary() {
  // The initializer runs at the first call and its result is kept, a null one included: a library
  // installed later is not seen until the program starts again.
  static HMODULE lib = [] {
    const std::filesystem::path file = platform::ResolveModulePath("k32FeUI_s");
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec) ? LoadLibrary(file.c_str()) : nullptr;
  }();
  return lib;
}

// Asks where the result goes: the path itself (after the user agreed to
// replace it) or another name; empty when the user gave up.
std::string ChoosePluginTarget(CCommandHost& frame, const std::string& path) {
  CPathMessageDlg ask(frame.Window());
  const INT_PTR answer = ask.DoModal(path);
  if (answer == IDOK) return path;
  // No means "under another name" here and leads to the save prompt. Any other answer gives the
  // empty path, which WriteBack takes as a refusal.
  if (answer != IDNO) return {};
  return piccmd::AskSavePath(frame.WindowHandle(), path, std::string(platform::PathExtension(path)));
}

}  // namespace

namespace plugincmd {

namespace {

// The plug-in files of the commands, "<name>.kpi" in the program's plugin/
// folder (the build's program check reads these names).
constexpr char kLensPlugin[] = "Barrelfix";
constexpr char kRedEyePlugin[] = "redeye";
constexpr char kCleaningPlugin[] = "cleanBKN";
constexpr char kCalendarPlugin[] = "calendar";

constexpr struct {
  UINT command;
  const char* plugin;
} kPluginOfCommand[] = {
    {kCmdLensDistortion, kLensPlugin},
    {kCmdRedEye, kRedEyePlugin},
    {kCmdBackgroundCleaning, kCleaningPlugin},
    {kCmdCalendar, kCalendarPlugin},
};

}  // namespace

// A command outside the table gives an empty name. The effects have no entry, which is why
// RunOnSelection looks for a plug-in file only when the command is not an effect.
std::string PluginOf(UINT command) {
  for (const auto& entry : kPluginOfCommand)
    if (entry.command == command) return entry.plugin;
  return {};
}

bool IsPluginInstalled(const std::string& name) { return PluginInstalled(name); }

// The kind must equal the image kind exactly; an extra kind bit refuses the item, unlike a mask
// test. CanRunOnSelection gathers the arguments from the session.
bool CanRunPluginOn(bool online, int selected, int kind, DWORD flags, bool raw) {
  return online && selected == 1 && static_cast<DWORD>(kind) == piccmd::kKindImage &&
         !(flags & kFlagsRefused) && !raw;
}

}  // namespace plugincmd

CPluginCommands::CPluginCommands(CCommandHost& frame) : CFrameCommands(frame) {
  // Both services hold this object's pointer, so they may be called only while it lives. Their
  // answer tells whether a picture was written.
  frame.Services().removeRedEye = [this](const std::string& path) { return RunRedEye(path); };
  frame.Services().runPictureFilter = [this](const std::string& plugin, const std::string& path) {
    return RunPictureFilter(plugin, path);
  };
  using namespace plugincmd;
  for (UINT command : {kCmdBackgroundCleaning, kCmdLensDistortion, kCmdCalendar, kCmdRedEye}) {
    // The command is captured by value, because the loop variable is gone by the time the handler
    // runs.
    OnCommand(command, [this, command] { RunOnSelection(command); });
    OnUpdateCommandUI(command, [this, command](CCmdUI* ui) {
      ui->Enable(PluginInstalled(PluginOf(command)) && CanRunOnSelection());
    });
  }
  // The effects, when the effect settings library is in the program folder.
  OnCommandRange(kCmdFirstEffect, kCmdLastEffect, [this](UINT command) { RunOnSelection(command); });
  // One handler serves the whole range, while the enable rule is set for each id, the last one
  // included. The library is tested first, so the first such update is what may load it.
  for (UINT command = kCmdFirstEffect; command <= kCmdLastEffect; ++command)
    OnUpdateCommandUI(command, [this](CCmdUI* ui) { ui->Enable(EffectLibrary() != nullptr && CanRunOnSelection()); });
}

bool CPluginCommands::CanRunOnSelection() const {
  const CBrowseSession& session = Session();
  const std::vector<int32_t> selected = session.SelectedIndexes();
  // Unless exactly one item is selected, the session is asked for item -1. The index test below
  // keeps the raw check from running on facts that belong to no item.
  const CBrowseSession::ItemFacts item = session.Item(selected.size() == 1 ? selected[0] : -1);
  return plugincmd::CanRunPluginOn(session.IsOnline(), static_cast<int>(selected.size()), item.kind, item.flags,
                                   item.index >= 0 && IsRawPicture(item.name.c_str()));
}

void CPluginCommands::RunOnSelection(UINT command) {
  CCommandHost& frame = Frame();
  const bool effect = command >= plugincmd::kCmdFirstEffect && command <= plugincmd::kCmdLastEffect;
  const std::string name = plugincmd::PluginOf(command);
  if (!effect && !PluginInstalled(name)) return;
  piccmd::Bracket bracket(frame.Session());
  const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
  if (!selection || selection->GetCount() < 1) return;
  // Just the first picture of the selection is worked on; the enable rule asks for exactly one.
  const CBrowseSession::ItemFacts item = selection->GetFacts(0);
  const std::string path = item.IsShortcut() ? item.target : selection->GetRealPath(0);
  // The tool's dialog may reload the folder: the item is found again by name.
  const std::string itemName = item.name;
  if (!path.empty()) {
    // Tested again on the resolved path: for a shortcut this is the target's name, whereas the
    // enable rule looked at the item's own name.
    if (IsRawPicture(path.c_str())) {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       piccmd::AppText(kTextRaw, "Camera RAW files cannot be changed."));
    } else {
      if (effect) {
        // Effects are numbered from 0, so kCmdFirstEffect + 2 runs the third entry of the
        // library's table.
        RunEffect(static_cast<int>(command - plugincmd::kCmdFirstEffect), path);
        frame.Session().RefreshItem(itemName);
      } else if (command == plugincmd::kCmdCalendar) {
        RunCalendar(path);
      } else {
        // Cleaning differs from the other filters twice: a print matching picture brings a warning
        // first, which does not stop the run, and a written result clears the file undo.
        const bool cleaning = command == plugincmd::kCmdBackgroundCleaning;
        if (cleaning && frame.Preferences().EnablePIM && IsPimImageFile(path))
          appcore::ShowMessageBoxById(frame.WindowHandle(), kIdsPrintMatchingWarning, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
        // A cleaned picture cannot be brought back by the file undo: its
        // record of earlier moves and deletions no longer fits.
        if (RunPictureFilter(name, path) && cleaning) ClearFileUndo();
        frame.Session().RefreshItem(itemName);
      }
    }
  }
  // Released only after the tool has finished, since the path worked on may come from GetRealPath.
  selection->ReleaseRealPaths(TRUE);
  frame.Session().RequestRefresh();
  frame.PostToFrame(WM_VMB_SELCHANGED, 1, 0);
}

void CPluginCommands::ClearFileUndo() {
  Session().UndoHistory().Clear();
}

// Serves callers that bring a path of their own, so the checks made in RunOnSelection are
// repeated. A missing plug-in or an empty path fails without a message, a raw picture with one.
bool CPluginCommands::RunRedEye(const std::string& path) {
  if (path.empty() || !PluginInstalled(plugincmd::PluginOf(plugincmd::kCmdRedEye))) return false;
  if (IsRawPicture(path.c_str())) {
    piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION, piccmd::AppText(kTextRaw, "Camera RAW files cannot be changed."));
    return false;
  }
  return RunPictureFilter(plugincmd::PluginOf(plugincmd::kCmdRedEye), path);
}

void CPluginCommands::RunCalendar(const std::string& path) {
  CCommandHost& frame = Frame();
  // Starting from fresh values keeps the resolution of an earlier picture from reaching this run.
  g_calendarHost = CalendarHostState{};
  char formatName[16] = {};
  HGLOBAL fileData = kfFileGetFileData(path.c_str(), formatName);
  HPALETTE palette = nullptr;
  DWORD dataType = 0;
  HBUF32 source = nullptr;
  if (fileData) {
    // The file's resolution in dots per inch (the file data keeps dpi x 10000).
    const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
    // Adding 5000 rounds to the nearest whole number: 2999994 becomes 3004994 and gives 300, where
    // plain division would give 299.
    if (info->image.nXResolution > 0) g_calendarHost.xResolution = (info->image.nXResolution + 5000) / 10000;
    if (info->image.nYResolution > 0) g_calendarHost.yResolution = (info->image.nYResolution + 5000) / 10000;
    source = gfnReadFileToBuffer(fileData, &palette, &dataType, nullptr, &PluginReadGoesOn, 0);
    // The resolution had to be taken before this point, as info points into the file data.
    k32FileFreeFileData(fileData);
  }
  if (!source) {
    // A failed read may still have handed over a palette, so it is released on this path too.
    if (palette) pal32Delete(palette);
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     WithPath(piccmd::AppText(kTextNotRead, "The picture %s cannot be read."), path));
    return;
  }
  g_calendarHost.palette = palette;
  KPIHOSTRUN run;
  run.owner = frame.WindowHandle();
  run.src = source;
  run.imageType = static_cast<int>(dataType);
  run.flags = KPIACT_PREVIEW;
  run.wantResult = false;  // the calendar prints, copies or sets the wallpaper itself
  run.onChosenPicture = true;
  run.callback = &PluginHostCallback;
  KPIHOSTRESULT out;
  KpiRunPlugin(KpiPluginPath(plugincmd::PluginOf(plugincmd::kCmdCalendar)), run, out);
  // These three errors have a message; any other error value passes without one.
  if (out.error == KPIERR_LOAD)
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, piccmd::AppText(kTextNoLibrary, "The plug-in cannot be loaded."));
  else if (out.error == KPIERR_ENTRY)
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     piccmd::AppText(kTextNoEntry, "The plug-in does not answer as a plug-in must."));
  else if (out.error == KPIERR_IMAGE_TYPE)
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     piccmd::AppText(kTextImageType, "The plug-in does not work on this kind of picture."));
  // The plug-in may return the source buffer itself as its result; the comparison keeps it from
  // being freed twice.
  if (out.dest && out.dest != source) buf32Free(static_cast<HBUF32>(out.dest));
  buf32Free(source);
  // Cleared before the delete so that the callback cannot hand out a palette that no longer
  // exists.
  g_calendarHost.palette = nullptr;
  if (palette) pal32Delete(palette);
}

// Returns true only when a picture was written. newTarget is filled only when a cleaned picture
// was written under a path other than the given one; otherwise the caller's string stays as it
// was.
bool CPluginCommands::RunPictureFilter(const std::string& name, const std::string& path, std::string* newTarget) {
  CCommandHost& frame = Frame();
  auto warn = [&](UINT id, const char* fallback) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, piccmd::AppText(id, fallback));
  };
  const bool redEye = name == plugincmd::PluginOf(plugincmd::kCmdRedEye);
  const bool cleaning = name == plugincmd::PluginOf(plugincmd::kCmdBackgroundCleaning);
  char formatName[16] = {};
  HGLOBAL fileData = kfFileGetFileData(path.c_str(), formatName);
  // Cleaning has its own message for a file whose data cannot be had. The other filters go on with
  // a null source and end in the message below.
  if (!fileData && cleaning) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     WithPath(piccmd::AppText(kTextNoFileData, "%s could not be read."), path));
    return false;
  }
  HPALETTE palette = nullptr;
  DWORD dataType = 0;
  HBUF32 source = fileData ? gfnReadFileToBuffer(fileData, &palette, &dataType, nullptr, &PluginReadGoesOn, 0) : nullptr;
  if (fileData) k32FileFreeFileData(fileData);
  if (!source) {
    if (palette) pal32Delete(palette);
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     WithPath(piccmd::AppText(kTextNotRead, "The picture %s cannot be read."), path));
    return false;
  }
  KPIHOSTRUN run;
  run.owner = frame.WindowHandle();
  run.src = source;
  run.imageType = static_cast<int>(dataType);
  run.flags = KPIACT_PREVIEW;
  run.callback = &PluginHostCallback;
  // The red-eye settings of the last run come over the plug-in's defaults;
  // background cleaning starts from the options its last run left, and
  // offers sending its result only when mail can be sent.
  if (redEye) run.overlayOptions = [](void* block, size_t size) { LoadRedEyeSettings(block, size); };
  if (cleaning) {
    run.savedOptions = m_cleaningOptions;
    run.mailAvailable = kfnIsThereMAPI() != FALSE ? 1 : 0;
  }
  KPIHOSTRESULT out;
  KpiRunPlugin(KpiPluginPath(name), run, out);
  // The options are kept once the action has run, whatever it returned, but an empty block does
  // not replace earlier ones. The red-eye settings are stricter and need a result of 1.
  if (cleaning && out.actionRan && !out.options.empty()) m_cleaningOptions = out.options;
  // Kept before the question where the result goes, whatever the answer.
  if (redEye && out.actionRan && out.actionResult == 1) SaveRedEyeSettings(out.options.data(), out.options.size());
  auto* result = static_cast<HBUF32>(out.dest);
  bool written = false;
  if (out.error == KPIERR_LOAD) {
    warn(kTextNoLibrary, "The plug-in cannot be loaded.");
  } else if (out.error == KPIERR_ENTRY) {
    warn(kTextNoEntry, "The plug-in does not answer as a plug-in must.");
  } else if (out.error == KPIERR_IMAGE_TYPE) {
    warn(kTextImageType, "The plug-in does not work on this kind of picture.");
  } else if (out.actionRan && out.actionResult && result) {
    PluginWrite job;
    job.source = path;
    // The result is meant to replace the source unless KeepAs or the user's answer in WriteBack
    // changes the target.
    job.target = path;
    job.format = formatName;
    job.dataType = dataType;
    bool go = true;
    if (cleaning) {
      job.palette = palette;
      job.notWrittenText = kTextCannotChange;
      job.sourceMustRead = true;
      // The result goes by reference because the conversion may put another buffer in its place;
      // the release at the end then frees the right one.
      go = KeepAs(out.resultKind, job, result);
      // A conversion to an indexed picture comes with a palette of its own.
      if (go && job.palette != palette) {
        // The new palette takes over the local variable, so the single delete at the end covers it
        // and the old one must go here.
        if (palette) pal32Delete(palette);
        palette = job.palette;
      }
    }
    if (go) written = WriteBack(job, result);
    if (written && cleaning) {
      // Compared after the write, when job.target holds the name that WriteBack settled on.
      if (newTarget && job.target != path) *newTarget = job.target;
      if (out.showResult) {
        // The mail function gets a list of NUL-ended paths closed by an empty entry, so a single
        // path is followed by two NULs.
        std::string list = job.target;
        list += '\0';
        list += '\0';
        SendFilesByEmail(frame.WindowHandle(), list.c_str());
      }
    }
  }
  if (result) buf32Free(result);
  buf32Free(source);
  if (palette) pal32Delete(palette);
  return written;
}

// Changes the job and the buffer to the kind of result the user chose. On a failed conversion it
// returns false before the type, format and target of the job are touched.
bool CPluginCommands::KeepAs(int kind, PluginWrite& job, HBUF32& result) {
  if (kind == KPI_RESULT_KEEP) return true;
  // A grey TIF file, a black and white GIF file (TIF when GIF files cannot
  // be written), or black and white in the picture's own format.
  DWORD to = IMGTYPE_BILEVEL;
  std::string ext = job.format;
  if (kind == KPI_RESULT_TIF) {
    to = IMGTYPE_GREY8;
    ext = "TIF";
  } else if (kind == KPI_RESULT_GIF) {
    // A format id of 0 means that GIF is not available, and TIF takes its place.
    ext = k32FileGetFormatID("GIF", 0) ? "GIF" : "TIF";
  }
  // Both the buffer and the palette are passed by address, since the conversion can replace
  // either; the caller compares the palettes afterwards.
  if (!gfnConvertDataType(&result, &job.palette, job.dataType, to)) {
    appcore::FormatMessageBox(Frame().WindowHandle(), kTextNoMemory, MB_OK | MB_ICONSTOP);
    return false;
  }
  job.dataType = to;
  job.format = ext;
  // The format name doubles as the extension: "/a/scan.jpg" kept as TIF goes to "/a/scan.TIF". The
  // source path stays in the job, because the metadata is read from there.
  job.target = std::filesystem::path(job.source).replace_extension(ext).string();
  return true;
}

// For a result that goes back to its own file: source and target are the same, so an existing
// picture brings up the replace question. A null format name becomes an empty one.
bool CPluginCommands::WriteBack(const std::string& path, const char* formatName, DWORD dataType, HBUF32 result) {
  PluginWrite job;
  job.source = job.target = path;
  job.format = formatName ? formatName : "";
  job.dataType = dataType;
  return WriteBack(job, result);
}

// The order is target, read-only question, source check, metadata question, temporary file, copy.
// Until the copy the target's contents are untouched, so a refusal at any question leaves the old
// picture as it was.
bool CPluginCommands::WriteBack(PluginWrite& job, HBUF32 result) {
  CCommandHost& frame = Frame();
  bool written = false;
  std::string target = job.target;
  // With an error code exists does not throw; a path that cannot be checked counts as absent and
  // is not asked about.
  std::error_code existsError;
  // A file that is there is replaced only after the question.
  if (std::filesystem::exists(target, existsError)) target = ChoosePluginTarget(frame, target);
  bool go = !target.empty();
  // Read after the target is settled, because the user may have picked another file. A new file
  // has no attributes and skips the question.
  const DWORD attributes = go ? GetFileAttributesA(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    go = piccmd::ShowText(frame, MB_YESNO | MB_ICONQUESTION,
                          WithPath(piccmd::AppText(kTextReadOnly, "%s is read-only. Change it?"), target)) == IDYES;
    // This sets the whole attribute set to normal, so other attributes go along with the read-only
    // one.
    if (go && !SetFileAttributes(target.c_str(), FILE_ATTRIBUTE_NORMAL)) {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       WithPath(piccmd::AppText(kTextCannotChange, "%s cannot be changed."), target));
      go = false;
    }
  }
  if (go && job.sourceMustRead) {
    // The picture may have gone while the dialog was open.
    HGLOBAL fileData = kfFileGetFileData(job.source.c_str(), nullptr);
    if (!fileData) {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       WithPath(piccmd::AppText(kTextNoFileData, "%s could not be read."), job.source));
      go = false;
    } else {
      k32FileFreeFileData(fileData);
    }
  }
  // The photo's metadata, read once: a photo whose EXIF data the new
  // picture would not carry is asked about first.
  const std::string segments = go ? metadata::ReadMetadataSegments(job.source) : std::string();
  // The segments are already in memory at this point. They must be read before the copy, since
  // source and target may be one file and its old metadata would be gone afterwards.
  if (go && !piccmd::MayWriteWithoutExif(frame, job.source, segments)) go = false;
  // Hands the settled name back to the caller, which needs it for newTarget and for the mail. It
  // is empty when the user gave up.
  job.target = target;
  if (go) {
    std::error_code ec;
    const std::filesystem::path folder = platform::PrivateTempRoot(ec);
    char temp[MAX_PATH] = {};
    int rc = 0;
    if (!folder.empty() && GetTempFileName(folder.c_str(), "bkn", 0, temp)) {
      // Plug-in results are written without a JFIF segment; the other
      // JPEG options are the user's (the source's own quality where the
      // user has set none).
      KFJPEGOPTIONS jpeg{};
      kfFileGetJpegOptionsFor(job.source.c_str(), &jpeg);
      jpeg.bJfif = 0;
      // The format follows job.format and not the extension of the chosen name, so another name
      // typed in the save prompt does not convert the picture.
      rc = kfFileWriteBufferJpeg(temp, k32FileGetFormatID(job.format.c_str(), 0), result, job.palette, job.dataType,
                                 0, 0, &jpeg, nullptr, nullptr);
    }
    if (rc == KF_ABORTED) {
      // Stopped by the user: nothing to say.
    } else if (rc != KF_OK) {
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       WithPath(piccmd::AppText(job.notWrittenText, "The picture could not be written to %s."), temp));
    } else {
      // The metadata goes into the temporary file first, so the target receives picture and
      // metadata in one copy.
      metadata::CarryMetadata(temp, segments);
      // The private temporary file is the user's alone: the copy takes the
      // mode of the file it replaces, or a new file's.
      std::error_code modeError;
      CVfsManager& vfs = CVfsManager::Instance();
      // The mode is set before the copy, and a failure there stops the copy from being made.
      written = platform::GiveTargetMode(temp, target, modeError) && vfs.CopyFile(temp, target, FALSE) != 0;
    }
    // GetTempFileName creates the file as well as the name, so it is removed after a failed or
    // stopped write too. An empty name means there is none.
    if (temp[0]) CVfsManager::Instance().DeleteFile(temp, FALSE);
  }
  return written;
}

bool CPluginCommands::RunEffect(int index, const std::string& path) {
  CCommandHost& frame = Frame();
  HMODULE lib = EffectLibrary();
  auto query = lib ? reinterpret_cast<PFN_k32FeQueryItems>(GetProcAddress(lib, "k32FeQueryItems")) : nullptr;
  auto action = lib ? reinterpret_cast<PFN_k32FeDoAction>(GetProcAddress(lib, "k32FeDoAction")) : nullptr;
  DSFEITEM* items = nullptr;
  // The test order matters: query is called only once both entry points are found, and the count
  // must match FE_ITEM_COUNT before the table is indexed. A library with a table of another size
  // is refused.
  if (!query || !action || query(&items) != FE_ITEM_COUNT || !items || index < 0 || index >= FE_ITEM_COUNT) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, piccmd::AppText(kTextNoLibrary, "The plug-in cannot be loaded."));
    return false;
  }
  const DSFEITEM& item = items[index];
  // The settings dialogs preview through the program folder's server.
  KpiRegisterPreviewServer(platform::ResolveModulePath("Dualview"));
  char formatName[16] = {};
  HGLOBAL fileData = kfFileGetFileData(path.c_str(), formatName);
  HPALETTE palette = nullptr;
  DWORD dataType = 0;
  HBUF32 source = fileData ? gfnReadFileToBuffer(fileData, &palette, &dataType, nullptr, &PluginReadGoesOn, 0) : nullptr;
  if (fileData) k32FileFreeFileData(fileData);
  bool written = false;
  if (!source) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     WithPath(piccmd::AppText(kTextNotRead, "The picture %s cannot be read."), path));
  } else if (!(static_cast<DWORD>(item.nImageTypeMask) & dataType)) {
    // Each effect lists the picture types it accepts as a bit mask, and the type of this picture
    // is not among them.
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     piccmd::AppText(kTextImageType, "The plug-in does not work on this kind of picture."));
  } else {
    DSAIK32PCB host{};
    host.pProcessCBFct = &PluginHostCallback;
    void* result = nullptr;
    // The dialog opens on the effect's own defaults.
    std::vector<unsigned char> options(static_cast<size_t>(std::max(item.nOptionSize, 4)), 0);
    // The options buffer has at least 4 bytes, even for an effect that declares none, and starts
    // as zeros. Those zeros are the settings when the library has no k32FeDoGetInfo.
    auto defaults = reinterpret_cast<PFN_k32FeDoGetInfo>(GetProcAddress(lib, "k32FeDoGetInfo"));
    if (defaults) defaults(item.szName, 0, 0, options.data());
    c32ResetDLLErrInfo();
    if (action(item.szName, frame.WindowHandle(), FE_ACTION_PREVIEW, item.nActionParam, options.data(),
               static_cast<int>(dataType), source, nullptr, &result, &host) &&
        result)
      written = WriteBack(path, formatName, dataType, static_cast<HBUF32>(result));
    // Tested apart from the action's answer, so a buffer left behind by a refused action is freed
    // as well.
    if (result) buf32Free(static_cast<HBUF32>(result));
  }
  if (source) buf32Free(source);
  if (palette) pal32Delete(palette);
  return written;
}
