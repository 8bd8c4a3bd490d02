#include "metadata/BatchOutputName.h"

#include "appcommon/DibHelpers.h"
#include "files/PathUtils.h"
#include "platform/TextCodec.h"

namespace metadata {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

BatchOutputName MakeBatchOutputName(const std::string& source, const std::string& destination,
                                    const BATCHOPTIONS& options, int outputFormat, int sourceFormat,
                                    BOOL longNames, const std::function<bool(const std::string&)>& exists) {
  BatchOutputName out;
  std::string path = source;
  if (!destination.empty()) path = files::BuildOutputPath(source, destination);
  const std::string folder = FolderOf(path);
  if (outputFormat != sourceFormat) {
    std::string renamed;
    if (files::ReplaceExtensionByFormat(path, outputFormat, renamed)) path = renamed;
  }
  // The prefix and suffix belong to the destination folder's naming; beside
  // the source their fields are not offered.
  if (options.destMode == kDestFolder) path = ::MakeVariantFileName(path, options.prefix, options.suffix);

  const std::string name = path.substr(folder.size());
  out.outsideFolder = FolderOf(path) != folder || name.empty() || name == "." || name == "..";
  out.path = path;
  if (out.outsideFolder) return out;

  if (options.destMode == kDestFolder && !options.overwrite &&
      (platform::EqualsNoCase(path, source) || exists(path))) {
    out.taken = true;
    std::string free;
    // MakeUniqueFileName only looks further when the name exists; a name
    // that differs from the source's only in letter case is taken too.
    const auto takenOrSource = [&](const std::string& p) { return platform::EqualsNoCase(p, source) || exists(p); };
    if (files::MakeUniqueFileName(path, free, longNames, takenOrSource) && free != path) out.freePath = free;
  }
  return out;
}

}  // namespace metadata
