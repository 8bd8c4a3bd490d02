/*
 * Answers Windows-style volume questions from Linux's mount table, where a drive is a mount that
 * IsPseudoMount does not reject. The calls that take one root find its entry through MountAtRoot,
 * which also sets the last error, while the listing calls walk DriveMounts. Fill then turns an
 * entry into a VolumeInfo: the kind from DriveTypeOf, the label and id from the device or udev's
 * links, the sizes from statvfs. The table is read anew on each call and no state is kept between
 * calls.
 */
#include "platform/Volumes.h"

#include <blkid/blkid.h>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  for (std::string_view x : list) {
    if (s == x) return true;
  }
  return false;
}

// A string shorter than the prefix compares unequal, because substr clamps the length instead of
// reading past the end.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsNetworkType(std::string_view type) {
  return OneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph",
                      "glusterfs", "lustre", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs",
                      "fuse.davfs2", "fuse.glusterfs", "fuse.cephfs"});
}

bool IsMemoryType(std::string_view type) { return OneOf(type, {"tmpfs", "ramfs"}); }

// Returns the first line without its newline, so a sysfs file holding "1\n" compares equal to "1".
// A file that cannot be opened gives an empty string, which DriveTypeOf takes as "no such
// attribute".
std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

// The device node of a mount: its source, or the name sysfs gives the block
// device (a source such as "/dev/root" may not exist).
std::string DeviceOf(const MountEntry& e) {
  struct stat st {};
  if (StartsWith(e.source, "/dev/") && ::stat(e.source.c_str(), &st) == 0) return e.source;
  // Major 0 means that no block device backs the mount, so there is nothing to look up in sysfs
  // and the result is empty.
  if (e.major != 0) {
    std::ifstream uevent("/sys/dev/block/" + std::to_string(e.major) + ":" +
                         std::to_string(e.minor) + "/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
      // The prefix is 8 characters long: "DEVNAME=sda2" becomes "/dev/sda2".
      if (StartsWith(line, "DEVNAME=")) return "/dev/" + line.substr(8);
    }
  }
  return {};
}

// What is known of a file system's superblock. A field stays empty when its value is unknown, and
// Fill tests for that to choose its fallbacks.
struct Probe {
  std::string label, uuid, type, version;
};

