/*
 * Prepares a list of picture files and hands them to the upload library under a status window.
 * UploadFiles binds the library, has each file prepared with a temporary folder for copies, lets
 * CheckPrepared decide whether to queue, skip or stop, and then waits in a modal loop until the
 * status window is done. The byte and pixel limits are passed by reference, so a change made in
 * the options during one file also applies to the files after it.
 */
#include "print/UploadFiles.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <wx/toplevel.h>

#include "Albumsend/Albumsend.h"
#include "appcommon/AppText.h"
#include "appcore/CompactPath.h"
#include "appcore/ProgramIds.h"
#include "platform/KnownFolders.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "print/SendFilesByEmail.h"
#include "print/UploadDialogs.h"
#include "print/UploadLibrary.h"
#include "print/UploadOptionsSheet.h"
#include "print/UploadSettings.h"
#include "print/UploadStatusDlg.h"
#include "print/PrintItemList.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

std::optional<int64_t> PreparedFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

// A private folder for the converted copies of this upload.
std::string MakeUploadCopyFolder() {
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) return {};
  fs::create_directories(root / "upload", ec);
  std::string pattern = (root / "upload" / "send-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern, so the string then holds the real folder
  // name. It also fails when the parent folder could not be created, which is why ec isn't tested
  // above.
  if (!mkdtemp(pattern.data())) return {};
  return pattern + "/";
}

std::string Compact(const std::string& path) {
  std::string s = path;
  appcore::CompactPath(s, 30);
  return s;
}

enum class Check { Queue, Skip, Stop };

// The size checks of one prepared file; may open the options and ask again.
Check CheckPrepared(wxWindow* parent, CUploadStatusDlg& status, const std::string& path, const std::string& prepared,
                    int longSide, int& byteLimit, int& pixelLimit) {
  const auto size = PreparedFileSize(prepared);
  if (!size) return Check::Queue;
  if (*size > upload::kLargestFile) {
    const std::string text = appcommon::FormatText(
        appcommon::LoadAppText(upload::kTextTooLarge).empty()
            ? std::string("\"%s\" is too large to be sent. Leave it out and go on?")
            : appcommon::LoadAppText(upload::kTextTooLarge),
        {Compact(path)});
    CUploadTooLargeDlg dlg(&status, text);
    return dlg.DoModal() == IDOK ? Check::Skip : Check::Stop;
  }
  // The loop repeats only after the options were accepted. The prepared file isn't made again: its
  // size and long side are compared with the new limits, and a size mode other than 2 or
  // switched-off messages queue it at once.
  for (;;) {
    UPLOADSETTINGS& s = GetUploadSettings();
    const bool over = (s.useMaxSize && *size > byteLimit) || (s.useMaxWidth && longSide > pixelLimit);
    if (s.sizeMode != 2 || !s.showMessages || !over) return Check::Queue;
    const std::string format = appcommon::LoadAppText(upload::kTextOverLimit);
    // The division drops the remainder, so 2,345,678 bytes are shown as 2345 KB.
    const std::string text = appcommon::FormatText(
        format.empty() ? std::string("\"%s\" (%s KB) is larger than your limits. Send it as it is?") : format,
        {Compact(path), std::to_string(*size / 1000)});
    CUploadLimitDlg dlg(&status, text);
    const INT_PTR answer = dlg.DoModal();
    if (answer == IDNO) {
      if (!EditUploadOptions(parent, s)) return Check::Stop;
      GetUploadLimits(s, &byteLimit, &pixelLimit);
      continue;
    }
    if (answer != IDOK) return Check::Stop;
    // s refers to the shared settings, so the box silences this question for later files too, and
    // UnbindUploadLibrary saves the choice.
    s.showMessages = dlg.m_dontShow ? FALSE : TRUE;
    return Check::Queue;
  }
}

}  // namespace

void UploadFiles(wxWindow* parent, const std::vector<std::string>& files) {
  UploadLibrary lib;
  if (!BindUploadLibrary(lib)) {
    // Nothing may be called; the settings are still kept.
    UnbindUploadLibrary(lib);
    return;
  }
  auto* status = new CUploadStatusDlg(parent, lib);
  status->Create(CUploadStatusDlg::kTemplate, parent);
  status->Show();
  status->Raise();
  status->Update();
  wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
  if (top) top->Disable();
  status->Enable();

  int byteLimit = 0, pixelLimit = 0;
  GetUploadLimits(GetUploadSettings(), &byteLimit, &pixelLimit);
  const std::string copies = MakeUploadCopyFolder();
  const HWND statusHwnd = status->GetSafeHwnd();

  bool stopped = false;
  const size_t n = files.size();
  for (size_t i = 0; i < n && !stopped; ++i) {
    const std::string& path = files[i];
    // With four files the steps are 0, 25, 50 and 75; 100 is set after the loop.
    status->SetProgress(static_cast<int>(100 * i / n), path);
    platform::ui::PumpMessages();
    std::string prepared;
    int longSide = 0;
    if (copies.empty() ||
        !PrepareImageForSending(path, prepared, statusHwnd, byteLimit, pixelLimit, &longSide, FALSE, copies))
      continue;
    switch (CheckPrepared(parent, *status, path, prepared, longSide, byteLimit, pixelLimit)) {
      case Check::Skip: continue;
      // Here continue goes to the loop test, where stopped ends the loop; a break would leave just
      // the switch and queue the file.
      case Check::Stop: stopped = true; continue;
      case Check::Queue: break;
    }
    if (status->IsDone()) break;
    // The flag is TRUE when prepared names a different file from the original, ignoring case. The
    // description is read by the original path.
    lib.kAddFileToUpload(prepared.c_str(), platform::EqualsNoCase(prepared, path) ? FALSE : TRUE,
                         LoadPictureDescription(path).c_str());
  }
  if (!stopped && n > 0) {
    status->SetProgress(100, files.back());
    if (lib.kGetUploadFileCount() > 0) {
      status->BeginTransfer();
      platform::ui::RunModalLoop([status] { return status->IsDone(); });
    }
  }

  // The library stops before it goes, whatever ended the wait.
  lib.kUploadFileStop();
  lib.kRemoveAllUploadFile();
  lib.kUploadFileEnd();
  if (top) top->Enable();
  if (auto* target = dynamic_cast<platform::ui::MessageTarget*>(top))
    PostMessage(target->GetSafeHwnd(), appcore::kMsgFolderChanged, 0, 0);
  UnbindUploadLibrary(lib);
  status->Destroy();
  // The copies go last, after the library has been stopped and its list emptied, because queued
  // entries can name files in this folder. With ec a failed removal is not thrown.
  if (!copies.empty()) {
    std::error_code ec;
    fs::remove_all(copies, ec);
  }
}
