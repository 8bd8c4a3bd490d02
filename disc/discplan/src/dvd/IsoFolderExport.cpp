/*
 * Walks an ISO 9660 image through plain file reads: the volume descriptor gives the root
 * directory, ListRoot turns its records into entries, and a chosen root folder is listed in the
 * same way. The files found there are then copied or reported. Each call opens the image afresh,
 * so an extent that ListIsoFolder returned is checked against the image's size again when
 * CopyIsoFile or ReadIsoFile uses it.
 */
#include "dvd/IsoFolderExport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/RegularFile.h"

namespace discplan {
namespace {

constexpr size_t kSector = 2048;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Entry {
  std::string name;
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
  bool folder = false;
};

class Image {
 public:
  // Only a regular file is an image: a FIFO would hold the open.
  explicit Image(const std::string& path) : in_(platform::OpenRegularFileStream(path.c_str()), &std::fclose) {
    // If the file did not open or its end cannot be found, bytes_ stays 0 and a read of one byte
    // or more fails.
    if (in_ && fseeko(in_.get(), 0, SEEK_END) == 0) {
      const off_t end = ftello(in_.get());
      bytes_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
  }
  bool Read(std::uint64_t offset, size_t count, unsigned char* out) {
    // Subtracting after the offset test keeps the sum of offset and count from wrapping around.
    if (!in_ || offset > bytes_ || count > bytes_ - offset) return false;
    if (fseeko(in_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    // fread returns 0 for an element size of 0, so an empty read must succeed without calling it.
    return count == 0 || std::fread(out, count, 1, in_.get()) == 1;
  }
  // The records of a directory; false when one does not fit.
  bool List(std::uint32_t extent, std::uint32_t size, std::vector<Entry>* entries) {
    std::vector<unsigned char> data(size);
    if (!Read(static_cast<std::uint64_t>(extent) * kSector, size, data.data())) return false;
    for (size_t at = 0; at < size;) {
      const size_t length = data[at];
      if (length == 0) {  // records never span sectors
        // A zero length marks padding at a sector's end: from 2000 the next record is looked for
        // at 2048.
        at = (at / kSector + 1) * kSector;
        continue;
      }
      // A record has 33 fixed bytes and a name of at least one. The length is tested before the
      // name's length byte is read, so that byte and the name both lie inside the record.
      if (length < 34 || at + length > size || 33 + static_cast<size_t>(data[at + 32]) > length) return false;
      Entry e;
      e.extent = Le32(&data[at + 2]);
      e.size = Le32(&data[at + 10]);
      e.folder = (data[at + 25] & 0x02) != 0;
      e.name.assign(reinterpret_cast<const char*>(&data[at + 33]), data[at + 32]);
      // Drops the version and then a bare trailing dot: "README.;1" becomes "README".
      if (const size_t semi = e.name.find(';'); semi != std::string::npos) e.name.resize(semi);
      if (!e.name.empty() && e.name.back() == '.') e.name.pop_back();
      // One-byte names 0 and 1 are the records of the folder itself and of its parent.
      if (e.name.size() != 1 || (e.name[0] != 0 && e.name[0] != 1)) entries->push_back(e);
      at += length;
    }
    return true;
  }
  // Works in chunks of 64 sectors, so a file of 300000 bytes goes over as 131072, 131072 and 37856
  // bytes. Size 0 creates an empty target.
  bool Copy(const Entry& file, const std::filesystem::path& target) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<unsigned char> chunk(64 * kSector);
    for (std::uint64_t done = 0; done < file.size;) {
      const size_t n = static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), file.size - done));
      if (!Read(static_cast<std::uint64_t>(file.extent) * kSector + done, n, chunk.data())) return false;
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
      done += n;
    }
    return static_cast<bool>(out);
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_;
  std::uint64_t bytes_ = 0;
};

// The records of the image's root folder; false for an image that is not
// ISO 9660 or whose root does not fit it.
bool ListRoot(Image& image, std::vector<Entry>* root) {
  unsigned char pvd[kSector];
  // The primary descriptor is sector 16, type 1; its root record starts at byte 156 and has the
  // layout List reads, extent at 2 and size at 10.
  if (!image.Read(16 * kSector, kSector, pvd) || pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return false;
  return image.List(Le32(pvd + 156 + 2), Le32(pvd + 156 + 10), root);
}

// Only plain file names are written or reported: names come from the image.
bool PlainFile(const Entry& e) {
  return !e.folder && e.name.find('/') == std::string::npos && e.name != "." && e.name != "..";
}

}  // namespace

HRESULT ExportIsoFolders(const std::string& path, const std::vector<std::string>& names, const std::string& target) {
  Image image(path);
  std::vector<Entry> root;
  if (!ListRoot(image, &root)) return E_FAIL;
  // A wanted name the image lacks is no error: no folder is made for it and the result is still
  // S_OK.
  for (const Entry& folder : root) {
    bool wanted = false;
    for (const std::string& n : names) wanted = wanted || n == folder.name;
    if (!folder.folder || !wanted) continue;
    std::vector<Entry> files;
    if (!image.List(folder.extent, folder.size, &files)) return E_FAIL;
    const std::filesystem::path dir = std::filesystem::path(target) / folder.name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return E_FAIL;
    for (const Entry& file : files) {
      if (PlainFile(file) && !image.Copy(file, dir / file.name)) return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT ListIsoFolder(const std::string& path, const std::string& name, std::vector<IsoFileExtent>* files) {
  if (files == nullptr) return E_POINTER;
  files->clear();
  Image image(path);
  std::vector<Entry> root;
  if (!ListRoot(image, &root)) return E_FAIL;
  for (const Entry& folder : root) {
    if (!folder.folder || folder.name != name) continue;
    std::vector<Entry> entries;
    if (!image.List(folder.extent, folder.size, &entries)) return E_FAIL;
    for (const Entry& e : entries) {
      if (PlainFile(e)) files->push_back({e.name, e.extent, e.size});
    }
    break;
  }
  return S_OK;
}

HRESULT CopyIsoFile(const std::string& path, const IsoFileExtent& file, const std::string& target) {
  Image image(path);
  Entry e;
  e.name = file.name;
  e.extent = file.extent;
  e.size = file.size;
  return image.Copy(e, target) ? S_OK : E_FAIL;
}

HRESULT ReadIsoFile(const std::string& path, const IsoFileExtent& file, std::vector<std::uint8_t>* bytes) {
  if (bytes == nullptr) return E_POINTER;
  Image image(path);
  bytes->resize(file.size);
  if (file.size > 0 && !image.Read(static_cast<std::uint64_t>(file.extent) * kSector, file.size,
                                   reinterpret_cast<unsigned char*>(bytes->data()))) {
    // A failed read leaves an empty result, not a block of zeros.
    bytes->clear();
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace discplan
