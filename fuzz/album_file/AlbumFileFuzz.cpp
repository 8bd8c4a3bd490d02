// Feeds arbitrary bytes to the album database: the input is cut into a data
// file and an index file (a 4-byte length of the first part leads), opened
// as a database and as the lists of record numbers and watched folders.
// Whatever opens must read every record within bounds, take new records
// and deletions, write itself back and open again.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ByteOrder.h"
#include "platform/KnownFolders.h"
#include "vfsalbum/AlbumDatabase.h"
#include "vfsalbum/RecordFile.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps parallel fuzzing processes out of each other's files. The
// folder is made once and stays; only its contents are removed after each input.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = fs::temp_directory_path();
    const fs::path dir = root / ("album-file-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

void Write(const fs::path& file, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

ALBUMRECORD Record(const char* folder, const char* name) {
  ALBUMRECORD r;
  // Clears the fields not set below, so equal arguments give equal records.
  std::memset(&r, 0, sizeof r);
  CopyToField(r.szFolder, sizeof r.szFolder, folder);
  CopyToField(r.szFileName, sizeof r.szFileName, name);
  return r;
}

void Exercise(CAlbumDatabase& db) {
  const int count = db.GetRecordCount();
  for (int i = 0; i < count; ++i) {
    ALBUMRECORD r;
    if (db.ReadRecord(i, &r)) {
      const std::string path = AlbumRecordPath(r);
      const std::string name = db.GetDisplayName(i);
      // The lookup must return the same number, so no two readable records may share a display
      // name.
      if (name.empty() || name.size() >= kAlbumPathField || db.FindDisplayName(name) != i) std::abort();
    }
  }
  const int a = db.AddRecord(Record("/f", "IMG_0001.JPG"));
  const int b = db.AddRecord(Record("/g", "IMG_0001.JPG"));
  // Both records have the same file name in different folders, so their display names must differ.
  if (a >= 0 && b >= 0 && db.GetDisplayName(a) == db.GetDisplayName(b)) std::abort();
  db.DeleteRecord(count / 2);
  // `a` may be negative here if the record was refused; the deletion must cope with that.
  db.DeleteRecord(a);
  db.AddRecord(Record("/h", "x.png"), "IMG_0001.JPG");
}

// Tries the same bytes as 4-byte record numbers and then as watched folders. If the first pass
// loads, the second reads the file that pass saved.
void Lists(const fs::path& file, const uint8_t* data, size_t size) {
  Write(file, data, size);
  for (size_t element : {size_t{4}, kWatchedFolderSize}) {
    CRecordArray array;
    array.SetElementSize(element);
    const char* magic = element == 4 ? kAlbumNameIndexMagic : kAlbumDirsMagic;
    if (!LoadRecordArray(file.string(), magic, array)) continue;
    for (int i = 0; i < array.GetCount(); ++i) {
      if (element == 4) {
        array.GetNumber(i);
      } else {
        WATCHEDFOLDER f;
        DecodeWatchedFolder(array.GetAt(i), &f);
        if (strnlen(f.szPath, sizeof f.szPath) >= sizeof f.szPath) std::abort();
      }
    }
    // Also runs on an empty array.
    array.RemoveAt(0);
    if (!SaveRecordArray(file.string(), magic, array)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dataFile = WorkFolder() / "DataBase.data";
  const fs::path indexFile = WorkFolder() / "DataBase.index";
  size_t first = size;
  if (size >= 4) {
    // `size` still counts the 4 length bytes, so size - 3 allows every cut from 0 to the full
    // remainder. With 10 bytes and a length of 9, 9 % 7 = 2: two bytes go to the data file and
    // four to the index. Inputs under 4 bytes go whole into the data file.
    first = platform::LoadLE32(data) % (size - 3);
    data += 4;
    size -= 4;
  }
  Write(dataFile, data, first);
  Write(indexFile, data + first, size - first);
  {
    CAlbumDatabase db;
    if (db.Open(dataFile.string(), indexFile.string())) {
      Exercise(db);
      if (!db.Flush()) std::abort();
      // Closed before the same files are opened again, so the second database reads what was
      // written to disk.
      db.Close();
      CAlbumDatabase again;
      if (!again.Open(dataFile.string(), indexFile.string())) std::abort();  // our own writing damaged it
      Exercise(again);
    }
  }
  Lists(WorkFolder() / "DataBase.name", data, size);
  std::error_code ec;
  // Leftover files would otherwise carry over into the next input and make a failure hard to
  // repeat.
  for (const auto& entry : fs::directory_iterator(WorkFolder(), ec)) fs::remove(entry.path(), ec);
  return 0;
}
