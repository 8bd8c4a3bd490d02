// Build-time packer of a resource library folder:
//   vmb_rescomp <blob out> <source out> <ids header out> <folder> [id=file ...]
// Checks the string table and accelerators, packs every resource into one
// blob, writes the C++ source of the library that carries the blob and
// exports VmbGetResources, and the header of the ids its tables name (the
// library's name is the header's file name without extension).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AcceleratorText.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceIds.h"
#include "platform/StringTable.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;
using namespace platform::res;

namespace {

// An empty file sets the fail flag on s, not on in, so it counts as read and gives an empty text.
bool ReadAll(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Lower(std::string s) { return platform::AsciiLower(s); }

// Owns the bytes of one resource until the blob is written. An id of 0 stays in kinds that have no
// number, such as tables and sounds.
struct Item {
  uint32_t type;
  uint32_t id;
  std::string name;
  std::string data;
};

// Returns the exit code 1, so that main can report and leave in one statement; wrong usage gives 2
// instead.
int Fail(const fs::path& p, const std::string& why) {
  std::cerr << p.string() << ": " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: vmb_rescomp <blob out> <source out> <ids header out> <resource folder> [id=file ...]\n";
    return 2;
  }
  const fs::path blobPath = argv[1], sourcePath = argv[2], idsPath = argv[3], dir = argv[4];
  ResourceIds ids;
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code forms, a folder that cannot be read ends the loop and is reported below
  // instead of throwing.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) return Fail(dir, ec.message());
  // Directory order is unspecified. Sorting makes the same files give the same blob, hash and
  // header on each run.
  std::sort(files.begin(), files.end());

  std::vector<Item> items;
  // Keyed by kind and number together, so bitmap 130 and icon 130 may both exist, but two bitmaps
  // 130 may not.
  std::map<std::pair<uint32_t, uint32_t>, fs::path> numbered;
  for (const fs::path& p : files) {
    const std::string file = Lower(p.filename().string());
    const std::string folder = Lower(p.parent_path().filename().string());
    const std::string ext = Lower(p.extension().string());
    Item item{};
    // The order of these tests matters: file names and the .xrc extension win over the folder, so
    // a strings.txt inside "data" is still read as a string table. Only the direct parent folder
    // counts.
    if (file == "strings.txt") {
      item.type = kTypeStrings;
    } else if (file == "accelerators.txt") {
      item.type = kTypeAccel;
    } else if (ext == ".xrc") {
      item.type = kTypeXrc;
    } else if (folder == "bitmaps" || folder == "icons" || folder == "data") {
      item.type = folder == "bitmaps" ? kTypeBitmap : folder == "icons" ? kTypeIcon : kTypeData;
      UINT id = 0;
      // The stem is the number: "130.png" gives 130, and "0x82.png" would give the same number and
      // clash with it.
      if (!ParseResourceNumber(p.stem().string(), 0xFFFF, id))
        return Fail(p, "bitmaps, icons and data are named by their number");
      item.id = id;
      // A failed emplace keeps the earlier path, which the message then shows.
      if (!numbered.emplace(std::make_pair(item.type, id), p).second)
        return Fail(p, "number already used by " + numbered[{item.type, id}].string());
    } else if (folder == "sounds" && ext == ".wav") {
      item.type = kTypeWave;  // found by its file name
    } else {
      continue;  // notes and build files of the folder
    }
    if (!ReadAll(p, item.data)) return Fail(p, "cannot read");
    std::string error;
    if (item.type == kTypeStrings) {
      // The parsed table serves only to check the file and collect its names. The blob carries the
      // text as it stands in the file.
      StringTable t;
      if (!t.Parse(item.data, &error)) return Fail(p, error);
      for (const auto& [name, id] : t.Names()) ids.texts.push_back({name, id});
    } else if (item.type == kTypeAccel) {
      AcceleratorTables t;
      if (!t.Parse(item.data, &error)) return Fail(p, error);
    } else if (item.type == kTypeXrc) {
      if (item.data.find("<resource") == std::string::npos)
        return Fail(p, "not an XRC document (no <resource> element)");
      // Adds to the same ids as the files before it, so all tables and documents of the folder
      // share one header.
      if (!ReadXrcIds(item.data, ids, &error)) return Fail(p, error);
    }
    // The path below the folder with forward slashes, such as "bitmaps/130.png".
    item.name = fs::relative(p, dir).generic_string();
    items.push_back(std::move(item));
  }

  // Data made by the build (a program carried by the library): id=file.
  for (int a = 5; a < argc; ++a) {
    const std::string arg = argv[a];
    // Splits at the first equals sign, so the path may contain more of them.
    const size_t eq = arg.find('=');
    UINT id = 0;
    if (eq == std::string::npos || !ParseResourceNumber(arg.substr(0, eq), 0xFFFF, id))
      return Fail(arg, "data arguments are id=file");
    Item item{};
    item.type = kTypeData;
    item.id = id;
    const fs::path p = arg.substr(eq + 1);
    // Uses the same map as the folder's files, so an argument cannot take a number that a file in
    // "data" already has.
    if (!numbered.emplace(std::make_pair(item.type, id), p).second)
      return Fail(p, "number already used by " + numbered[{item.type, id}].string());
    if (!ReadAll(p, item.data)) return Fail(p, "cannot read");
    item.name = p.filename().string();
    items.push_back(std::move(item));
  }

  std::vector<BlobEntry> entries;
  for (const Item& i : items) {
    // Each entry only points at the bytes in items, so items must not change until WriteBlob has
    // returned.
    entries.push_back({i.type, i.id, i.name,
                       {reinterpret_cast<const uint8_t*>(i.data.data()), i.data.size()}});
  }
  const std::string blob = WriteBlob(entries);
  if (!WriteAll(blobPath, blob)) return Fail(blobPath, "cannot write");

  std::string quoted;
  // An absolute path, because .incbin would otherwise depend on the directory the assembler runs
  // in.
  for (char c : fs::absolute(blobPath).string()) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  char hash[32];
  // The .incbin line names only the path, so the hash is what makes the source text differ when
  // the blob's content does.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(blob)));
  std::string src;
  src += "// Generated by vmb_rescomp; content hash " + std::string(hash) + ".\n";
  src += "#include <cstddef>\n";
  // The blob goes into a read-only section between two labels. Both are hidden, so that
  // VmbGetResources is the only symbol this source exports.
  src += "__asm__(\"  .section .rodata.vmbres,\\\"a\\\",@progbits\\n\"\n";
  src += "        \"  .balign 16\\n\"\n";
  src += "        \"  .hidden vmbres_begin\\n\"\n";
  src += "        \"vmbres_begin:\\n\"\n";
  src += "        \"  .incbin \\\"" + quoted + "\\\"\\n\"\n";
  src += "        \"  .hidden vmbres_end\\n\"\n";
  src += "        \"vmbres_end:\\n\"\n";
  src += "        \"  .previous\\n\");\n";
  src += "extern \"C\" const unsigned char vmbres_begin[];\n";
  src += "extern \"C\" const unsigned char vmbres_end[];\n";
  src += "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char* "
         "VmbGetResources(size_t* size) {\n";
  // The size is the distance between the labels; nothing in the data marks its end.
  src += "  if (size) *size = static_cast<size_t>(vmbres_end - vmbres_begin);\n";
  src += "  return vmbres_begin;\n}\n";
  if (!WriteAll(sourcePath, src)) return Fail(sourcePath, "cannot write");

  std::string error;
  const std::string header = WriteIdsHeader(ids, idsPath.stem().string(), &error);
  // An empty header is how WriteIdsHeader reports failure, for example when two dialogs share a
  // name.
  if (header.empty()) return Fail(dir, error);
  // Rewritten only when it changes, so that a new bitmap rebuilds no code.
  std::string old;
  // On a first build there is no old header: ReadAll fails and the file is written.
  if ((!ReadAll(idsPath, old) || old != header) && !WriteAll(idsPath, header)) return Fail(idsPath, "cannot write");
  return 0;
}
