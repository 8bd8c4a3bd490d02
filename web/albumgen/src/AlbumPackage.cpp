/*
 * Builds a self-unpacking program from an album folder by writing three pieces into one file: the
 * unpacking stub, a cabinet of the album's files, and a trailer made from the cabinet's size. The
 * file goes through an AtomicFileWriter and is made executable after the commit. A failure up to
 * the commit returns false.
 */
#include "albumgen/AlbumPackage.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cabpack/Package.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace albumgen {

bool BuildPackageProgram(const std::string& albumFolder, const std::string& outputFolder,
                         const std::string& programName, const std::vector<uint8_t>& stub,
                         std::string& error) {
  if (stub.empty()) {
    error = "the unpacking program is missing";
    return false;
  }
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(albumFolder, ec)) {
    // is_regular_file follows links, so the second test is what keeps a link to a file out;
    // subfolders are not entered.
    if (e.is_regular_file(ec) && !e.is_symlink(ec)) files.push_back(e.path().string());
  }
  if (ec) {
    error = "cannot list " + albumFolder;
    return false;
  }
  // Directory order is unspecified; sorting gives the same album the same file order on each
  // build.
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> cabinet;
  if (!cabpack::PackCabinet(files, cabinet, error)) return false;
  // MakeTrailer is given the size as 32 bits, so a larger one would be cut off by the cast below.
  if (cabinet.size() > 0xFFFFFFFFull) {
    error = "the album is too large for one package";
    return false;
  }
  const fs::path target = fs::path(outputFolder) / programName;
  platform::AtomicFileWriter out;
  if (!out.Open(target, ec)) {
    error = "cannot write " + target.string();
    return false;
  }
  out.Write(stub.data(), stub.size());
  out.Write(cabinet.data(), cabinet.size());
  const std::vector<uint8_t> trailer = cabpack::MakeTrailer(static_cast<uint32_t>(cabinet.size()));
  out.Write(trailer.data(), trailer.size());
  if (!out.Commit(ec)) {
    error = "cannot write " + target.string();
    return false;
  }
  // The package is a program the recipient runs.
  fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  return true;
}

}  // namespace albumgen
