/*
 * Copies the media files from the folders a camera profile names on a card. DownloadByProfile
 * checks the drive, counts the files for the progress display and runs ProfileCopy for pictures,
 * videos and sounds in that order. The picture pass can bring along the sound or video note of
 * each picture and records it in a skip list that the later passes read. Sources to be removed are
 * queued during copying and deleted afterwards, between subfolders or at the end.
 */
#include "cardwiz/ProfileDownload.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cardwiz/CardwizTexts.h"

namespace fs = std::filesystem;

namespace cardwiz {
namespace {

// Profile patterns may use backslashes and start with one: "\DCIM\PICS" becomes "DCIM/PICS", which
// can be appended to a root.
std::string ForwardSlashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  while (!text.empty() && text.front() == '/') text.erase(0, 1);
  return text;
}

std::string ProfilePath(const std::string& root, const std::string& relative) {
  std::string out = root;
  if (!out.empty() && out.back() != '/') out += '/';
  return out + ForwardSlashed(relative);
}

struct CardEntry {
  std::string name;
  bool folder;
};

// Sorted by name so that files are copied in a fixed order. A folder that cannot be read gives an
// empty list, not an exception.
std::vector<CardEntry> ListCard(const std::string& folder) {
  std::vector<CardEntry> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry whose type cannot be read counts as a file and does not
    // end the loop.
    std::error_code typeEc;
    out.push_back({it->path().filename().string(), it->is_directory(typeEc)});
  }
  std::sort(out.begin(), out.end(), [](const CardEntry& a, const CardEntry& b) { return a.name < b.name; });
  return out;
}

bool MatchesFolderName(const std::string& wildcard, const std::string& name) {
  // A name without a dot is matched as if it ended in one.
  return WildcardMatch(wildcard, name) || WildcardMatch(wildcard + ".", name);
}

// The card folders a folder pattern names: the component with the number
// matched in its parent, and any sub-path after it appended.
std::vector<std::string> ProfileFoldersOf(const std::string& root, const std::string& pattern) {
  const std::string search = ForwardSlashed(MakeWildcard(ForwardSlashed(pattern)));
  const size_t star = search.find('*');
  // Without a number the pattern names one folder. An empty pattern names the root itself.
  if (star == std::string::npos) {
    const std::string path = ProfilePath(root, search);
    return IsFolder(path) ? std::vector<std::string>{path} : std::vector<std::string>{};
  }
  const size_t cut = search.rfind('/', star);
  const size_t after = search.find('/', star);
  const std::string parent = ProfilePath(root, cut == std::string::npos ? "" : search.substr(0, cut));
  const std::string component =
      search.substr(cut == std::string::npos ? 0 : cut + 1, (after == std::string::npos ? search.size() : after) -
                                                               (cut == std::string::npos ? 0 : cut + 1));
  const std::string subPath = after == std::string::npos ? "" : search.substr(after + 1);
  std::vector<std::string> out;
  for (const CardEntry& e : ListCard(parent))
    if (e.folder && MatchesFolderName(component, e.name))
      out.push_back(ProfilePath(parent, e.name) + (subPath.empty() ? "" : "/" + subPath));
  return out;
}

// Goes into subfolders just as ProfileCopy::Files does.
int CountKind(int kind, const std::string& folder) {
  int count = 0;
  for (const CardEntry& e : ListCard(folder)) {
    if (e.folder) count += CountKind(kind, ProfilePath(folder, e.name));
    else if (IsOfKind(kind, e.name)) ++count;
  }
  return count;
}

int CountUnder(int kind, const std::string& root, const std::string& pattern) {
  int count = 0;
  for (const std::string& folder : ProfileFoldersOf(root, pattern)) count += CountKind(kind, folder);
  return count;
}

