#include "cardwiz/TransferEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_set>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/FileFinder.h"
#include "cardwiz/MediaKinds.h"
#include "cardwiz/NamePatterns.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/TemporaryName.h"
#include "vfs/VfsSource.h"
#include "platform/RegularFile.h"
#include "platform/FileData.h"

namespace cardwiz {

namespace {

BOOL Fail(int err) {
  ::SetLastError(platform::ErrorFromErrno(err));
  return FALSE;
}

// The file's bytes at the kernel's pace; errno tells why when it fails.
bool CopyBytes(int in, int out, uint64_t size, platform::CopyRangeFn range) {
  const int err = platform::CopyFileData(in, out, size, range);
  errno = err;
  return err == 0;
}

// Copies a card file beside its target and puts it in place: never over an
// existing file unless told, never half a file under the target's name.
// Flushing to disk is left to the moves, which do it once per folder before
// any source goes.
BOOL CopyCardFile(const TransferContext& ctx, const std::string& from, const std::string& to, BOOL failIfExists) {
  if (ctx.copyFile) return ctx.copyFile(from.c_str(), to.c_str(), failIfExists);
  // Regular files only: a FIFO would hold the open, a device never ends.
  const int in = platform::OpenRegularFile(from.c_str());
  if (in < 0) return errno == EINVAL ? platform::FailWith(ERROR_ACCESS_DENIED) : Fail(errno);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return platform::FailWith(ERROR_ACCESS_DENIED);
  }
  // A file that must not be replaced is guarded by the rename that names
  // the copy (the same answer, one look less per file); one that may be is
  // looked at first.
  struct stat existing {};
  if (!failIfExists && ::stat(to.c_str(), &existing) == 0 &&
      (S_ISDIR(existing.st_mode) || (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino))) {
    ::close(in);
    return platform::FailWith(ERROR_ACCESS_DENIED);
  }
  // A link in the target's place is followed: the file it names is
  // replaced, keeping its mode, and the link stays.
  std::filesystem::path real = to;
  std::error_code ec;
  if (!failIfExists && !platform::ResolveReplacedFile(to, real, ec)) {
    ::close(in);
    return Fail(ec.value());
  }
  const std::string target = real.string();
  struct stat replaced {};
  const mode_t mode =
      !failIfExists && ::stat(target.c_str(), &replaced) == 0 ? replaced.st_mode & 0777 : st.st_mode & 0777;
  std::string temporary;
  int out = -1;
  for (int attempt = 0; attempt < 8 && out < 0; ++attempt) {
    temporary = platform::TemporaryPathBeside(target);
    out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return Fail(err);
  }
  errno = 0;
  bool ok = CopyBytes(in, out, static_cast<uint64_t>(st.st_size), ctx.copyRange);
  int err = ok ? 0 : (errno ? errno : EIO);
  ::close(in);
  if (ok && ::fchmod(out, mode) != 0) ok = false, err = errno;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (ok && ::futimens(out, times) != 0) ok = false, err = errno;
  if (::close(out) != 0 && ok) ok = false, err = errno;
  if (ok) {
    const int r = failIfExists ? ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                               : ::rename(temporary.c_str(), target.c_str());
    if (r != 0) ok = false, err = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return err == EEXIST ? platform::FailWith(ERROR_FILE_EXISTS) : Fail(err);
  }
  return TRUE;
}

struct Entry {
  std::string name;
  bool folder = false;
  int64_t size = 0;
};

// A folder's entries through the file finder, on the local file system or
// through the camera source; local entries in name order.
std::vector<Entry> ListWith(CFileFinder& finder) {
  std::vector<Entry> out;
  while (finder.FindNextFile()) {
    if (finder.IsDots()) continue;
    out.push_back({finder.GetFileName(), finder.IsDirectory(), static_cast<int64_t>(finder.GetLength())});
  }
  finder.Close();
  return out;
}

// `ok`, when given, turns false when the folder could not be listed (a folder
// without entries lists fine).
std::vector<Entry> ListFolder(const std::string& folder, bool* ok = nullptr) {
  CFileFinder finder;
  if (ok) *ok = true;
  ::SetLastError(0);
  if (!finder.FindFile(folder + (folder.empty() || folder.back() != '/' ? "/*" : "*"))) {
    if (ok) *ok = GetLastError() == ERROR_FILE_NOT_FOUND;
    return {};
  }
  std::vector<Entry> out = ListWith(finder);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

std::vector<Entry> ListCameraFolder(CVfsSource& camera, const std::string& folder, bool* ok = nullptr) {
  CFileFinder finder;
  if (ok) *ok = true;
  ::SetLastError(0);
  if (!finder.FindFile(folder + "/*", &camera)) {
    if (ok) *ok = GetLastError() == ERROR_FILE_NOT_FOUND;
    return {};
  }
  return ListWith(finder);
}

void WithSlash(std::string& folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t LocalSize(const std::string& path, int64_t missing) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return missing;
  return static_cast<int64_t>(static_cast<uint32_t>(st.st_size));  // as the finder reports it: low 32 bits
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Both files hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  // Regular files only: two devices would compare equal for ever.
  FILE* fa = platform::OpenRegularFileStream(a.c_str());
  FILE* fb = fa ? platform::OpenRegularFileStream(b.c_str()) : nullptr;
  bool same = fa && fb;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

std::string SystemReason() {
  const DWORD code = GetLastError();
  if (code == 0) return {};
  return " (" + std::to_string(code) + ")";
}

// The steps before a copy, shared by card files and camera items: renumbering,
// or the rule for an existing destination. Answers whether to go on, with the
// fail-if-exists flag, or the outcome when the file is done with already.
struct Plan {
  bool go = true;
  CopyOutcome outcome = CopyOutcome::Copied;
  BOOL failIfExists = TRUE;
};

Plan PlanCopy(TransferContext& ctx, int64_t sourceSize, std::string& destination, bool renumber) {
  Plan plan;
  ++ctx.counters.processed;
  if (renumber && ctx.options.autoRenumber) {
    std::string next;
    if (!NextNumberedName(destination, next, &ctx.numbers)) {
      ++ctx.counters.notCopied;
      plan.go = false;
      plan.outcome = CopyOutcome::Failed;
      return plan;
    }
    destination = next;
    plan.failIfExists = ctx.counters.yesToAll ? FALSE : TRUE;
    return plan;
  }
  if (!ctx.counters.yesToAll && Exists(destination)) {
    const int64_t destinationSize = LocalSize(destination, -2);
    if (sourceSize == destinationSize) {
      ++ctx.counters.notCopied;
      plan.go = false;
      plan.outcome = CopyOutcome::Skipped;
      return plan;
    }
    const int answer = ctx.askExisting ? ctx.askExisting(destination) : kAnswerKeepExisting;
    if (answer == kAnswerKeepExisting) {
      ++ctx.counters.notCopied;
      plan.go = false;
      plan.outcome = CopyOutcome::Skipped;
      return plan;
    }
    if (answer == kAnswerOverwriteAll) ctx.counters.yesToAll = 1;
    plan.failIfExists = (answer == kAnswerOverwrite || answer == kAnswerOverwriteAll) ? FALSE : TRUE;
    return plan;
  }
  plan.failIfExists = ctx.counters.yesToAll ? FALSE : TRUE;
  return plan;
}

CopyOutcome CopyFailed(TransferContext& ctx, const std::string& source, const std::string& destination) {
  const std::string reason = SystemReason();
  ++ctx.counters.notCopied;
  SetLastErrorText(FormatText(kTextCopyFailed, {source, destination}) + reason);
  return CopyOutcome::Failed;
}

bool Cancelled(TransferContext& ctx, const std::string& name, bool silent = false) {
  if (!ctx.progress || !ctx.progress->SetText(name)) return false;
  if (!silent) SetLastErrorText(LoadText(kTextCancelled));
  return true;
}

void Stepped(TransferContext& ctx) {
  if (ctx.progress) ctx.progress->Step(1);
}

// The source of a move goes only when its copy is there whole: copies are
// flushed to disk and compared before their sources are deleted.
void DeleteCardSourceIfCopied(TransferContext& ctx, CopyOutcome outcome, const std::string& source,
                              const std::string& destination) {
  if (!ctx.options.clearAfterTransfer || outcome != CopyOutcome::Copied) return;
  ctx.pendingDeletes.emplace_back(source, destination);
}

// Puts everything written to the file system that holds `path` on disk.
bool FlushFileSystemOf(const std::string& path) {
  const int dir = ::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = dir >= 0 && ::syncfs(dir) == 0;
  if (dir >= 0) ::close(dir);
  return flushed;
}

void DeletePendingSources(TransferContext& ctx) {
  if (ctx.pendingDeletes.empty()) return;
  std::vector<std::pair<std::string, std::string>> pending;
  pending.swap(ctx.pendingDeletes);
  if (!FlushFileSystemOf(pending.front().second)) return;
  for (const auto& [source, destination] : pending)
    if (SameContent(source, destination)) DeleteFileA(source.c_str());
}

struct DeleteSourcesAtEnd {
  TransferContext& ctx;
  ~DeleteSourcesAtEnd() { DeletePendingSources(ctx); }
};

// The camera's side of a move: items whose copies arrived go when the folder
// is done, after one flush of the copies, and only while each copy still has
// the item's size. A copy that never reached the disk costs no picture.
class CameraDeletesAtEnd {
 public:
  explicit CameraDeletesAtEnd(CVfsSource& camera) : m_camera(camera) {}
  CameraDeletesAtEnd(const CameraDeletesAtEnd&) = delete;
  CameraDeletesAtEnd& operator=(const CameraDeletesAtEnd&) = delete;
  ~CameraDeletesAtEnd() {
    if (m_pending.empty() || !FlushFileSystemOf(m_pending.front().target)) return;
    for (const Pending& p : m_pending)
      if (LocalSize(p.target, -2) == p.size) m_camera.DeleteFile(p.source, FALSE, 0);
  }
  void Add(std::string source, std::string target, int64_t size) {
    m_pending.push_back({std::move(source), std::move(target), size});
  }

 private:
  struct Pending {
    std::string source, target;
    int64_t size;
  };
  CVfsSource& m_camera;
  std::vector<Pending> m_pending;
};

}  // namespace

bool AskToGoOn(const TransferContext& ctx, unsigned textId) {
  return !ctx.askYesNo || ctx.askYesNo(LoadText(textId));
}

bool IsLargeSourceDrive(const std::string& root) {
  constexpr uint64_t kLargeDriveMegabytes = 500;
  return DriveCapacityAtLeast(root, kLargeDriveMegabytes);
}

void QueueSourceDelete(TransferContext& ctx, CopyOutcome outcome, const std::string& source,
                       const std::string& destination) {
  DeleteCardSourceIfCopied(ctx, outcome, source, destination);
}

void DeleteQueuedSources(TransferContext& ctx) { DeletePendingSources(ctx); }

CopyOutcome CopyOneFile(TransferContext& ctx, const std::string& source, std::string& destination, bool renumber) {
  // A renumbered name is free: the source's size is wanted only beside an
  // existing file.
  const bool renumbering = renumber && ctx.options.autoRenumber;
  const Plan plan = PlanCopy(ctx, renumbering ? -1 : LocalSize(source, -1), destination, renumber);
  if (!plan.go) return plan.outcome;
  if (!CopyCardFile(ctx, source, destination, plan.failIfExists)) return CopyFailed(ctx, source, destination);
  return CopyOutcome::Copied;
}

CopyOutcome CopyOneCameraItem(TransferContext& ctx, CVfsSource& camera, const std::string& source,
                              std::string& destination, bool renumber) {
  // A camera item's size is not known to the local search: an existing file
  // of the same name always leads to the question.
  const Plan plan = PlanCopy(ctx, -1, destination, renumber);
  if (!plan.go) return plan.outcome;
  ::SetLastError(0);
  if (!camera.CopyFile(source, destination, plan.failIfExists)) return CopyFailed(ctx, source, destination);
  return CopyOutcome::Copied;
}

bool TransferCardFolder(TransferContext& ctx, const std::string& sourceFolder, const std::string& destinationFolder,
                        bool recurse) {
  std::string source = sourceFolder, destination = destinationFolder;
  WithSlash(source);
  WithSlash(destination);
  const bool partners = ctx.profile.soundsBelongToPictures != 0;
  const DeleteSourcesAtEnd deleteSources{ctx};
  bool listed = true;
  const std::vector<Entry> entries = ListFolder(source, &listed);
  // A folder that cannot be read fails the transfer, never counts as empty.
  if (!listed) {
    SetLastErrorText(LoadText(kTextListFailed) + " " + source);
    return false;
  }
  // The folder's file names, where a picture's partners are looked for, and
  // the files this walk copied already: each goes once, whichever of its
  // group comes first.
  std::vector<std::string> fileNames;
  for (const Entry& e : entries)
    if (!e.folder) fileNames.push_back(e.name);
  std::unordered_set<std::string> copied;
  for (const Entry& entry : entries) {
    const std::string sourcePath = source + entry.name;
    if (entry.folder) {
      if (!recurse) continue;
      if (CountMediaInTree(sourcePath, true, nullptr) > 0) {
        if (!TransferCardFolder(ctx, sourcePath, destination, recurse)) return false;
        if (ctx.options.clearAfterTransfer) RemoveDirectoryA(sourcePath.c_str());
      }
      continue;
    }
    const bool picture = IsPictureFile(entry.name);
    const bool video = !picture && IsVideoFile(entry.name);
    const bool sound = !picture && !video && IsSoundFile(entry.name);
    if (!picture && !video && !sound) continue;
    if ((picture || sound) && partners && !ctx.companions.empty()) {
      auto it = std::find(ctx.companions.begin(), ctx.companions.end(), sourcePath);
      if (it != ctx.companions.end()) {
        ctx.companions.erase(it);
        continue;
      }
    }
    if (copied.count(sourcePath) != 0) continue;
    if (Cancelled(ctx, entry.name)) return false;
    std::string target = destination + entry.name;
    const CopyOutcome outcome = CopyOneFile(ctx, sourcePath, target, true);
    if (outcome == CopyOutcome::Failed) return false;
    DeleteCardSourceIfCopied(ctx, outcome, sourcePath, target);
    Stepped(ctx);
    copied.insert(sourcePath);
    if (!(picture || sound) || !partners) continue;
    // Every picture and sound of the same name goes with it, under its new
    // name with their own extensions.
    const std::string finalName = NameOf(target);
    const size_t dot = finalName.rfind('.');
    const std::string finalBase = dot == std::string::npos ? finalName : finalName.substr(0, dot);
    for (const std::string& partnerName : FindPartnerNames(entry.name, fileNames)) {
      const std::string partnerPath = source + partnerName;
      if (copied.count(partnerPath) != 0) continue;
      std::string partnerTarget = destination + finalBase + "." + GetExtension(partnerName);
      // The partner's failure stops the walk but is not counted.
      TransferContext partnerCtx = ctx;
      const CopyOutcome partnerOutcome = CopyOneFile(partnerCtx, partnerPath, partnerTarget, false);
      ctx.counters.yesToAll = partnerCtx.counters.yesToAll;
      ctx.counters.processed = partnerCtx.counters.processed;
      if (partnerOutcome == CopyOutcome::Failed) return false;
      DeleteCardSourceIfCopied(ctx, partnerOutcome, partnerPath, partnerTarget);
      Stepped(ctx);
      copied.insert(partnerPath);
      ctx.companions.push_back(partnerPath);
    }
  }
  return true;
}

bool TransferCameraFolder(TransferContext& ctx, CVfsSource& camera, int kind, const std::string& sourceFolder,
                          const std::string& destinationFolder, bool recurse) {
  std::string destination = destinationFolder;
  WithSlash(destination);
  std::vector<std::string> folders;
  const bool partners = ctx.profile.soundsBelongToPictures != 0;
  CameraDeletesAtEnd deletes(camera);
  bool listed = true;
  const std::vector<Entry> entries = ListCameraFolder(camera, sourceFolder, &listed);
  if (!listed) {
    SetLastErrorText(LoadText(kTextListFailed) + " " + sourceFolder);
    return false;
  }
  // The folder's file names, where a picture's voice note is looked for.
  std::vector<std::string> fileNames;
  for (const Entry& e : entries)
    if (!e.folder) fileNames.push_back(e.name);
  std::vector<std::string> copied;  // each item once, whichever of its group comes first
  for (const Entry& entry : entries) {
    const std::string sourcePath = sourceFolder + "/" + entry.name;
    if (entry.folder) {
      if (recurse) folders.push_back(sourcePath);
      continue;
    }
    if (!IsOfKind(kind, entry.name)) continue;
    const bool pairable = IsPictureFile(entry.name) || IsSoundFile(entry.name);
    if (partners) {
      auto it = std::find(ctx.companions.begin(), ctx.companions.end(), sourcePath);
      if (it != ctx.companions.end()) {
        // A later pass by kind finds the sounds that went along with their
        // pictures still listed; this walk's own partners are done with.
        if (kind == kKindAllMedia || kind == kKindPictures) ctx.companions.erase(it);
        continue;
      }
    }
    if (Contains(copied, sourcePath)) continue;
    if (Cancelled(ctx, entry.name)) return false;
    std::string target = destination + SafeBaseName(entry.name);
    const CopyOutcome outcome = CopyOneCameraItem(ctx, camera, sourcePath, target, true);
    if (outcome == CopyOutcome::Failed) return false;
    if (ctx.options.clearAfterTransfer && outcome == CopyOutcome::Copied)
      deletes.Add(sourcePath, target, static_cast<int64_t>(static_cast<uint32_t>(entry.size)));
    Stepped(ctx);
    copied.push_back(sourcePath);
    // A picture's voice note and its other pictures keep the picture's (new)
    // number, as on a card.
    if (!partners || !pairable || (kind != kKindAllMedia && kind != kKindPictures)) continue;
    const std::string finalName = NameOf(target);
    const size_t dot = finalName.rfind('.');
    const std::string finalBase = dot == std::string::npos ? finalName : finalName.substr(0, dot);
    for (const std::string& partnerName : FindPartnerNames(entry.name, fileNames)) {
      const auto partner =
          std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return !e.folder && e.name == partnerName; });
      const std::string partnerPath = sourceFolder + "/" + partnerName;
      if (partner == entries.end() || Contains(copied, partnerPath)) continue;
      std::string partnerTarget = destination + SafeBaseName(finalBase + "." + GetExtension(partnerName));
      // The partner's failure stops the walk but is not counted.
      TransferContext partnerCtx = ctx;
      const CopyOutcome partnerOutcome = CopyOneCameraItem(partnerCtx, camera, partnerPath, partnerTarget, false);
      ctx.counters.yesToAll = partnerCtx.counters.yesToAll;
      ctx.counters.processed = partnerCtx.counters.processed;
      if (partnerOutcome == CopyOutcome::Failed) return false;
      if (ctx.options.clearAfterTransfer && partnerOutcome == CopyOutcome::Copied)
        deletes.Add(partnerPath, partnerTarget, static_cast<int64_t>(static_cast<uint32_t>(partner->size)));
      Stepped(ctx);
      copied.push_back(partnerPath);
      ctx.companions.push_back(partnerPath);
    }
  }
  for (const std::string& folder : folders)
    if (!TransferCameraFolder(ctx, camera, kind, folder, destination, recurse)) return false;
  return true;
}

