#include "mainframeui/AdjustImageCommands.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <wx/dialog.h>

#include "Retouchkit/BasicEditing.h"
#include "VmbComm/FileDialogs.h"
#include "VmbExif/VmbExif.h"
#include "appcommon/DestOptions.h"
#include "appcommon/DibHelpers.h"
#include "appcommon/PrintMatching.h"
#include "appcore/FileKinds.h"
#include "appcore/ProgramIds.h"
#include "appdialogs/ProgressDlg.h"
#include "browser/FileSelection.h"
#include "files/PathUtils.h"
#include "filesui/QuestionBox.h"
#include "k32Base/k32Palette.h"
#include "k32File/k32File.h"
#include "kExifLib/Orientation.h"
#include "kExifLib/kExifLib.h"
#include "mainframe/AdjustRules.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "exifcarry/ExifCarry.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TemporaryName.h"
#include "res/Vmb_Res.h"
#include "vmbBuf/vmbBuf.h"

namespace {

namespace fs = std::filesystem;
using namespace res::Vmb_Res;

constexpr UINT kTextNoTool = res::Vmb_Res::text::AdjustToolNotStarted;
constexpr UINT kTextPrintMatching = kIdsPrintMatchingWarning;
constexpr UINT kTextProgress = res::Vmb_Res::text::AdjustingFile;

// Kept for the whole run of the program: the batch mode chosen last and
// whether a taken name is still asked about.
int g_batchMode = adjustcmd::kReplay;
int g_askNameConflicts = 1;

std::string WithPath(const std::string& text, const std::string& path) {
  const size_t at = text.find("%s");
  return at == std::string::npos ? text + "\n" + path : text.substr(0, at) + path + text.substr(at + 2);
}

bool IsProjectFile(const std::string& path) {
  return files::HasFileExtension(path, "tpx") || files::HasFileExtension(path, "kpx") || files::HasFileExtension(path, "tpl");
}

// What a photo carries over to its adjusted picture: its metadata segments
// and whether the picture was turned upright as its orientation tag said.
struct CarriedExif {
  std::string segment;
  bool upright = false;
};

// Writes the result beside the target under a temporary name, gives it the
// photo's EXIF data brought in line with the new picture, and renames it
// over the target with the target's mode, so a failed write never leaves
// half a picture where the old one was. The writer's result (above 0:
// written).
int WriteThroughTemporary(const std::string& target, int formatId, HBUF32 buffer, HPALETTE palette, DWORD type,
                          LONG xResolution, LONG yResolution, const CarriedExif& exif, const KFJPEGOPTIONS& jpeg) {
  const std::string temp = platform::TemporaryPathBeside(target);
  const int rc = kfFileWriteBufferJpeg(temp.c_str(), formatId, buffer, palette, type, xResolution, yResolution,
                                       &jpeg, nullptr, nullptr);
  std::error_code ec;
  if (rc <= 0) {
    fs::remove(temp, ec);
    return rc;
  }
  metadata::CarryMetadata(temp, exif.segment, exif.upright);
  if (!platform::RenameKeepingMode(temp, target, ec)) {
    fs::remove(temp, ec);
    return -1;
  }
  return rc;
}

// What one file holds while it is worked on.
struct FileWork {
  CarriedExif exif;
  KFJPEGOPTIONS jpeg{};  // the writer's options, the source's quality where the user set none
  HGLOBAL fileData = nullptr;
  HPALETTE palette = nullptr;
  HBUF32 source = nullptr;
  HBUF32 result = nullptr;
  void Free() {
    if (fileData) k32FileFreeFileData(fileData);
    if (source) buf32Free(source);
    if (result) buf32Free(result);
    if (palette) pal32Delete(palette);
    *this = FileWork{};
  }
};

// A warning about `path` (none: the text alone) with OK.
void Warn(CCommandHost& frame, UINT id, const char* fallback, const std::string& path) {
  const std::string text = piccmd::AppText(id, fallback);
  piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION, path.empty() ? text : WithPath(text, path));
}