// Fills `out` only on success, so after a failure Fill can put the values of udev's links into the
// same, still empty Probe.
bool ProbeDevice(const std::string& device, Probe& out) {
  blkid_probe pr = blkid_new_probe_from_filename(device.c_str());
  if (pr == nullptr) return false;
  blkid_probe_enable_superblocks(pr, 1);
  // The version is requested too, because WindowsFileSystemName needs it to tell FAT32 from the
  // other FAT sizes.
  blkid_probe_set_superblocks_flags(
      pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  // Only 0 means that one file system was identified. Finding nothing, or conflicting signatures,
  // counts as a failure like a read error does.
  const bool ok = blkid_do_safeprobe(pr) == 0;
  if (ok) {
    const auto get = [pr](const char* name, std::string& v) {
      const char* data = nullptr;
      size_t len = 0;
      if (blkid_probe_lookup_value(pr, name, &data, &len) == 0 && data != nullptr) {
        // The value belongs to the probe, so it is copied before blkid_free_probe. strnlen drops a
        // terminator that the reported length may include.
        v.assign(data, strnlen(data, len));
      }
    };
    get("LABEL", out.label);
    get("UUID", out.uuid);
    get("TYPE", out.type);
    get("VERSION", out.version);
  }
  blkid_free_probe(pr);
  return ok;
}

// Without read access to the device (an ordinary user), udev's links name
// its UUID and label.
std::string UdevLinkFor(const std::string& folder, const std::string& device) {
  // Both sides are resolved to real paths before they are compared, since the device itself may be
  // a link, such as a /dev/mapper name. realpath allocates its result, hence the free after each
  // copy or comparison.
  char* real = ::realpath(device.c_str(), nullptr);
  if (real == nullptr) return {};
  const std::string target = real;
  ::free(real);
  std::error_code ec;
  // With the error code, a missing folder gives an empty iteration instead of an exception, and
  // the result is then an empty string.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    char* r = ::realpath(e.path().c_str(), nullptr);
    if (r == nullptr) continue;
    const bool same = target == r;
    ::free(r);
    if (same) {
      // udev writes unsafe characters as \xNN.
      const std::string name = e.path().filename().string();
      std::string out;
      for (size_t i = 0; i < name.size(); ++i) {
        // Decodes only a complete escape: "My\x20Disk" becomes "My Disk". The bound on i + 3 keeps
        // both digits inside the name, and a backslash that starts no such escape is copied as it
        // is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
          out.push_back(static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16)));
          // Together with the loop's own step this passes the four characters of the escape.
          i += 3;
        } else {
          out.push_back(name[i]);
        }
      }
      return out;
    }
  }
  return {};
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, which wraps modulo 2^32. The
// result depends on the bytes alone, so serials made from it stay the same from run to run.
uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Maps a Linux type to the name Windows programs expect: "vfat" with version "FAT32" gives
// "FAT32", with any other or no version "FAT". Types without a counterpart, such as "ext4", keep
// their own name.
std::string WindowsFileSystemName(std::string_view type, std::string_view version) {
  if (type == "vfat") return version == "FAT32" ? "FAT32" : "FAT";
  if (type == "msdos") return "FAT";
  if (type == "exfat") return "exFAT";
  if (OneOf(type, {"ntfs", "ntfs3"})) return "NTFS";
  if (type == "iso9660") return "CDFS";
  if (type == "udf") return "UDF";
  return std::string(type);
}

// Takes the name WindowsFileSystemName returns, not the mount's type: "vfat" would not match here.
bool FoldsCase(std::string_view fsName) {
  return OneOf(fsName, {"FAT", "FAT32", "exFAT", "NTFS", "CDFS", "UDF"});
}

// Collects all that is reported about one mount. With `probe` false the device is left alone, so
// the label is empty and the serial comes from the mount's own description.
void Fill(const MountEntry& e, VolumeInfo& v, bool probe) {
  v.root = e.mountPoint;
  v.device = e.source;
  v.fsType = e.fsType;
  v.driveType = DriveTypeOf(e);
  Probe p;
  std::string type = e.fsType;
  const std::string device = probe ? DeviceOf(e) : std::string();
  if (!device.empty()) {
    if (!ProbeDevice(device, p)) {
      p.uuid = UdevLinkFor("/dev/disk/by-uuid", device);
      p.label = UdevLinkFor("/dev/disk/by-label", device);
    }
    // The mount table says only "fuseblk" here, so the probed type decides the name and the way
    // the serial is derived. A probed "ntfs" gives "NTFS" and the NTFS serial, while v.fsType
    // keeps "fuseblk".
    if (!p.type.empty() && e.fsType == "fuseblk") type = p.type;  // NTFS through FUSE
  }
  v.label = ToUtf8Lenient(p.label);
  v.fileSystemName = WindowsFileSystemName(type, p.version);
  // Without an id, the hash of type, source and mount point gives a serial that stays the same as
  // long as the volume is mounted the same way.
  v.serial = p.uuid.empty() ? Fnv1a(e.fsType + "|" + e.source + "|" + e.mountPoint)
                            : SerialFromUuid(type, p.uuid);
  struct statvfs vfs {};
  if (::statvfs(e.mountPoint.c_str(), &vfs) == 0) {
    // Block counts are in units of f_frsize; f_bsize stands in when that is 0. The counts are
    // widened to 64 bits before the multiplication so that large volumes do not overflow.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    v.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
    v.freeBytes = static_cast<uint64_t>(vfs.f_bfree) * unit;
    // f_bavail leaves out the blocks reserved for root, so this can be less than freeBytes.
    v.availableBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    if (vfs.f_namemax > 0) v.maxComponentLength = static_cast<DWORD>(vfs.f_namemax);
  }
  v.flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  // Relies on fileSystemName, so it has to come after that is set.
  if (!FoldsCase(v.fileSystemName)) v.flags |= FILE_CASE_SENSITIVE_SEARCH;
  if (e.ReadOnly()) v.flags |= FILE_READ_ONLY_VOLUME;
}

