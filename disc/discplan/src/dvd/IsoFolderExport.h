#pragma once
// Reads the folders of the root of an ISO 9660 image (the DVD-Video and
// recorder folders a disc image holds): copies them into a folder on disk,
// as a mounted disc shows them, or lists where their files lie.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Com.h"

namespace discplan {

// Copies each named root folder that the image holds (its files, not its
// subfolders) to `target`/<name>. E_FAIL for an image that is not ISO 9660
// or whose records do not fit the image.
HRESULT ExportIsoFolders(const std::string& image, const std::vector<std::string>& names, const std::string& target);

// A file of an image folder: its name without version, first sector and bytes.
struct IsoFileExtent {
  std::string name;
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
};

// The files (not the subfolders) of the root folder `name`, in record order;
// none when the image has no such folder. E_FAIL as for the export.
HRESULT ListIsoFolder(const std::string& image, const std::string& name, std::vector<IsoFileExtent>* files);

// Copies a listed file's bytes to `target`; E_FAIL when they lie outside
// the image or the target cannot be written.
HRESULT CopyIsoFile(const std::string& image, const IsoFileExtent& file, const std::string& target);
// Reads a listed file's bytes; E_FAIL when they lie outside the image.
HRESULT ReadIsoFile(const std::string& image, const IsoFileExtent& file, std::vector<std::uint8_t>* bytes);

}  // namespace discplan
