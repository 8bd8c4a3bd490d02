/*
 * Runs a whole download: settles the destination folder, picks the reader for the chosen source
 * and hands the copying to the transfer engine. DownloadToDestination is the entry; the folder and
 * card readers first check the source and count its media, then start the progress display, copy
 * and show the summary. Small guard objects remove folders that were made for the run but stayed
 * empty, on every way out. Progress, companions and the previous folder are carried in the shared
 * transfer context.
 */
#include "cardwiz/DownloadEngine.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/KodakCameras.h"
#include "cardwiz/ProfileDownload.h"

namespace fs = std::filesystem;

namespace cardwiz {
namespace {

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Removes a folder this run made when nothing arrived in it.
class MadeFolder {
 public:
  // An empty path means the run made no folder, and the destructor then does nothing.
  explicit MadeFolder(std::string path) : m_path(std::move(path)) {}
  ~MadeFolder() {
    std::error_code ec;
    // If the folder cannot be examined, the error code is set and it is left alone.
    if (!m_path.empty() && fs::is_empty(m_path, ec) && !ec) fs::remove(m_path, ec);
  }
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;

 private:
  std::string m_path;
};

bool Started(TransferContext& ctx, int total) {
  // Dropping the pointer turns the display off for all later steps, which test only for null.
  if (ctx.progress && !ctx.progress->Start(ctx.parent, total, 0)) ctx.progress = nullptr;
  return ctx.progress != nullptr;
}

void Finished(TransferContext& ctx) {
  if (ctx.progress) ctx.progress->Finish();
}

bool FromFolder(TransferContext& ctx, const std::string& source, const std::string& destination) {
  if (!IsFolder(source)) {
    SetLastErrorText(FormatText(kTextNoSourceFolder, {source}));
    return false;
  }
  // The transfer enters subfolders, so with a destination inside the source it could meet its own
  // copies.
  if (IsPathPrefix(source, destination)) {
    SetLastErrorText(FormatText(kTextDestinationInSource, {source, destination}));
    return false;
  }
  int others = 0;
  const int media = CountMediaInTree(source, true, &others);
  if (media == 0) {
    SetLastErrorText(FormatText(kTextNoMediaOnCamera, {source}));
    return false;
  }
  // A folder of mostly other files is likely not the one meant.
  if (others > 10 && media < 10 * others && !AskToGoOn(ctx, kTextManyOtherFiles)) return true;
  Started(ctx, media);
  // Entries left from an earlier run would count as already copied along with a picture.
  ctx.companions.clear();
  const bool ok = TransferCardFolder(ctx, source, destination, true);
  Finished(ctx);
  ShowTransferSummaryIf(ctx, ok);
  return ok;
}

bool FromCard(TransferContext& ctx, const std::string& root, const std::string& destination) {
  if (!IsDriveReady(root)) return false;
  // Declining is the user's choice and not a failure, so the result is true and no error text is
  // set.
  if (IsLargeSourceDrive(root) && !AskToGoOn(ctx, kTextLargeDrive)) return true;
  CDcimFolderList list;
  if (!list.Begin(root)) {
    std::string text = LoadText(kTextNoDcim);
    const int rule = ctx.options.destinationRule;
    // Only under rules 1 and 2 does the message also point to the choice of another destination
    // folder.
    if (rule == 1 || rule == 2) text += " " + LoadText(kTextChooseOtherFolder);
    SetLastErrorText(text);
    return false;
  }
  // A second list does the counting, because the first has already begun and must keep its place
  // for the copy loop.
  CDcimFolderList counting;
  const int media = CountCardMedia(counting, root, nullptr);
  if (media == 0) {
    SetLastErrorText(FormatText(kTextNoMediaOnCard, {root}));
    return false;
  }
  Started(ctx, media);
  ctx.companions.clear();
  bool ok = true;
  std::string folder, freeText;
  while (ok && list.Next(folder, &freeText)) {
    // Remembers the card's own folder name, from which TransferFilesToCard later builds its
    // folders for a generic card.
    if (!freeText.empty()) ctx.options.lastDcfFolderName = freeText;
    // Checked for each folder as it comes up, so files from earlier folders may already have been
    // copied when this stops the run.
    if (IsPathPrefix(folder, destination)) {
      SetLastErrorText(FormatText(kTextDestinationInSource, {folder, destination}));
      ok = false;
      break;
    }
    ok = TransferCardFolder(ctx, folder, destination, true);
  }
  list.End();
  Finished(ctx);
  ShowTransferSummaryIf(ctx, ok);
  return ok;
}

}  // namespace

// Only works out the path and creates nothing. Rule 1 gives a folder named by the date below the
// master folder; rule 2 gives the named subfolder, "/home/u/Pictures" and "Camera Pictures"
// becoming "/home/u/Pictures/Camera Pictures". An unknown rule gives an empty path, which the
// caller reports as a missing destination.
std::string DestinationFolder(const CCameraSettings& s, const std::tm& now) {
  switch (s.destinationRule) {
    case 0:
      return s.previousFolder;
    case 1:
      return WithSlash(s.masterDestinationFolder) + DatedFolderName(s, now);
    case 2:
      return (s.masterDestinationFolder.empty() ? std::string() : WithSlash(s.masterDestinationFolder)) +
             s.subFolderName;
    case 3:
      return s.specifiedFolder;
    case 4:
      return s.currentFolder;
    default:
      return {};
  }
}

bool MakeDestinationFolder(const std::string& path) {
  std::string p = path;
  // One trailing slash is removed, but the root itself stays "/" and does not become empty.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) {
    SetLastErrorText(LoadText(kTextNoDestination));
    return false;
  }
  std::error_code ec;
  if (fs::exists(p, ec)) return true;
  if (!CreateFolderTree(p) && !IsFolder(p)) {
    SetLastErrorText(LoadText(kTextNoDestination));
    return false;
  }
  return true;
}