// Compares the text exactly, so two spellings of one path count as different.
bool InSkipList(const std::vector<std::string>& skip, const std::string& path) {
  return std::find(skip.begin(), skip.end(), path) != skip.end();
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The sound or video file called `base` (any extension) in `folder`.
std::string FindNote(const std::string& folder, const std::string& base) {
  for (const CardEntry& e : ListCard(folder))
    if (!e.folder && StemOf(e.name) == base && (IsSoundFile(e.name) || IsVideoFile(e.name)))
      return ProfilePath(folder, e.name);
  return {};
}

// One object serves the three passes of a download, because m_skip has to carry over from one to
// the next.
class ProfileCopy {
 public:
  ProfileCopy(TransferContext& ctx, const std::string& root) : m_ctx(ctx), m_root(root) {}

  // Stops at the first failed or cancelled file. A pattern that matches no folder is not a
  // failure.
  bool Folder(int kind, const std::string& pattern, const std::string& destination) {
    for (const std::string& folder : ProfileFoldersOf(m_root, pattern))
      if (!Files(kind, folder, destination)) return false;
    return true;
  }

 private:
  bool Files(int kind, const std::string& source, const std::string& destinationFolder) {
    const CCameraProfile& p = m_ctx.profile;
    const bool associate = p.soundsBelongToPictures != 0;
    std::string destination = destinationFolder;
    if (!destination.empty() && destination.back() != '/') destination += '/';
    // The sound folder of a picture folder, on the card.
    const std::string relative = ForwardSlashed(source.substr(std::min(source.size(), m_root.size())));
    const std::string soundFolder =
        ProfilePath(m_root, ReformatNumber(ForwardSlashed(p.imageFolderPattern), relative, ForwardSlashed(p.audioFolderPattern)));
    const std::string pictureWildcard = MakeWildcard(p.imageFilePattern);
    for (const CardEntry& e : ListCard(source)) {
      const std::string path = ProfilePath(source, e.name);
      if (e.folder) {
        // Subfolders get the same destination, so the card's folder levels are not rebuilt there.
        if (!Files(kind, path, destinationFolder)) return false;
        if (m_ctx.options.clearAfterTransfer) {
          // The queue has to be worked off first, or the folder would still hold its copied files
          // and not test as empty.
          DeleteQueuedSources(m_ctx);
          std::error_code ec;
          if (fs::is_empty(path, ec)) fs::remove(path, ec);
        }
        continue;
      }
      if (!IsOfKind(kind, e.name)) continue;
      // Leaves out notes already copied with their picture and videos already copied by the video
      // pass.
      if (kind != kKindPictures && associate && InSkipList(m_skip, path)) continue;
      // A true result from SetText means that the user cancelled.
      if (m_ctx.progress && m_ctx.progress->SetText(e.name)) {
        SetLastErrorText(LoadText(kTextCancelled));
        return false;
      }
      std::string target = destination + e.name;
      const CopyOutcome outcome = CopyOneFile(m_ctx, path, target, true);
      if (outcome == CopyOutcome::Failed) return false;
      QueueSourceDelete(m_ctx, outcome, path, target);
      if (m_ctx.progress) m_ctx.progress->Step(1);
      if (kind == kKindVideos) m_skip.push_back(path);
      // Only a picture named after the profile's pattern has a number that leads to its note.
      if (kind != kKindPictures || !associate || !MatchesFolderName(pictureWildcard, e.name)) continue;
      // With "DSC%4.4i.JPG" and "SND%4.4i", the picture "DSC0012.JPG" looks for "SND0012" with any
      // sound or video extension.
      const std::string noteBase = ReformatNumber(p.imageFilePattern, StemOf(e.name), p.audioFilePattern);
      const std::string note = FindNote(soundFolder, noteBase);
      if (note.empty()) continue;
      // Taken from `target` as it stands after the copy, so the note's number follows the
      // picture's name at the destination.
      const std::string finalBase = StemOf(target.substr(target.rfind('/') + 1));
      const std::string newName = ReformatNumber(p.imageFilePattern, finalBase, p.audioFilePattern);
      // A video note gets the "_audio" ending that FindSoundPartnerInList expects of videos:
      // "SND0012_audio.AVI", but "SND0012.WAV" for a sound.
      std::string noteTarget = destination + newName + (IsVideoFile(note) ? "_audio." : ".") + GetExtension(note);
      const CopyOutcome noteOutcome = CopyOneFile(m_ctx, note, noteTarget, false);
      if (noteOutcome == CopyOutcome::Failed) return false;
      QueueSourceDelete(m_ctx, noteOutcome, note, noteTarget);
      if (m_ctx.progress) m_ctx.progress->Step(1);
      m_skip.push_back(note);
    }
    return true;
  }

  TransferContext& m_ctx;
  std::string m_root;
  // Full card paths of the notes and videos copied so far.
  std::vector<std::string> m_skip;
};

}  // namespace