// What was read of a photo besides its picture.
struct ReadPhoto {
  char formatName[16] = {};
  DWORD type = 0;  // the picture's type as read
  LONG xResolution = 0;
  LONG yResolution = 0;
};

// Reads one photo into `work` as an upright 24-bit picture with what its
// result needs: its metadata, the writer's options, its format and type.
// False, after warning where the user is told, for a file that is passed
// over. The print image matching warning comes once (`warnPrintMatching`).
bool ReadForAdjusting(CCommandHost& frame, const std::string& path, size_t count, bool& warnPrintMatching,
                      FileWork& work, ReadPhoto& read) {
  if (files::HasFileExtension(path, "kfo")) {
    Warn(frame, text::EditorObjectNotEnhanced, "\"%s\" is an object file of the photo editor and is not enhanced.",
         path);
    return false;
  }
  if (appcore::GetRawFormatList().HasRawExtension(path.c_str())) {
    if (count == 1) Warn(frame, text::RawRefused, "This command cannot be used on camera RAW files.", {});
    return false;
  }
  if (IsProjectFile(path)) {
    Warn(frame, text::ProjectNotEnhanced, "\"%s\" is a project or template file and is not enhanced.", path);
    return false;
  }
  if (warnPrintMatching && IsPimImageFile(path)) {
    Warn(frame, kTextPrintMatching,
         "The picture holds print image matching data, which no longer fits it once it is adjusted.", {});
    warnPrintMatching = false;
  }
  work.fileData = kfFileGetFileData(path.c_str(), read.formatName);
  if (!work.fileData) {
    Warn(frame, text::NotRead, "\"%s\" could not be read.", path);
    return false;
  }
  const auto* info = static_cast<const IMAGEFILEINFO*>(work.fileData);
  read.xResolution = info->image.nXResolution;
  read.yResolution = info->image.nYResolution;
  const bool jpeg = info->dwFormatId == static_cast<DWORD>(KF_FORMAT_JPG);
  // Read before anything is written: the result may replace the photo.
  work.exif.segment = metadata::ReadMetadataSegments(path);
  kfFileGetJpegOptionsFor(path.c_str(), &work.jpeg);
  work.source = gfnReadFileToBuffer(work.fileData, &work.palette, &read.type, nullptr, nullptr, 0);
  if (!work.source) {
    Warn(frame, text::NotDecoded, "\"%s\" could not be decoded.", path);
    return false;
  }
  // Asked before the photo is worked on: its EXIF data would not come along.
  if (!piccmd::MayWriteWithoutExif(frame, path, work.exif.segment)) return false;
  const DWORD type = read.type;
  if (type == 1 || type == 4096 || type == 8192 || type == 16384) {
    Warn(frame, text::ColourDepthRefused, "Pictures of this colour depth cannot be turned.", {});
    return false;
  }
  if (type != IMGTYPE_RGB24 && !gfnConvertDataType(&work.source, &work.palette, type, IMGTYPE_RGB24)) {
    Warn(frame, text::NotWritten, "\"%s\" could not be written.", path);
    return false;
  }
  // A JPEG photo is adjusted as it shows, turned as its orientation tag
  // says; the result then stands upright as stored.
  if (jpeg) {
    const kexif::Turn turn = kexif::TurnForOrientation(kExifReadOrientation(path.c_str()));
    if (turn != kexif::kTurnNone && !gfnTurnImage(&work.source, turn)) {
      Warn(frame, text::NotWritten, "\"%s\" could not be written.", path);
      return false;
    }
    work.exif.upright = turn != kexif::kTurnNone;
  }
  return true;
}

// Runs the adjustment on the photo read: the first one in the tool's window,
// the next ones of a replayed run with the same settings and the progress
// window (shown with the second). The tool's answer (0: stopped).
LONG RunAdjustments(CCommandHost& frame, retouch::IBasicEditing& tool, FileWork& work, const std::string& path,
                    bool replay, size_t count, CProgressDlg& progress, bool& progressShown) {
  if (!replay) return tool.DoWizard(work.source, nullptr, &work.result, nullptr);
  if (!progressShown && progress.Create(dialog::ProgressDialog, frame.Window(), ProgressDialog::Bar, 0)) {
    progressShown = true;
    progress.SetRange(0, int64_t(count), nullptr);
  }
  const std::string text =
      WithPath(piccmd::AppText(kTextProgress, "Adjusting %s"), std::string(platform::PathName(path)));
  if (progressShown) {
    progress.Step(1);
    progress.SetItemText(ProgressDialog::Label601, text.c_str());  // the window's text line
    progress.PumpMessages();
  }
  return tool.DoWizardEx(work.source, nullptr, &work.result, nullptr, 0);
}

