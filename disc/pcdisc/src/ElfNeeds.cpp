/*
 * Works out which shared libraries a set of ELF files needs and where they lie.
 * ReadNeededLibraries parses a single file. LibraryClosure starts from names and follows them
 * inside one folder; CarriedSystemLibraries takes its result and goes on into the system's
 * folders, keeping only names that IsCarriedSystemLibrary accepts. Both walks read a list that
 * grows as they go and keep a set of names seen, so libraries that need each other do not loop. A
 * library that cannot be found or parsed is passed over without ending the walk.
 */
#include "pcdisc/ElfNeeds.h"

#include <elf.h>

#include <cstring>
#include <set>
#include <system_error>

#include "platform/AtomicFile.h"

namespace pcdisc {

namespace {

// A file larger than this is not a library of ours.
constexpr size_t kMaxFileBytes = size_t(1) << 30;

template <typename T>
bool ReadAt(const std::string& bytes, uint64_t offset, T& out) {
  // The size is compared first so that the subtraction cannot wrap; offset + sizeof(T) could
  // overflow for an offset near the top of uint64_t. The bytes are copied out because the offset
  // need not be aligned for T.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> ReadNeededLibraries(const std::filesystem::path& file) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(file, bytes, ec, kMaxFileBytes)) return std::nullopt;
  Elf64_Ehdr header;
  // Fields are copied raw into the structs, so only 64-bit little-endian files pass. The entry
  // size must match because the section loop steps by sizeof(Elf64_Shdr).
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr))
    return std::nullopt;
  std::vector<std::string> needed;
  // A valid file without a dynamic section yields an empty list, which callers must tell apart
  // from nullopt, the answer for a file that cannot be parsed.
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadAt(bytes, header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), section)) return std::nullopt;
    if (section.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr strings;
    // For a dynamic section, sh_link is the index of its string table. Both ranges must lie inside
    // the file before the loop below forms pointers into them.
    if (section.sh_link >= header.e_shnum ||
        !ReadAt(bytes, header.e_shoff + uint64_t(section.sh_link) * sizeof(Elf64_Shdr), strings) ||
        strings.sh_offset > bytes.size() || bytes.size() - strings.sh_offset < strings.sh_size ||
        section.sh_offset > bytes.size() || bytes.size() - section.sh_offset < section.sh_size)
      return std::nullopt;
    // A trailing piece shorter than an entry is ignored: with 16-byte entries, a section of 40
    // bytes gives entries at 0 and 16 only.
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      if (!ReadAt(bytes, section.sh_offset + at, entry)) return std::nullopt;
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED) continue;
      const uint64_t name = entry.d_un.d_val;
      if (name >= strings.sh_size) return std::nullopt;
      const char* start = bytes.data() + strings.sh_offset + name;
      // At least 1, since name is below the table's size. In a table of 100 bytes, name 90 leaves
      // room for 10, and a length of 10 then means that no terminating zero was found.
      const size_t room = size_t(strings.sh_size - name);
      const size_t length = strnlen(start, room);
      if (length == room) return std::nullopt;  // no end inside the table
      needed.emplace_back(start, length);
    }
  }
  return needed;
}

std::vector<std::filesystem::path> LibraryClosure(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& roots) {
  std::vector<std::filesystem::path> found;
  std::set<std::string> seen;
  std::vector<std::string> pending(roots.begin(), roots.end());
  for (size_t next = 0; next < pending.size(); ++next) {
    // Copied, and the loop counts by index, because the insert at the end may move the list's
    // storage.
    const std::string name = pending[next];
    // Only plain names: a needed entry with a folder part is not ours to copy.
    if (name.empty() || name.find('/') != std::string::npos || !seen.insert(name).second) continue;
    const std::filesystem::path file = folder / name;
    std::error_code ec;
    // System libraries drop out here, as they are not in the folder, and their own needs are not
    // followed.
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    const auto needs = ReadNeededLibraries(file);
    if (!needs) continue;
    found.push_back(file);
    pending.insert(pending.end(), needs->begin(), needs->end());
  }
  return found;
}

namespace {

// The folders the dynamic linker searches by default, the machine's own
// multiarch folder first.
std::vector<std::filesystem::path> SystemLibraryFolders() {
#if defined(__x86_64__)
  const std::string arch = "x86_64-linux-gnu";
#elif defined(__aarch64__)
  const std::string arch = "aarch64-linux-gnu";
#else
  const std::string arch;
#endif
  std::vector<std::filesystem::path> folders;
  if (!arch.empty()) {
    folders.push_back("/lib/" + arch);
    folders.push_back("/usr/lib/" + arch);
  }
  for (const char* f : {"/lib64", "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib"}) folders.emplace_back(f);
  return folders;
}

// The first folder that has the name wins; an empty path means none has it. Links are followed by
// the test, but the path returned keeps the name asked for.
std::filesystem::path FindSystemLibrary(const std::string& name) {
  for (const std::filesystem::path& folder : SystemLibraryFolders()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
  }
  return {};
}

}  // namespace

bool IsCarriedSystemLibrary(const std::string& name) {
  // The toolkit's libraries (base, core, html, xrc, aui, media, xml, ...).
  return name.rfind("libwx_", 0) == 0 && name.find('/') == std::string::npos;
}

std::vector<std::filesystem::path> CarriedSystemLibraries(const std::filesystem::path& folder,
                                                          const std::vector<std::filesystem::path>& files) {
  std::vector<std::filesystem::path> found;
  std::set<std::string> seen;
  std::vector<std::string> pending;
  for (const std::filesystem::path& file : files)
    if (const auto needs = ReadNeededLibraries(file)) pending.insert(pending.end(), needs->begin(), needs->end());
  for (size_t next = 0; next < pending.size(); ++next) {
    const std::string name = pending[next];
    // A library outside the toolkit is dropped together with whatever it needs, so a toolkit
    // library reached only through such a one is not found.
    if (!IsCarriedSystemLibrary(name) || !seen.insert(name).second) continue;
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / name, ec)) continue;  // ours
    const std::filesystem::path file = FindSystemLibrary(name);
    if (file.empty()) continue;
    const auto needs = ReadNeededLibraries(file);
    if (!needs) continue;
    found.push_back(file);
    pending.insert(pending.end(), needs->begin(), needs->end());
  }
  return found;
}

}  // namespace pcdisc
