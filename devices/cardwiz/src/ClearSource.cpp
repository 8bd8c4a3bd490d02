/*
 * Empties the chosen source: a camera, a Kodak camera on the serial port, the picture folders of a
 * card, or one folder with everything below it. ClearSource picks the branch from the camera type
 * and the source folder selection, and the card branches share one routine that walks the folders
 * a list object hands out.
 */
#include "cardwiz/ClearSource.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/KodakCameras.h"

namespace fs = std::filesystem;

namespace cardwiz {
namespace {

// Takes two lists over the same card because a list keeps its place while it walks: one is used up
// by counting, the other stays at its start for the clearing.
bool ClearCardFolders(TransferContext& ctx, ICardFolderList& list, ICardFolderList& counting, const std::string& root) {
  if (!IsDriveReady(root)) return false;
  // No folder to begin with means there is nothing to clear, which counts as success.
  if (!list.Begin(root)) return true;
  if (CountCardEntries(counting, root) == 0) {
    SetLastErrorText(FormatText(kTextNoMediaOnCard, {root}));
    return false;
  }
  CDSCWProgress* progress = ctx.progress && ctx.progress->Start(ctx.parent, CountCardEntries(counting, root), 0)
                                ? ctx.progress
                                : nullptr;
  ctx.progress = progress;
  std::string folder;
  while (list.Next(folder)) {
    // Subfolders are not entered, so a folder that holds one is not empty afterwards and stays on
    // the card.
    if (!ClearCardFolder(ctx, folder, false)) {
      if (progress) progress->Finish();
      return false;
    }
    // Goes only when it ended empty.
    std::error_code ec;
    fs::remove(folder, ec);
    // The total has one extra step per folder, and this is that step.
    if (progress) progress->Step(1);
  }
  list.End();
  if (progress) progress->Finish();
  return true;
}

}  // namespace

bool ClearSource(TransferContext& ctx, const std::string& cardRoot, CVfsSource* camera) {
  const CCameraSettings& s = ctx.options;
  if (s.cameraType.size() >= 4 && strncasecmp(s.cameraType.c_str(), "WIA_", 4) == 0) {
    if (!camera) {
      SetLastErrorText(LoadText(kTextCameraOpenFailed));
      return false;
    }
    return ClearCameraFolder(ctx, *camera, s.cameraType.substr(4), 0);
  }
  if (s.sourceFolderSelection == 2) {
    // A Kodak camera on the serial port; another type has nothing to clear.
    std::unique_ptr<CCamlink> own = ctx.kodakLink ? nullptr : MakeGphotoCamlink();
    bool handled = false;
    return ClearKodakByType(ctx.kodakLink ? *ctx.kodakLink : *own, ctx.parent, s.cameraType, ctx.progress, &handled);
  }
  if (s.sourceFolderSelection == 0) {
    const CCameraProfile* profile = FindCameraProfile(s.cameraType);
    // The lookup may have returned the generic profile for an unknown type. Only an exact match
    // uses the profile's own folders; all others use the card's DCIM folders.
    if (profile && profile->cameraType == s.cameraType && s.cameraType != LoadText(kTextGenericCamera)) {
      CCameraFolderList list(*profile), counting(*profile);
      return ClearCardFolders(ctx, list, counting, cardRoot);
    }
    CDcimFolderList list, counting;
    return ClearCardFolders(ctx, list, counting, cardRoot);
  }
  if (s.sourceFolderSelection == 1) {
    if (!IsFolder(s.sourceFolder)) {
      SetLastErrorText(FormatText(kTextNoSourceFolder, {s.sourceFolder}));
      return false;
    }
    // Counts with subfolders because the clearing enters them too. If the display does not start,
    // the pointer is dropped and the work goes on without it.
    if (ctx.progress && !ctx.progress->Start(ctx.parent, CountEntries(s.sourceFolder, true), 0)) ctx.progress = nullptr;
    const bool ok = ClearCardFolder(ctx, s.sourceFolder, true);
    if (ctx.progress) ctx.progress->Finish();
    return ok;
  }
  return true;
}

}  // namespace cardwiz
