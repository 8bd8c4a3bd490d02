/*
 * Copies files from the computer onto a card under the folder and file names a camera would use.
 * The files are grouped by kind, each kind gets one target folder the first time it is needed, and
 * CopyOneFile looks for a free number there. When companions are wanted, the number a picture
 * ended up with is remembered for its sound, which is why pictures have to be copied before
 * sounds.
 */
#include "cardwiz/CardTransfer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "cardwiz/CardwizTexts.h"

namespace fs = std::filesystem;

namespace cardwiz {
namespace {

// Where one kind of file goes on the card.
struct Slot {
  std::string relativePattern;  // below the root, may hold one number conversion
  std::string filePattern;
  // The lowest folder number used, even if the card holds only lower ones.
  int startNumber = 100;
  // Set once the folder exists, so the card is searched once per slot and all files of a kind land
  // in the same folder.
  bool decided = false;
  std::string folder;
};

// Joins with exactly one slash and turns backslashes into slashes: "/media/card" and
// "\DCIM\100KAVLO" give "/media/card/DCIM/100KAVLO". An empty root leaves a relative path, an
// empty relative part gives the root with its slash.
std::string Joined(const std::string& root, const std::string& relative) {
  std::string out = root;
  if (!out.empty() && out.back() != '/') out += '/';
  size_t i = 0;
  while (i < relative.size() && (relative[i] == '/' || relative[i] == '\\')) ++i;
  for (; i < relative.size(); ++i) out += relative[i] == '\\' ? '/' : relative[i];
  return out;
}

// Reads the number a name carries at the pattern's conversion: "DSC00012" under "DSC%5.5i" gives
// 12. The whole text must be a number, otherwise the result is -1, which loses against any start
// number in DecideFolder.
int64_t NumberOf(std::string_view pattern, std::string_view name) {
  const std::string text = ReformatNumber(pattern, name, "%i");
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc{} && end == text.data() + text.size() ? n : -1;
}

// The highest numbered folder of the slot that exists, else the start
// number's; created when missing.
bool DecideFolder(Slot& slot, const std::string& root) {
  if (slot.decided) return true;
  const std::string relative = Joined("", slot.relativePattern);
  if (relative.find('%') == std::string::npos) {
    slot.folder = Joined(root, relative);
  } else {
    const size_t cut = relative.rfind('/');
    const std::string parent = Joined(root, cut == std::string::npos ? "" : relative.substr(0, cut));
    const std::string namePattern = cut == std::string::npos ? relative : relative.substr(cut + 1);
    const std::string wildcard = MakeWildcard(namePattern);
    // Starting from the slot's number makes it the lower bound. With 100, a card holding 100KAVLO
    // and 103KAVLO gives 103KAVLO, and an empty card gives 100KAVLO. A missing parent folder ends
    // the loop at once with the same result.
    int64_t highest = slot.startNumber;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      if (!it->is_directory(typeEc)) continue;
      const std::string name = it->path().filename().string();
      // A name without a dot is matched as if it ended in one.
      if (!WildcardMatch(wildcard, name) && !WildcardMatch(wildcard + ".", name)) continue;
      highest = std::max(highest, NumberOf(namePattern, name));
    }
    slot.folder = Joined(parent, FormatPattern(namePattern, highest));
  }
  // A folder that already exists is accepted whatever the creation reports.
  if (!CreateFolderTree(slot.folder) && !IsFolder(slot.folder)) {
    SetLastErrorText(FormatText(kTextWriteFailed, {slot.folder}));
    return false;
  }
  slot.decided = true;
  return true;
}

// The file name without its folder and last extension, so that NumberOf can match it against a
// file pattern: "/a/DSC00012.JPG" gives "DSC00012".
std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Rewrites the caller's list: pictures, then videos, then sounds, with files of other kinds
// dropped. On a failure or a cancel the files copied so far stay on the card.
bool TransferFilesToCard(TransferContext& ctx, const std::string& cardRoot, std::vector<std::string>& paths,
                         bool companions) {
  Slot slots[3];
  const CCameraProfile* profile = FindCameraProfile(ctx.options.cameraType);
  // An unknown type also comes here, because the lookup falls back to the generic profile. The
  // names last seen on a card then take the place of a profile's patterns.
  if (!profile || profile->cameraType == LoadText(kTextGenericCamera)) {
    for (Slot& s : slots) {
      s.relativePattern = "DCIM/%3.3i" + ctx.options.lastDcfFolderName;
      s.filePattern = ctx.options.lastDcfFileName + "%5.5i";
      s.startNumber = 100;
    }
  } else {
    slots[0] = {profile->imageFolderPattern, profile->imageFilePattern, profile->imageFolderNumber, false, {}};
    slots[1] = {profile->videoFolderPattern, profile->videoFilePattern, profile->videoFolderNumber, false, {}};
    slots[2] = {profile->audioFolderPattern, profile->audioFilePattern, profile->audioFolderNumber, false, {}};
  }

  std::vector<std::string> kinds[3];
  for (const std::string& p : paths) {
    if (IsPictureFile(p)) kinds[0].push_back(p);
    else if (IsVideoFile(p)) kinds[1].push_back(p);
    else if (IsSoundFile(p)) kinds[2].push_back(p);
  }
  paths.clear();
  // The order is fixed from here on, since the companions are remembered by their index in this
  // list.
  for (auto& list : kinds) paths.insert(paths.end(), list.begin(), list.end());

  // Renumbering is on for this run whatever the settings say.
  ctx.options.autoRenumber = 1;
  const bool started = ctx.progress && ctx.progress->Start(ctx.parent, static_cast<int>(paths.size()), 0);
  // Null when the display did not start; the copy then runs without it, and finish has nothing to
  // close.
  CDSCWProgress* progress = started ? ctx.progress : nullptr;
  const auto finish = [&](bool result) {
    if (progress) progress->Finish();
    return result;
  };
  // Companions found so far: index into `paths` and the number they carry.
  std::vector<std::pair<size_t, int64_t>> partners;

  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& source = paths[i];
    std::string extension = GetExtension(source);
    int kind = IsPictureFile(source) ? 0 : IsVideoFile(source) ? 1 : IsSoundFile(source) ? 2 : -1;
    if (kind < 0) continue;
    int64_t number = 1;
    bool renumber = true;
    if (companions && kind != 0) {
      const auto it = std::find_if(partners.begin(), partners.end(), [i](const auto& p) { return p.first == i; });
      if (it != partners.end()) {
        number = it->second;
        // The sound must keep its picture's number, so no free one is searched for: a picture
        // stored as DSC00012 gives its sound the name DSC00012 too.
        renumber = false;
        kind = 2;
        partners.erase(it);
      }
    }
    Slot& slot = slots[kind];
    if (!DecideFolder(slot, cardRoot)) return finish(false);
    std::string target = slot.folder + "/" + FormatPattern(slot.filePattern, number) + "." + extension;
    // A true result means cancel. It is asked before the copy, so no file is left half written by
    // it.
    if (progress && progress->SetText(source)) {
      SetLastErrorText(LoadText(kTextCancelled));
      return finish(false);
    }
    // Only a failure ends the run; a skipped file is passed over.
    if (CopyOneFile(ctx, source, target, renumber) == CopyOutcome::Failed) return finish(false);
    if (progress) progress->Step(1);
    if (companions && kind == 0) {
      const int found = FindSoundPartnerInList(paths, source, nullptr);
      // CopyOneFile has put the final name into target, so this is the number after renumbering
      // and not the 1 it began with.
      if (found >= 0) partners.emplace_back(static_cast<size_t>(found), NumberOf(slot.filePattern, BaseOf(target)));
    }
  }
  return finish(true);
}

}  // namespace cardwiz
