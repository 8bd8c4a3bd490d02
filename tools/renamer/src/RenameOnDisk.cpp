// The clash check of the new names and the renaming on disk.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <set>
#include <unordered_map>
#include <string>

#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"
#include "renamer/RenameSession.h"

namespace renamer {

namespace {

// Every entry of `folder` but the dot entries.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n(e->d_name);
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  return names;
}

// Renames within a folder without ever replacing an existing entry. A
// change of letter case alone on a file system that ignores case finds the
// file itself under the new name: then (and only for that same file) the
// plain rename does it. Returns 0 or errno.
int RenameExact(const std::string& folder, const std::string& from, const std::string& to) {
  const std::string dir = folder.empty() ? "/" : folder;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) != 0) {
    result = errno;
    struct stat a {}, b {};
    if (result == EINVAL || result == ENOSYS) {
      // No support for refusing a replacement: look first, then rename.
      if (::fstatat(fd, to.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0) {
        result = EEXIST;
        if (::fstatat(fd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino && a.st_nlink == 1 && platform::EqualsNoCase(from, to))
          result = ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? 0 : errno;
      } else if (errno == ENOENT) {
        result = ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? 0 : errno;
      }
    } else if (result == EEXIST && platform::EqualsNoCase(from, to) &&
               ::fstatat(fd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
               ::fstatat(fd, to.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino && a.st_nlink == 1) {
      result = ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? 0 : errno;
    }
  }
  ::close(fd);
  return result;
}

// The file exception's cause for an errno.
int CauseOf(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EIO: return 10;
    case EBUSY:
    case ETXTBSY: return 11;
    case ENOSPC:
    case EDQUOT: return 13;
    default: return 1;
  }
}

}  // namespace

std::string CRenameSession::CauseText(int error) {
  const int cause = CauseOf(error);
  return m_host.Text(text::kCauseBase + UINT(cause));
}

int CRenameSession::Rename(const std::string& folder, const std::string& from, const std::string& to) {
  return RenameExact(folder, from, to);
}

bool CRenameSession::CheckNameClashes() {
  if (m_files.empty() || m_rules.empty()) return true;
  // Every folder of the set: the entries that are not files of the set.
  std::map<std::string, std::set<std::string>> others;
  for (const RENAMEFILE& f : m_files) {
    if (others.count(f.folder)) continue;
    std::set<std::string> own;
    for (const RENAMEFILE& g : m_files)
      if (g.folder == f.folder) own.insert(g.diskName);
    std::set<std::string>& names = others[f.folder];
    for (const std::string& entry : FolderEntries(f.folder))
      if (!own.count(entry)) names.insert(platform::FoldNoCase(entry));
  }
  std::map<std::string, size_t> targets;  // folder + folded target -> file
  const std::string caption = m_host.Text(text::kWarningCaption);
  for (size_t i = 0; i < m_files.size(); ++i) {
    const RENAMEFILE& f = m_files[i];
    const std::string target = f.newName + f.newExt;
    const std::string key = platform::FoldNoCase(target);
    if (others[f.folder].count(key)) {
      m_host.Warn(FormatText(m_host.Text(text::kClashOther), {f.folder, f.currentName + f.currentExt, target}),
                  caption);
      return false;
    }
    const auto [it, fresh] = targets.emplace(f.folder + '/' + key, i);
    if (!fresh) {
      const RENAMEFILE& earlier = m_files[it->second];
      m_host.Warn(FormatText(m_host.Text(text::kClashList),
                             {earlier.currentName + earlier.currentExt, earlier.newName + earlier.newExt}),
                  caption);
      return false;
    }
  }
  return true;
}

void CRenameSession::RenameFilesOnDisk() {
  // First pass: a file whose name an earlier file of its folder takes moves
  // aside to a name of "~" first. The new names are looked up by folder and
  // name without letter case, each with the first file that takes it.
  std::unordered_map<std::string, size_t> takenBy;
  takenBy.reserve(m_files.size());
  for (size_t a = 0; a < m_files.size(); ++a)
    takenBy.emplace(m_files[a].folder + '/' + platform::FoldNoCase(m_files[a].newName), a);
  for (size_t b = 0; b < m_files.size(); ++b) {
    RENAMEFILE& B = m_files[b];
    {
      const auto it = takenBy.find(B.folder + '/' + platform::FoldNoCase(B.currentName));
      if (it == takenBy.end() || it->second >= b) continue;
      // The first character that is not "~" becomes one (all of its bytes).
      std::string temp = B.currentName;
      const size_t at = temp.find_first_not_of('~');
      if (at != std::string::npos) {
        size_t end = at + 1;
        while (end < temp.size() && (static_cast<unsigned char>(temp[end]) & 0xC0) == 0x80) ++end;
        temp.replace(at, end - at, "~");
      }
      const std::string target = temp + B.newExt;
      if (target != B.diskName) {
        const int err = Rename(B.folder, B.diskName, target);
        if (err == 0) {
          B.currentName = temp;
          B.diskName = target;
          B.renamed = 1;
        } else {
          B.renamed = 0;
          m_host.Problem(m_host.Text(text::kCannotMoveAside), CauseText(err));
        }
      }
    }
  }
  // Second pass: the final names.
  for (RENAMEFILE& f : m_files) {
    const std::string target = f.newName + f.newExt;
    if (target == f.diskName) continue;
    const int err = Rename(f.folder, f.diskName, target);
    if (err == 0) {
      f.currentName = f.newName;
      f.currentExt = f.newExt;
      f.diskName = target;
      f.renamed = 1;
      continue;
    }
    f.renamed = 0;
    const int answer = m_host.Problem(
        FormatText(m_host.Text(text::kCannotRename), {f.folder + "/" + f.diskName, f.folder + "/" + target}),
        CauseText(err));
    if (answer != IDOK) break;
  }
}

}  // namespace renamer
