#include "cabpack/Package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <libgcab.h>

namespace fs = std::filesystem;

namespace cabpack {

namespace {

template <typename T>
struct GUnref {
  void operator()(T* p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};

std::string Reason(GError* e, const char* fallback) {
  return e && e->message ? std::string(e->message) : std::string(fallback);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Offset of the set id in the cabinet header.
constexpr size_t kSetIdOffset = 32;

}  // namespace

std::vector<uint8_t> MakeTrailer(uint32_t length) {
  std::vector<uint8_t> t(kTrailerSize, 0);
  std::memcpy(t.data(), kTrailerMagic, 8);
  for (int i = 0; i < 4; ++i) t[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return t;
}

std::span<const uint8_t> FindCabinet(std::span<const uint8_t> package) {
  if (package.size() < kTrailerSize) return {};
  const uint8_t* t = package.data() + package.size() - kTrailerSize;
  if (std::memcmp(t, kTrailerMagic, 8) != 0 || t[8] != 0) return {};
  const uint32_t length = static_cast<uint32_t>(t[12]) | static_cast<uint32_t>(t[13]) << 8 |
                          static_cast<uint32_t>(t[14]) << 16 | static_cast<uint32_t>(t[15]) << 24;
  const size_t room = package.size() - kTrailerSize;
  if (length == 0 || length > room) return {};
  return package.subspan(room - length, length);
}

bool PackCabinet(const std::vector<std::string>& files, std::vector<uint8_t>& cabinet,
                 std::string& error) {
  cabinet.clear();
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  // One MSZIP folder for the whole album: the cabinet writer writes no
  // second one, and readers take a folder of any size.
  GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  for (const std::string& path : files) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      error = "cannot read " + path;
      return false;
    }
    GPtr<GFile> source(g_file_new_for_path(path.c_str()));
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_load_contents(source.get(), nullptr, &contents, &length, nullptr, nullptr)) {
      error = "cannot read " + path;
      return false;
    }
    GBytes* bytes = g_bytes_new_take(contents, length);
    GPtr<GCabFile> entry(gcab_file_new_with_bytes(BaseName(path).c_str(), bytes));
    g_bytes_unref(bytes);
    uint32_t attributes = kAttributeArchive;
    if (!(st.st_mode & S_IWUSR)) attributes |= kAttributeReadOnly;
    gcab_file_set_attributes(entry.get(), attributes);
    GDateTime* when = g_date_time_new_from_unix_local(st.st_mtime);
    gcab_file_set_date_time(entry.get(), when);
    g_date_time_unref(when);
    std::unique_ptr<GError, ErrorFree> e;
    GError* raw = nullptr;
    if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, &raw)) {
      e.reset(raw);
      error = Reason(raw, "cannot add a file to the cabinet");
      return false;
    }
  }
  if (!gcab_cabinet_add_folder(cab.get(), folder.get(), nullptr)) {
    error = "cannot add a folder to the cabinet";
    return false;
  }
  GPtr<GOutputStream> out(g_memory_output_stream_new_resizable());
  GError* raw = nullptr;
  if (!gcab_cabinet_write_simple(cab.get(), out.get(), nullptr, nullptr, nullptr, &raw)) {
    std::unique_ptr<GError, ErrorFree> e(raw);
    error = Reason(raw, "cannot write the cabinet");
    return false;
  }
  g_output_stream_close(out.get(), nullptr, nullptr);
  auto* mem = G_MEMORY_OUTPUT_STREAM(out.get());
  const auto* data = static_cast<const uint8_t*>(g_memory_output_stream_get_data(mem));
  const size_t size = g_memory_output_stream_get_data_size(mem);
  if (size < kSetIdOffset + 2 || std::memcmp(data, "MSCF", 4) != 0) {
    error = "the cabinet writer gave no cabinet";
    return false;
  }
  cabinet.assign(data, data + size);
  // The set id ties the cabinets of a set together; the header carries no
  // checksum, so it is set in place.
  cabinet[kSetIdOffset] = static_cast<uint8_t>(kCabinetSetId & 0xFF);
  cabinet[kSetIdOffset + 1] = static_cast<uint8_t>(kCabinetSetId >> 8);
  return true;
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

bool ExtractCabinet(std::span<const uint8_t> bytes, const std::string& folder,
                    std::vector<std::string>* names, std::string& error) {
  GBytes* gb = g_bytes_new(bytes.data(), bytes.size());
  GPtr<GInputStream> in(g_memory_input_stream_new_from_bytes(gb));
  g_bytes_unref(gb);
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  GError* raw = nullptr;
  if (!gcab_cabinet_load(cab.get(), in.get(), nullptr, &raw)) {
    std::unique_ptr<GError, ErrorFree> e(raw);
    error = Reason(raw, "not a cabinet");
    return false;
  }
  std::vector<GCabFile*> entries;
  GPtrArray* folders = gcab_cabinet_get_folders(cab.get());
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* list = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
    for (GSList* l = list; l; l = l->next) entries.push_back(static_cast<GCabFile*>(l->data));
    g_slist_free(list);
  }
  for (GCabFile* f : entries) {
    const char* name = gcab_file_get_name(f);
    if (!name || !IsSafeEntryName(name) || folder.size() + std::strlen(name) >= 260) {
      error = std::string("unsafe name in the cabinet: ") + (name ? name : "");
      return false;
    }
  }
  std::string work = (fs::path(folder) / ".unpack-XXXXXX").string();
  if (!::mkdtemp(work.data())) {
    error = "cannot write into " + folder;
    return false;
  }
  struct Remove {
    std::string dir;
    ~Remove() { std::error_code ec; fs::remove_all(dir, ec); }
  } cleanup{work};
  GPtr<GFile> target(g_file_new_for_path(work.c_str()));
  if (!gcab_cabinet_extract_simple(cab.get(), target.get(), nullptr, nullptr, nullptr, &raw)) {
    std::unique_ptr<GError, ErrorFree> e(raw);
    error = Reason(raw, "the cabinet could not be unpacked");
    return false;
  }
  for (GCabFile* f : entries) {
    const std::string name = gcab_file_get_name(f);
    const std::string from = work + "/" + name;
    const std::string to = (fs::path(folder) / name).string();
    GDateTime* when = gcab_file_get_date_time(f);
    if (when) {
      struct timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1].tv_sec = static_cast<time_t>(g_date_time_to_unix(when));
      times[1].tv_nsec = 0;
      ::utimensat(AT_FDCWD, from.c_str(), times, AT_SYMLINK_NOFOLLOW);
      g_date_time_unref(when);
    }
    if (gcab_file_get_attributes(f) & kAttributeReadOnly) {
      struct stat st {};
      if (::lstat(from.c_str(), &st) == 0)
        ::chmod(from.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
      error = "cannot write " + to;
      return false;
    }
    if (names) names->push_back(name);
  }
  return true;
}

}  // namespace cabpack