bool ClearCardFolder(TransferContext& ctx, const std::string& folderPath, bool recurse) {
  std::string folder = folderPath;
  WithSlash(folder);
  for (const Entry& entry : ListFolder(folder)) {
    const std::string path = folder + entry.name;
    if (entry.folder) {
      if (!recurse) continue;
      if (CountEntries(path, true) > 0) {
        if (!ClearCardFolder(ctx, path, recurse)) return false;
        RemoveDirectoryA(path.c_str());
        Stepped(ctx);
      }
      continue;
    }
    if (Cancelled(ctx, entry.name)) return false;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    Stepped(ctx);
  }
  return true;
}

bool ClearCameraFolder(TransferContext& ctx, CVfsSource& camera, const std::string& folder, int depth) {
  CDSCWProgress* progress = ctx.progress;
  if (depth == 0 && progress && !progress->Start(ctx.parent, CountFilesOnSource(camera, folder), 0))
    ctx.progress = nullptr;
  std::vector<std::string> folders;
  bool cancelled = false;
  for (const Entry& entry : ListCameraFolder(camera, folder)) {
    const std::string path = folder + "/" + entry.name;
    if (entry.folder) {
      folders.push_back(path);
      continue;
    }
    if (Cancelled(ctx, entry.name, true)) {
      cancelled = true;
      break;
    }
    camera.DeleteFile(path, FALSE, 0);
    Stepped(ctx);
    if (ctx.cameraDeletePauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ctx.cameraDeletePauseMs));
  }
  for (size_t i = 0; !cancelled && i < folders.size(); ++i) ClearCameraFolder(ctx, camera, folders[i], depth + 1);
  if (depth == 0) {
    if (ctx.progress) ctx.progress->Finish();
    ctx.progress = progress;
  }
  return true;
}