// Where a run's results go: chosen once for a replayed run (the format
// dialog, before the first result), or asked for each photo otherwise.
struct Destination {
  DESTOPTIONS options;
  int formatId = -1;  // -1: each photo's own format
  int processed = 0;  // the photos that reached this step
  Destination() { options.nMode = 1; }
};

enum class NextStep { Write, Skip, Stop };

// The target of one result in `path` (the photo's path on entry);
// `refresh` is cleared when the result goes to another file the user named.
NextStep ChooseTarget(CCommandHost& frame, int mode, CFileFormatDlg& format, Destination& to, std::string& path,
                      bool& refresh) {
  if (mode != adjustcmd::kReplay) {
    ++to.processed;
    CPathMessageDlg ask(frame.Window());
    const INT_PTR answer = ask.DoModal(path);
    if (answer == IDOK) {
      to.options.nMode = 0;
    } else if (answer == IDNO) {
      const std::string chosen =
          piccmd::AskSavePath(frame.WindowHandle(), path, std::string(platform::PathExtension(path)));
      if (chosen.empty()) return NextStep::Skip;
      path = chosen;
      refresh = false;
    } else {
      return NextStep::Skip;
    }
    return NextStep::Write;
  }
  if (to.processed == 0) {
    if (format.DoModal() != IDOK) return NextStep::Stop;
    format.GetOptions(to.options);
    to.formatId = format.GetFormatId();
  }
  ++to.processed;
  const DESTOPTIONS& dest = to.options;
  if (dest.nMode == 1) path = MakeVariantFileName(files::BuildOutputPath(path, dest.strFolder), dest.strPrefix, dest.strSuffix);
  if (to.formatId != -1) {
    std::string renamed;
    if (files::ReplaceExtensionByFormat(path, to.formatId, renamed)) path = renamed;
  }
  return NextStep::Write;
}

// A read-only target may be written once the user agrees; false when not.
bool MayWriteOver(CCommandHost& frame, const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  if (piccmd::ShowText(
          frame, MB_YESNO | MB_ICONQUESTION,
          WithPath(piccmd::AppText(text::ReadOnlyChange, "\"%s\" is read-only. Do you want to change it anyway?"),
                   path)) != IDYES)
    return false;
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) {
    Warn(frame, text::NotChanged, "\"%s\" could not be changed.", path);
    return false;
  }
  return true;
}

// The name the result is saved under: asked for (mode 2), or, when several
// photos go to a folder where the name is taken, a free one (asked about
// until the user stops the question). False when the user gives none.
bool ChooseResultName(CCommandHost& frame, std::string& path, const DESTOPTIONS& dest, size_t count) {
  std::error_code ec;
  if (dest.nMode == 2) {
    const std::string chosen =
        piccmd::AskSavePath(frame.WindowHandle(), path, std::string(platform::PathExtension(path)));
    if (chosen.empty()) return false;
    path = chosen;
  } else if (dest.nMode == 1 && count > 1 && fs::exists(path, ec) && !dest.bFlag1) {
    std::string proposed;
    const BOOL changed = files::MakeUniqueFileName(path, proposed, TRUE, [](const std::string& p) {
      std::error_code e;
      return fs::exists(p, e);
    });
    if (changed) {
      // Once the user stopped the question, every taken name gives way to
      // the proposed one.
      if (g_askNameConflicts) {
        CQuestionBox question;
        question.Init(kQuestionYesNo, IDYES, 32514, frame.Window());
        question.m_nAsk = g_askNameConflicts;
        const int answer = question.Ask(text::NameTakenSaveAs, {path, platform::PathName(proposed)});
        g_askNameConflicts = question.m_nAsk;
        if (answer != IDYES) return false;
      }
      path = proposed;
    }
  }
  return true;
}

