#pragma once
// Copies folders of the root of an ISO 9660 image (the DVD-Video and
// recorder folders a disc image holds) into a folder on disk, as a mounted
// disc shows them.

#include <string>
#include <vector>

#include "platform/Com.h"

namespace discplan {

// Copies each named root folder that the image holds (its files, not its
// subfolders) to `target`/<name>. E_FAIL for an image that is not ISO 9660
// or whose records do not fit the image.
HRESULT ExportIsoFolders(const std::string& image, const std::vector<std::string>& names, const std::string& target);

}  // namespace discplan