int CountMediaInTree(const std::string& folderPath, bool recurse, int* others) {
  std::string folder = folderPath;
  WithSlash(folder);
  int count = 0;
  for (const Entry& entry : ListFolder(folder)) {
    if (entry.folder) {
      if (recurse) count += CountMediaInTree(folder + entry.name, true, others);
    } else if (IsMediaFile(entry.name)) {
      ++count;
    } else if (others) {
      ++*others;
    }
  }
  return count;
}

int CountEntries(const std::string& folderPath, bool recurse) {
  std::string folder = folderPath;
  WithSlash(folder);
  int count = 0;
  for (const Entry& entry : ListFolder(folder)) {
    if (!entry.folder)
      ++count;
    else if (recurse)
      count += CountEntries(folder + entry.name, true) + 1;
  }
  return count;
}

int CountFilesOnSource(CVfsSource& camera, const std::string& folder) {
  int count = 0;
  for (const Entry& entry : ListCameraFolder(camera, folder))
    count += entry.folder ? CountFilesOnSource(camera, folder + "/" + entry.name) : 1;
  return count;
}

int CountMediaOnSource(CVfsSource& camera, int kind, const std::string& folder, bool recurse) {
  int count = 0;
  std::vector<std::string> folders;
  for (const Entry& entry : ListCameraFolder(camera, folder)) {
    if (entry.folder)
      folders.push_back(folder + "/" + entry.name);
    else if (IsOfKind(kind, entry.name))
      ++count;
  }
  if (recurse)
    for (const std::string& f : folders) count += CountMediaOnSource(camera, kind, f, true);
  return count;
}