// Writes the result to `path` in the photo's format (`formatId` -1) or in
// `formatId`, in the first type that format takes. The writer's result
// (above 0: written).
int WriteResult(const std::string& path, int formatId, int sourceFormat, FileWork& work, const ReadPhoto& read) {
  if (formatId == -1)
    return WriteThroughTemporary(path, sourceFormat, work.result, work.palette, read.type, read.xResolution,
                                 read.yResolution, work.exif, work.jpeg);
  for (DWORD t = 2; t <= 1024; t *= 2) {
    if (!gfnCheckValidDataType(formatId, t)) continue;
    if (t == read.type || gfnConvertDataType(&work.result, &work.palette, read.type, t))
      return WriteThroughTemporary(path, formatId, work.result, work.palette, t, read.xResolution, read.yResolution,
                                   work.exif, work.jpeg);
    return 0;
  }
  return 0;
}

}  // namespace

namespace adjustcmd {

IAdjustTool* CreateBasicEditing(wxWindow* owner) {
  RegisterAdjustToolsIfMissing();
  void* out = nullptr;
  if (platform::CoCreateInstanceByProgID(retouch::kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out) != S_OK ||
      !out) {
    auto* frame = dynamic_cast<CCommandHost*>(owner);
    if (frame)
      piccmd::ShowText(*frame, MB_OK | MB_ICONEXCLAMATION,
                       piccmd::AppText(kTextNoTool, "The Adjust Image tool cannot be started."));
    return nullptr;
  }
  auto* tool = static_cast<retouch::IBasicEditing*>(out);
  tool->SetBackgroundColor(-1);
  tool->SetTransparentColor(-1);
  tool->ResetOptionData();
  tool->EnableGamma(0);
  return tool;
}

}  // namespace adjustcmd

CAdjustImageCommands::CAdjustImageCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(adjustcmd::kCmdAdjustImage, [this] { AdjustSelection(); });
  OnUpdateCommandUI(adjustcmd::kCmdAdjustImage, [this](CCmdUI* ui) {
    ui->Enable(autoenhcmd::IsEnabled(browsecmd::GatherFacts(Frame(), ui->m_nID)) ? TRUE : FALSE);
  });
}

void CAdjustImageCommands::AdjustSelection() {
  if (!Session().HasModel()) return;
  {
    char folder[4096] = {};
    const bool haveFolder = ::getcwd(folder, sizeof folder) != nullptr;
    piccmd::Bracket bracket(Frame().Session());
    const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
    std::vector<std::string> paths;
    std::vector<std::string> items;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      std::string path = selection->GetRealPath(i);
      if (path.empty()) continue;
      if (files::HasFileExtension(path, "kfo")) {
        piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION,
                         WithPath(piccmd::AppText(text::EditorObjectNotEnhanced,
                                                  "\"%s\" is an object file of the photo editor and is not enhanced."),
                                  path));
        continue;
      }
      if (appcore::GetRawFormatList().HasRawExtension(path.c_str())) {
        if (selection->GetCount() == 1)
          piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION,
                           piccmd::AppText(text::RawRefused, "This command cannot be used on camera RAW files."));
        continue;
      }
      if (IsProjectFile(path)) {
        piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION,
                         WithPath(piccmd::AppText(text::ProjectNotEnhanced,
                                                  "\"%s\" is a project or template file and is not enhanced."),
                                  path));
        continue;
      }
      if ((item.flags & piccmd::kShortcutFlag) && !item.target.empty()) path = item.target;
      paths.push_back(path);
      items.push_back(item.name);
    }
    if (!paths.empty()) {
      AdjustImages(paths, items);
      selection->ReleaseRealPaths(TRUE);
      Session().UndoHistory().Clear();
    } else {
      selection->ReleaseRealPaths(TRUE);
    }
    if (haveFolder && ::chdir(folder) != 0) folder[0] = '\0';
  }
  Frame().Session().RequestRefresh();
  Frame().PostToFrame(appcore::kMsgSelectionChanged, 1, 0);
}

