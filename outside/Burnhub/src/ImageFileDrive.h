#pragma once
// The drive that is always listed, beside the burners: it records the disc
// as an image file that the user names before each burn. User-data sectors
// make an ISO image; the raw sectors of a Video CD make a BIN with its cue
// sheet beside it (same name, ".cue"). The room is the free space of the
// image's folder. The medium stays blank: every burn writes a new file, and
// a burn that fails or is stopped leaves no part of one (a file of that name
// keeps what it held).

#include <mutex>
#include <string>

#include "Drive.h"

namespace burnhub {

class ImageFileDrive final : public Drive {
 public:
  ImageFileDrive();

  // The image to write next, and whether it stands for a DVD (else a CD).
  void SetTarget(const std::string& path, bool dvd);
  std::string Target() const;

  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override;
  HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) override;
  HRESULT Erase(bool, IKCDRProgress*) override { return BURN_E_NOTERASABLE; }

  DWORD SectorsOnMedium() override { return 0; }
  HRESULT ReadSectors(DWORD, DWORD, BYTE*, DWORD* read) override;

  // The cue sheet of a BIN named `binName` whose tracks start at
  // starts[0 .. T-1] (the last entry is the end); empty when the name cannot
  // stand in a sheet.
  static std::string CueSheet(const std::string& binName, const std::vector<DWORD>& starts);

 private:
  mutable std::mutex mutex_;
  std::string target_;
  bool dvd_ = true;
};

}  // namespace burnhub
