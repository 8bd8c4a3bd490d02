#pragma once
// The optical drives that the disc catalog reads discs from. A drive is a
// mount point; its volume record comes from the platform's volume layer.
// Tests put their own drives in place (a folder standing in for a disc,
// with a chosen serial number).

#include <string>
#include <vector>

#include "vfs/VfsCatalogFile.h"

class CDiscDrives {
 public:
  virtual ~CDiscDrives() = default;
  // The roots (mount points) of the optical drives, in the order of the
  // drive list.
  virtual std::vector<std::string> ListDrives();
  // The name a person sees for the drive (its label and root).
  virtual std::string DisplayName(const std::string& root);
  // Fills the first five fields of `out` (label, file system name, serial,
  // longest name, flags) from the disc in the drive; false when the drive
  // holds no readable volume.
  virtual bool ReadVolume(const std::string& root, VOLUMEINFO* out);

  // The drives in use: the machine's own unless a test put others in place.
  static CDiscDrives& Current();
  // `drives` null puts the machine's own back. The caller keeps the object.
  static void SetCurrent(CDiscDrives* drives);
};
