#pragma once
// Drives and volumes. A drive is the mount point of a real file system
// (pseudo file systems such as proc, sysfs and cgroup are no drives); its
// root is the mount point's folder. The kind comes from sysfs (removable and
// optical media), the file system type (network shares, memory file
// systems); label and serial come from libblkid.
//
// The serial is a DWORD taken from the file system's id: for FAT, exFAT and
// NTFS the real volume serial, for other file systems a stable hash of their
// UUID (of the source and mount point when there is none).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MountTable.h"
#include "platform/WinTypes.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x1;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x2;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x4;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x80000;

// The kind of the drive whose root (mount point) is `rootPathName`; null
// means the drive of the current folder. A folder that is no mount point
// gives DRIVE_NO_ROOT_DIR, as a folder that is no drive root does on Windows.
UINT GetDriveTypeA(LPCSTR rootPathName);
// Label (UTF-8), serial, longest name, flags and file system name ("NTFS",
// "FAT32", "exFAT", "CDFS", "UDF", else the Linux name such as "ext4") of
// the drive at `rootPathName`. Any out may be null. ERROR_INVALID_NAME for a
// folder that is no mount point; ERROR_INSUFFICIENT_BUFFER when a text does
// not fit its buffer.
BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                           DWORD fileSystemNameSize);
// The drives' roots, each with a trailing '/', each ended by a zero, the
// list ended by one more zero. Returns the length written without the last
// zero, or, when the buffer is too small, the size needed.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);
// Writing labels needs each file system's own privileged tool: refused with
// ERROR_NOT_SUPPORTED.
BOOL SetVolumeLabelA(LPCSTR rootPathName, LPCSTR volumeName);

inline UINT GetDriveType(LPCSTR root) { return GetDriveTypeA(root); }
inline BOOL GetVolumeInformation(LPCSTR root, LPSTR name, DWORD nameSize, LPDWORD serial,
                                 LPDWORD maxComponent, LPDWORD flags, LPSTR fsName,
                                 DWORD fsNameSize) {
  return GetVolumeInformationA(root, name, nameSize, serial, maxComponent, flags, fsName, fsNameSize);
}
inline DWORD GetLogicalDriveStrings(DWORD length, LPSTR buffer) {
  return GetLogicalDriveStringsA(length, buffer);
}
inline BOOL SetVolumeLabel(LPCSTR root, LPCSTR name) { return SetVolumeLabelA(root, name); }

namespace platform {

struct VolumeInfo {
  std::string root;            // the mount point
  std::string device;          // "/dev/sdb1", "server:/export", "tmpfs"
  std::string fsType;          // the Linux type ("vfat", "ext4", ...)
  std::string fileSystemName;  // the Windows-style name (see above)
  UINT driveType = DRIVE_UNKNOWN;
  std::string label;
  DWORD serial = 0;
  DWORD maxComponentLength = 255;
  DWORD flags = 0;
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
  uint64_t availableBytes = 0;  // free to this user
};

// True for kernel and system file systems that hold no user files (proc,
// sysfs, cgroup, ...), and for memory file systems of the system's own
// folders (/dev, /run, /sys, /proc).
bool IsPseudoMount(const MountEntry& entry);
// The entries of `table` that are drives.
std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& table);

// The kind of a mounted file system; `sysfsRoot` is "/sys" except in tests.
UINT DriveTypeOf(const MountEntry& entry, const std::string& sysfsRoot = "/sys");

// The serial number for a file system id as libblkid reports it.
DWORD SerialFromUuid(std::string_view fsType, std::string_view uuid);

// All drives with their kinds, sizes, labels and serials.
std::vector<VolumeInfo> ListVolumes();
// The drive at `root` (a mount point). False with the last error set.
bool QueryVolume(std::string_view root, VolumeInfo& out);

}  // namespace platform