namespace {
std::string DeviceOf(const CCameraSettings& options) {
  return options.cameraType.size() > 4 ? options.cameraType.substr(4) : std::string();
}
}  // namespace

int CountOnDevice(CVfsSource& camera, const CCameraSettings& options) {
  const std::string device = DeviceOf(options);
  return device.empty() ? 0 : CountMediaOnSource(camera, kKindAllMedia, device, true);
}

std::vector<std::string> RefreshWiaDeviceNames(CVfsSource& camera) {
  std::vector<std::string> names;
  camera.GetRootsLookedUp(names);
  return names;
}

void ShowTransferSummaryIf(TransferContext& ctx, bool show) {
  const std::string text = TransferSummaryText(ctx.counters.processed, ctx.counters.notCopied);
  if (show && !text.empty() && ctx.showSummary) ctx.showSummary(text);
}

bool DownloadFromWiaCamera(TransferContext& ctx, CVfsSource& camera, const std::string& destination) {
  if (const CCameraProfile* profile = FindCameraProfile(ctx.options.cameraType)) ctx.profile = *profile;
  const std::string device = DeviceOf(ctx.options);
  const int count = CountOnDevice(camera, ctx.options);
  if (count <= 0) {
    SetLastErrorText(FormatText(kTextNoMediaOnCamera, {device}));
    return false;
  }
  CDSCWProgress* progress = ctx.progress;
  if (progress && !progress->Start(ctx.parent, count, 0)) ctx.progress = nullptr;
  ctx.companions.clear();
  ctx.counters = TransferCounters();
  // A failed copy or a cancel ends the download as a failure, its reason
  // left in the last-error text; what was not copied stays on the camera.
  const bool done = TransferCameraFolder(ctx, camera, kKindAllMedia, device, destination, true);
  if (ctx.progress) ctx.progress->Finish();
  ctx.progress = progress;
  ShowTransferSummaryIf(ctx, done);
  return done;
}

int CountCardMedia(ICardFolderList& list, const std::string& root, int* others) {
  if (!list.Begin(root)) return 0;
  int count = 0;
  std::string folder;
  while (list.Next(folder)) count += CountMediaInTree(folder, false, others);
  list.End();
  return count;
}

int CountCardEntries(ICardFolderList& list, const std::string& root) {
  if (!list.Begin(root)) return 0;
  int count = 0;
  std::string folder;
  while (list.Next(folder)) count += CountEntries(folder, false) + 1;
  list.End();
  return count;
}

std::string TransferSummaryText(int processed, int notCopied) {
  if (processed <= 0 && notCopied <= 0) return {};
  if (notCopied == 1) return LoadText(kTextOneNotCopied);
  if (notCopied > 0) return FormatText(kTextSomeNotCopied, {std::to_string(notCopied)});
  if (processed == 1) return LoadText(kTextOneTransferred);
  return FormatText(kTextTransferDone, {std::to_string(processed)});
}

}  // namespace cardwiz