// The mount entry at `root` (null: the current folder's drive).
bool MountAtRoot(LPCSTR root, MountEntry& out) {
  const auto table = ReadMountTable();
  const MountEntry* e = nullptr;
  if (root == nullptr) {
    e = FindMountFor(table, GetDriveRoot("."));
  } else {
    e = FindMountAt(table, root);
  }
  if (e == nullptr) {
    struct stat st {};
    // A root that cannot be found at all is ERROR_PATH_NOT_FOUND; an existing path that is no
    // mount point is ERROR_INVALID_NAME. A null root skips the stat and gives the latter.
    FailWith(root != nullptr && ::stat(root, &st) != 0 ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
    return false;
  }
  out = *e;
  return true;
}

// A null buffer means the caller does not want the text and counts as success. Otherwise the
// terminator must fit too: "ext4" needs a size of 5, and a shorter buffer is left untouched.
bool CopyText(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr) return true;
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool IsPseudoMount(const MountEntry& e) {
  static const std::initializer_list<std::string_view> kPseudo = {
      "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
      "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs",
      "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs", "squashfs",
      "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs"};
  if (OneOf(e.fsType, kPseudo)) return true;
  // Memory file systems count as system mounts only below these folders: a tmpfs on /run/user/1000
  // is hidden, one on /tmp is a drive. Disk types are not judged by place, so a card under
  // /run/media stays a drive.
  if (IsMemoryType(e.fsType)) {
    for (std::string_view system : {"/dev", "/run", "/sys", "/proc"}) {
      if (IsPathInside(e.mountPoint, system)) return true;
    }
  }
  return false;
}

std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& table) {
  std::vector<MountEntry> out;
  for (const MountEntry& e : table) {
    if (!IsPseudoMount(e)) out.push_back(e);
  }
  return out;
}

// The file system type decides first, then the device number, then sysfs under `sysfsRoot`.
// Whatever stays undecided is DRIVE_FIXED.
UINT DriveTypeOf(const MountEntry& e, const std::string& sysfsRoot) {
  if (IsPseudoMount(e)) return DRIVE_UNKNOWN;
  if (IsNetworkType(e.fsType) || StartsWith(e.source, "//")) return DRIVE_REMOTE;
  if (IsMemoryType(e.fsType)) return DRIVE_RAMDISK;
  if (OneOf(e.fsType, {"iso9660", "udf"})) return DRIVE_CDROM;
  if (e.major == 0) return DRIVE_FIXED;  // no block device (overlay, btrfs subvolumes)
  if (e.major == 11) return DRIVE_CDROM;  // SCSI optical drives
  const std::string link = sysfsRoot + "/dev/block/" + std::to_string(e.major) + ":" +
                           std::to_string(e.minor);
  std::error_code ec;
  // Resolving the link matters for the loop below: the parent of the link itself would be the
  // dev/block folder, not the disk's.
  const std::filesystem::path dir = std::filesystem::canonical(link, ec);
  if (ec) return DRIVE_FIXED;
  // A partition's own folder lies inside its disk's folder.
  for (const std::filesystem::path& d : {dir, dir.parent_path()}) {
    // Checked before "removable", because an optical drive can have "1" there as well and would
    // otherwise be reported as DRIVE_REMOVABLE.
    if (ReadSmallFile((d / "device" / "type").string()) == "5") return DRIVE_CDROM;
    const std::string removable = ReadSmallFile((d / "removable").string());
    // The first folder that has the file decides. For sdb1 that is normally the parent, sdb, since
    // the partition's folder has none.
    if (!removable.empty()) return removable == "1" ? DRIVE_REMOVABLE : DRIVE_FIXED;
  }
  return DRIVE_FIXED;
}