// One matching identify folder is enough. Empty ones are left out, because an empty pattern names
// the root and would match any card.
bool DriveMatchesProfile(const CCameraProfile& p, const std::string& root) {
  for (const std::string* id : {&p.identifyFolder1, &p.identifyFolder2})
    if (!id->empty() && !ProfileFoldersOf(root, *id).empty()) return true;
  return false;
}

// The last component may hold wildcards; the folder before it is taken literally and its
// subfolders are not searched.
bool DriveHoldsIdentifyFile(const CCameraProfile& p, const std::string& root) {
  if (p.identifyFile1.empty()) return false;
  const std::string search = ForwardSlashed(p.identifyFile1);
  const size_t slash = search.rfind('/');
  const std::string folder = ProfilePath(root, slash == std::string::npos ? "" : search.substr(0, slash));
  const std::string name = slash == std::string::npos ? search : search.substr(slash + 1);
  for (const CardEntry& e : ListCard(folder))
    if (!e.folder && WildcardMatch(name, e.name)) return true;
  return false;
}

int CountProfileFiles(const CCameraProfile& p, const std::string& root) {
  int count = CountUnder(kKindPictures, root, p.imageFolderPattern);
  if (p.videoFolderPattern != p.imageFolderPattern) count += CountUnder(kKindVideos, root, p.videoFolderPattern);
  if (p.audioFolderPattern != p.imageFolderPattern && p.audioFolderPattern != p.videoFolderPattern)
    count += CountUnder(kKindSoundsOrVideos, root, p.audioFolderPattern);
  return count;
}

bool DownloadByProfile(TransferContext& ctx, const std::string& root, const std::string& destination) {
  if (!IsDriveReady(root)) return false;
  // Declining is not an error: the call returns true with nothing copied and no error text set
  // here.
  if (IsLargeSourceDrive(root) && !AskToGoOn(ctx, kTextLargeDrive)) return true;
  const CCameraProfile& p = ctx.profile;
  if (!DriveMatchesProfile(p, root)) {
    std::string text = FormatText(kTextNotThisCamera, {p.displayName});
    if (ctx.options.destinationRule == 1 || ctx.options.destinationRule == 2)
      text += " " + LoadText(kTextChooseOtherFolder);
    SetLastErrorText(text);
    return false;
  }
  const int count = CountProfileFiles(p, root);
  // Ends before the progress display starts and before anything is copied.
  if (count == 0) {
    SetLastErrorText(FormatText(kTextNoMediaOnCard, {root}));
    return false;
  }
  // If the display cannot start, the copy goes on without it; later uses test the pointer for
  // null.
  if (ctx.progress && !ctx.progress->Start(ctx.parent, count, 0)) ctx.progress = nullptr;
  // Pictures must come first, so that their notes are in the skip list before the other passes
  // reach them.
  ProfileCopy copy(ctx, root);
  // A failed or cancelled pass fails the download (its text stays).
  bool ok = copy.Folder(kKindPictures, p.imageFolderPattern, destination) &&
            copy.Folder(kKindVideos, p.videoFolderPattern, destination) &&
            copy.Folder(kKindSoundsOrVideos, p.audioFolderPattern, destination);
  // Also runs after a failure or cancel, for the files that were queued before the stop.
  DeleteQueuedSources(ctx);
  if (ctx.progress) ctx.progress->Finish();
  ShowTransferSummaryIf(ctx, ok);
  return ok;
}

}  // namespace cardwiz