void CAdjustImageCommands::AdjustImages(std::vector<std::string> paths, const std::vector<std::string>& items) {
  CCommandHost& frame = Frame();
  const size_t count = paths.size();
  if (count == 0) return;
  int mode = adjustcmd::kFirstOnly;
  if (count > 1) {
    // The choice made last is the one offered next.
    CDestinationDlg ask(frame.Window());
    ask.m_nChoice = g_batchMode;
    if (ask.DoModal() != IDOK) return;
    g_batchMode = ask.m_nChoice;
    mode = g_batchMode;
  }
  auto* tool = static_cast<retouch::IBasicEditing*>(adjustcmd::CreateBasicEditing(frame.Window()));
  if (!tool) return;
  // The progress window appears with the first file adjusted silently.
  CProgressDlg progress(dialog::ProgressDialog, frame.Window());
  bool progressShown = false;
  // The destination starts in the folder the browser shows, when it is one
  // on disk.
  std::string browsed;
  if (frame.Session().HasModel()) {
    std::error_code ec;
    if (fs::is_directory(frame.Session().ModelFolder(), ec)) browsed = frame.Session().ModelFolder();
  }
  CFileFormatDlg format(frame.Window(), browsed);
  Destination to;
  const DESTOPTIONS& dest = to.options;
  bool ranToEnd = true;
  FileWork work;
  // The print image matching warning comes at most once a run.
  bool warnPrintMatching = frame.Preferences().EnablePIM != 0;

  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && mode == adjustcmd::kFirstOnly) break;
    work.Free();
    std::string path = paths[i];
    const std::string sourcePath = paths[i];
    ReadPhoto read;
    if (!ReadForAdjusting(frame, path, count, warnPrintMatching, work, read)) continue;
    const bool replay = to.processed > 0 && mode == adjustcmd::kReplay;
    const LONG done = RunAdjustments(frame, *tool, work, path, replay, count, progress, progressShown);
    if (!done || !work.result || (progressShown && progress.IsCancelled())) {
      ranToEnd = false;
      break;
    }
    // A photo the adjustments left as it was is not written over itself.
    const bool unchanged = adjustcmd::SamePicture(work.source, work.result);
    buf32Free(work.source);
    work.source = nullptr;
    bool refresh = true;
    const NextStep next = ChooseTarget(frame, mode, format, to, path, refresh);
    if (next == NextStep::Skip) continue;
    if (next == NextStep::Stop) {
      ranToEnd = false;
      break;
    }
    std::error_code ec;
    if (unchanged && dest.nMode != 2 && fs::equivalent(fs::path(sourcePath), fs::path(path), ec) && !ec) continue;
    if (!MayWriteOver(frame, path)) continue;
    const int sourceFormat = k32FileGetFormatID(read.formatName, 0);
    if (read.type != IMGTYPE_RGB24 && !gfnConvertDataType(&work.result, &work.palette, IMGTYPE_RGB24, read.type))
      continue;
    if (!ChooseResultName(frame, path, dest, count)) continue;
    const int written = WriteResult(path, to.formatId, sourceFormat, work, read);
    if (written > 0) {
      if (refresh && i < items.size()) frame.Session().RefreshItem(items[i]);
    }
    buf32Free(work.result);
    work.result = nullptr;
    if (written <= 0) {
      piccmd::ShowText(
          frame, MB_YESNO | MB_ICONQUESTION,
          WithPath(piccmd::AppText(text::TimesNotChanged,
                                   "The times of \"%s\" could not be changed. Go on with the other files?"),
                   path));
      continue;
    }
    // The source goes only when its result was written somewhere else.
    std::error_code same;
    if (dest.bFlag2 && !fs::equivalent(fs::path(sourcePath), fs::path(path), same) && !same)
      fs::remove(sourcePath, same);
  }
  if (ranToEnd) frame.PostToFrame(appcore::kMsgSelectionChanged, 1, 0);
  if (progressShown) progress.DestroyWindow();
  work.Free();
  tool->Release();
}