// Gives the serial Windows would show where the id holds one, and a hash of the id otherwise. An
// id of the wrong length or with other characters than hex digits also takes the hash, so stoul
// sees only 8 valid digits.
DWORD SerialFromUuid(std::string_view fsType, std::string_view uuid) {
  std::string hex;
  for (char c : uuid) {
    if (c != '-') hex.push_back(c);
  }
  const bool allHex = !hex.empty() && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  // FAT and exFAT: "1A2B-3C4D" is the serial itself; NTFS: the low half of
  // its 64-bit serial, as Windows shows it.
  if (allHex && OneOf(fsType, {"vfat", "msdos", "exfat"}) && hex.size() == 8) {
    return static_cast<DWORD>(std::stoul(hex, nullptr, 16));
  }
  if (allHex && OneOf(fsType, {"ntfs", "ntfs3"}) && hex.size() == 16) {
    return static_cast<DWORD>(std::stoul(hex.substr(8), nullptr, 16));
  }
  // The hash is taken over the id in lower case with its dashes, so the same id in capitals gives
  // the same serial.
  std::string lower(uuid);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return Fnv1a(lower);
}

std::vector<VolumeInfo> ListVolumes() {
  std::vector<VolumeInfo> out;
  for (const MountEntry& e : DriveMounts(ReadMountTable())) {
    VolumeInfo v;
    Fill(e, v, true);
    out.push_back(std::move(v));
  }
  return out;
}

bool QueryVolume(std::string_view root, VolumeInfo& out) {
  MountEntry e;
  // The copy adds the terminator a string_view may lack. It is never null, so an empty root does
  // not mean the current folder as a null one does in GetDriveTypeA.
  if (!MountAtRoot(std::string(root).c_str(), e)) return false;
  Fill(e, out, true);
  return true;
}

}  // namespace platform

// Needs only the mount entry and sysfs, so unlike GetVolumeInformationA it does not open the
// device.
UINT GetDriveTypeA(LPCSTR rootPathName) {
  platform::MountEntry e;
  if (!platform::MountAtRoot(rootPathName, e)) return DRIVE_NO_ROOT_DIR;
  return platform::DriveTypeOf(e);
}

BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                           DWORD fileSystemNameSize) {
  platform::MountEntry e;
  if (!platform::MountAtRoot(rootPathName, e)) return FALSE;
  platform::VolumeInfo v;
  platform::Fill(e, v, true);
  // Both texts are copied before any number is stored, so a buffer that is too small leaves the
  // three numeric outputs unwritten.
  if (!platform::CopyText(v.label, volumeNameBuffer, volumeNameSize) ||
      !platform::CopyText(v.fileSystemName, fileSystemNameBuffer, fileSystemNameSize)) {
    return platform::FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  if (volumeSerialNumber) *volumeSerialNumber = v.serial;
  if (maximumComponentLength) *maximumComponentLength = v.maxComponentLength;
  if (fileSystemFlags) *fileSystemFlags = v.flags;
  return TRUE;
}

// Builds the roots as strings that each end in a NUL, with one more NUL closing the list. For "/"
// and "/media/card/" that is 2 + 13 = 15 characters: a call with room returns 15, one with a null
// or short buffer returns 16, the size needed.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer) {
  std::string list;
  for (const platform::MountEntry& e : platform::DriveMounts(platform::ReadMountTable())) {
    list += platform::AddTrailingSeparator(e.mountPoint);
    list.push_back('\0');
  }
  if (buffer == nullptr || list.size() + 1 > bufferLength) return static_cast<DWORD>(list.size() + 1);
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  return static_cast<DWORD>(list.size());
}

BOOL SetVolumeLabelA(LPCSTR, LPCSTR) { return platform::FailWith(ERROR_NOT_SUPPORTED); }
