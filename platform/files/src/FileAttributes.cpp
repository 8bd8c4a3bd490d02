// Attributes of files and folders from their mode bits and names.
#include <cerrno>
#include <sys/stat.h>

#include "FileInfo.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  platform::files::FileInfo info;
  // A dangling link passes this step and gets attributes of its own; only a name that is not there
  // at all ends here.
  if (int err = platform::files::StatPathOrLink(fileName, info)) {
    platform::files::FailForPath(err, fileName);
    return INVALID_FILE_ATTRIBUTES;
  }
  // The name only feeds the leading-dot test in AttributesOf, so a trailing separator has to go
  // before the last part is taken.
  const std::string name(platform::PathName(platform::RemoveTrailingSeparator(fileName)));
  return platform::files::AttributesOf(info, name);
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  if (fileName == nullptr || *fileName == '\0') return platform::FailWith(ERROR_INVALID_PARAMETER);
  platform::files::FileInfo info;
  if (int err = platform::files::StatPath(fileName, info)) {
    return platform::files::FailForPath(err, fileName);
  }
  // The file type bits are dropped because chmod takes only these twelve; setuid, setgid and
  // sticky are carried through unchanged.
  mode_t mode = info.mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // On a folder the bit means nothing to Windows' file system; here it
    // would lock the folder, so it is not applied.
    if (!S_ISDIR(info.mode)) mode &= ~static_cast<mode_t>(0222);
  } else if (platform::files::IsReadOnly(info)) {
    // Only the owner gets write permission back: 0444 becomes 0644, though setting the attribute
    // on 0664 had cleared the group's bit as well.
    mode |= S_IWUSR;
  }
  // With no change in the mode chmod is not called, so such a request succeeds even on a file this
  // process could not chmod.
  if (mode != (info.mode & 07777) && ::chmod(fileName, mode) != 0) {
    return platform::files::FailForPath(errno, fileName);
  }
  return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID fileInformation) {
  if (fileName == nullptr || fileInformation == nullptr || level != GetFileExInfoStandard) {
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  platform::files::FileInfo info;
  if (int err = platform::files::StatPathOrLink(fileName, info)) {
    return platform::files::FailForPath(err, fileName);
  }
  // FillFindData does the attribute, time and size conversion; its result is copied field by field
  // and the name is dropped.
  WIN32_FIND_DATAA find;
  const std::string name(platform::PathName(platform::RemoveTrailingSeparator(fileName)));
  platform::files::FillFindData(info, name, &find);
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
  out->dwFileAttributes = find.dwFileAttributes;
  out->ftCreationTime = find.ftCreationTime;
  out->ftLastAccessTime = find.ftLastAccessTime;
  out->ftLastWriteTime = find.ftLastWriteTime;
  out->nFileSizeHigh = find.nFileSizeHigh;
  out->nFileSizeLow = find.nFileSizeLow;
  return TRUE;
}