namespace {

bool IsWiaCamera(const CCameraSettings& s) {
  return s.cameraType.size() >= 4 && strncasecmp(s.cameraType.c_str(), "WIA_", 4) == 0;
}

// True only for a specific profile that matches the chosen type. ctx.profile must be filled first,
// and it may hold the generic fallback, which is why the types are compared.
bool ReadsByProfile(const TransferContext& ctx) {
  return ctx.profile.cameraType != LoadText(kTextGenericCamera) && !ctx.profile.cameraType.empty() &&
         ctx.profile.cameraType == ctx.options.cameraType;
}

// The dated folders of a card or a folder source go again when they stayed
// empty; the previous folder is the one dated folder that received files,
// or the master folder when they went into several.
class DatedFolders {
 public:
  explicit DatedFolders(TransferContext& ctx) : m_ctx(ctx) {}
  ~DatedFolders() {
    // Removal comes before the count below: a folder deleted here can no longer be examined there
    // and so is not taken for a filled one.
    for (const std::string& folder : m_ctx.datedMade) {
      std::error_code ec;
      if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
    }
    std::vector<std::string> filled;
    for (const std::string& folder : m_ctx.datedUsed) {
      std::error_code ec;
      if (!fs::is_empty(folder, ec) && !ec) filled.push_back(folder);
    }
    // With none or several filled, the previous folder stays the master folder that was set before
    // the transfer.
    if (filled.size() == 1) m_ctx.options.previousFolder = filled.front();
  }
  DatedFolders(const DatedFolders&) = delete;
  DatedFolders& operator=(const DatedFolders&) = delete;

 private:
  TransferContext& m_ctx;
};

}  // namespace

bool DownloadToDestination(TransferContext& ctx, const DownloadSource& source, const std::tm& now) {
  CCameraSettings& s = ctx.options;
  // Must come before the test for card files, which compares this profile with the chosen type.
  if (const CCameraProfile* profile = FindCameraProfile(s.cameraType)) ctx.profile = *profile;
  // A card's or a folder's files are sorted into folders by the day each
  // was taken; a camera's, into the folder of today.
  const bool cardFiles = s.sourceFolderSelection == 1 ||
                         (s.sourceFolderSelection == 0 && !IsWiaCamera(s) && !ReadsByProfile(ctx));
  if (s.destinationRule == 1 && cardFiles) {
    const std::string master = s.masterDestinationFolder;
    if (!MakeDestinationFolder(master)) {
      DiscardLastError();
      SetLastErrorText(FormatText(kTextFolderNotMade, {master}));
      return false;
    }
    ctx.datedIn = master;
    ctx.datedUsed.clear();
    ctx.datedMade.clear();
    // Created after the lists are cleared, so its destructor sees only this run's folders. It runs
    // after the transfer has returned, whether that succeeded or not.
    const DatedFolders dated(ctx);
    s.previousFolder = master;
    if (s.sourceFolderSelection == 1) return FromFolder(ctx, s.sourceFolder, master);
    return FromCard(ctx, source.cardRoot, master);
  }
  const std::string destination = DestinationFolder(s, now);
  std::string made;
  if (s.destinationRule == 1 || s.destinationRule == 2) {
    std::error_code ec;
    // Asked before the folder is made; afterwards it would exist in either case and a folder of
    // the user's could be taken for one of this run.
    const bool existed = fs::exists(destination, ec);
    if (!MakeDestinationFolder(destination)) {
      DiscardLastError();
      SetLastErrorText(FormatText(kTextFolderNotMade, {destination}));
      return false;
    }
    if (!existed) made = destination;
  } else if (destination.empty()) {
    SetLastErrorText(LoadText(kTextNoDestination));
    return false;
  }
  // Lives until the function returns, so the check for emptiness follows the transfer. Under rules
  // 0, 3 and 4 the path is empty and no folder is removed.
  const MadeFolder dropIfEmpty(made);
  s.previousFolder = destination;
  switch (s.sourceFolderSelection) {
    case 0:
      if (IsWiaCamera(s)) {
        if (!source.camera) {
          SetLastErrorText(LoadText(kTextCameraOpenFailed));
          return false;
        }
        return DownloadFromWiaCamera(ctx, *source.camera, destination);
      }
      if (ReadsByProfile(ctx)) return DownloadByProfile(ctx, source.cardRoot, destination);
      return FromCard(ctx, source.cardRoot, destination);
    case 1:
      return FromFolder(ctx, s.sourceFolder, destination);
    case 2: {
      // A Kodak camera on the serial port; another type ends the run as done.
      std::unique_ptr<CCamlink> own = ctx.kodakLink ? nullptr : MakeGphotoCamlink();
      bool handled = false;
      // Uses the link from the context if there is one; otherwise the one made here, which is
      // released when this case ends.
      return DownloadKodakByType(ctx.kodakLink ? *ctx.kodakLink : *own, ctx.parent, s, ctx.progress, &handled);
    }
    default:
      return true;
  }
}

}  // namespace cardwiz
