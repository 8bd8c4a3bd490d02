/*
 * Copies the pictures of four Kodak camera types to a folder, or deletes them from the camera,
 * through a CCamlink. A type string selects a model number, and that number one of two paths. The
 * DC210 path lists once and works by index; the DC240 path lists the folders, then the pictures of
 * each, and works by entry. Pictures are handled one at a time under an optional progress display.
 * A cancel still returns true, as does a type that is not handled.
 */
#include "cardwiz/KodakCameras.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/NamePatterns.h"
#include "platform/ByteOrder.h"

namespace cardwiz {

namespace {

// More pictures than any of these cameras holds.
constexpr int kMaxPictures = 9999;

// The count is a signed 16-bit number: 0xFFFF reads as -1 and becomes 0, and 12000 becomes 9999,
// which bounds the tables sized from it.
int CountFromStatus(const uint8_t* status) {
  const auto count = static_cast<int16_t>(platform::LoadLE16(status + kStatusCountOffset));
  return std::clamp<int>(count, 0, kMaxPictures);
}

// A name from the camera, bounded by its field and made a safe file name.
std::string EntryName(const uint8_t* field, size_t size) {
  const auto* text = reinterpret_cast<const char*>(field);
  return SafeBaseName(std::string(text, strnlen(text, size)));
}

bool Fail(unsigned text) {
  SetLastErrorText(LoadText(text));
  return false;
}

// Writes a picture under the next free number of its name in the folder,
// never over an existing file and never leaving half a file.
bool WritePicture(const std::string& folder, const std::string& name, const uint8_t* data, size_t size) {
  std::string target;
  if (!NextNumberedName(folder + name, target)) return false;
  // O_EXCL makes the open fail if the name was taken since it was chosen, so nothing is
  // overwritten.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  // write may take fewer bytes than asked, so the loop goes on from done until all are written.
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Some write errors show up only at close, so a failing close counts too and the file is
  // removed.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    if (fd >= 0) ::unlink(target.c_str());
    SetLastErrorText(FormatText(kTextWriteFailed, {target}));
  }
  return ok;
}

std::string Destination(const CCameraSettings& options) {
  std::string folder = options.previousFolder;
  // WritePicture joins folder and name directly, so "/pics" must become "/pics/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

int AlwaysGoOn(int32_t, int32_t, void*) { return 1; }

// Closes the camera on every way out, when it was opened.
struct Connection {
  CCamlink& link;
  CamlinkCamera& camera;
  ~Connection() {
    if (camera.open) link.DC210_CloseCamera(&camera);
  }
};

// Ends the progress display on every way out after it started.
struct ProgressRun {
  CDSCWProgress* progress = nullptr;
  void Start(CDSCWProgress* p, HWND parent, int total) {
    // A missing display, or one that will not start, leaves progress null; the run then goes on
    // without it and cannot be cancelled.
    progress = p && p->Start(parent, total, 0) ? p : nullptr;
  }
  bool Cancelled(const std::string& name) { return progress && progress->SetText(name); }
  void Finish() {
    if (progress) progress->Finish();
    progress = nullptr;
  }
  ~ProgressRun() { Finish(); }
};

bool OpenDc210(CCamlink& link, Dc210Open& open, int model) {
  open.camera = CamlinkCamera();
  open.camera.model = model;
  return link.DC210_OpenCamera(&open, &open.camera) == 0;
}

bool OpenDc240(CCamlink& link, CamlinkCamera& camera, int model) {
  camera = CamlinkCamera();
  camera.model = model;
  Dc240Open params;
  int32_t extra1 = 0, extra2 = 0;
  return link.DC240_OpenCamera(&params, &camera, &extra1, &extra2) == 0;
}

// A DC240 listing: the entries of a folder (mode 4) or of its pictures (mode 1).
bool ListDc240(CCamlink& link, CamlinkCamera& camera, const void* folder, int mode, std::vector<uint8_t>& table,
               int& count) {
  // Asks twice: first without a table for the number, then with a table of that many entries. The
  // second answer is held to n, so 12 entries with 10 filled give 10, and a larger answer cannot
  // lead the caller past the table. A count of 0 skips the second call.
  int32_t n = 0;
  if (link.DC240_GetAllPictureName(&camera, folder, &n, mode, nullptr) != 0) return Fail(kTextListFailed);
  n = std::clamp<int32_t>(n, 0, kMaxPictures);
  table.assign(static_cast<size_t>(n) * kDc240EntrySize, 0);
  int32_t got = n;
  if (n > 0 && link.DC240_GetAllPictureName(&camera, folder, &got, mode, table.data()) != 0)
    return Fail(kTextListFailed);
  count = std::clamp<int32_t>(got, 0, n);
  return true;
}

}  // namespace

// The number returned is what the link takes as a model; 0 means the type is not handled here.
int KodakModelForType(const std::string& cameraType) {
  if (cameraType == "kodak200") return 105;
  if (cameraType == "kodak210") return 106;
  if (cameraType == "kodak240") return 107;
  if (cameraType == "kodak280") return 108;
  return 0;
}

bool IsDc240Family(int model) { return model == 107 || model == 108; }

// Reads the status count and the name table, then for each index the info record and the bytes,
// and writes the file. A cancel stops before the next picture and keeps what was already written.
bool DownloadFromKodakDc210(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                            int model) {
  const std::string destination = Destination(options);
  Dc210Open open;
  // Set up before the open, so that each return after it closes an opened camera.
  Connection connection{link, open.camera};
  if (!OpenDc210(link, open, model)) return Fail(kTextCameraOpenFailed);
  uint8_t status[kStatusRecordSize] = {};
  if (link.DC210_GetStatus(&open.camera, status, 0) != 0) return Fail(kTextStatusFailed);
  const int count = CountFromStatus(status);
  std::vector<char> names(static_cast<size_t>(count) * kDc210NameSize, '\0');
  if (count > 0 && link.DC210_GetAllPictureName(&open.camera, names.data()) != 0) return Fail(kTextListFailed);
  ProgressRun run;
  run.Start(progress, parent, count);
  std::vector<uint8_t> picture;
  for (int i = 0; i < count; ++i) {
    const std::string name =
        EntryName(reinterpret_cast<const uint8_t*>(names.data()) + static_cast<size_t>(i) * kDc210NameSize,
                  kDc210NameSize);
    if (run.Cancelled(name)) break;
    uint8_t info[kDc210InfoSize] = {};
    uint8_t work1[kDc210InfoSize] = {}, work2[kDc210InfoSize] = {};
    if (link.DC210_GetCameraPictInfo(&open.camera, i, 0, work1, info, work2) != 0) return Fail(kTextPictureInfoFailed);
    const uint32_t size = platform::LoadLE32(info + kDc210InfoSizeOffset);
    // The size comes from the camera, so it is checked before memory is reserved for it.
    if (size > kMaxKodakPictureBytes) return Fail(kTextPictureInfoFailed);
    // The buffer only grows: after a picture of 300000 bytes, one of 200000 reuses it, and
    // memory.size carries the exact length.
    if (picture.size() < size) picture.resize(size);
    CamlinkMemory memory{picture.data(), size};
    if (link.DC210_GetNativePicture(&open.camera, info, &memory, 0) != 0) return Fail(kTextTransferFailed);
    if (!WritePicture(destination, name, picture.data(), size)) return false;
    // Deleted only once the file is written in full; a failed delete is passed over and the
    // download goes on.
    if (options.clearAfterTransfer) link.DC210_DeletePicture(&open.camera, i);
  }
  return true;
}

// Works folder by folder: a folder entry is handed back to the link to list its pictures, and a
// picture entry already holds name and size, so the DC210 info call is not needed.
bool DownloadFromKodakDc240(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                            int model) {
  const std::string destination = Destination(options);
  CamlinkCamera camera;
  Connection connection{link, camera};
  if (!OpenDc240(link, camera, model)) return Fail(kTextCameraOpenFailed);
  uint8_t status[kStatusRecordSize] = {};
  if (link.DC210_GetStatus(&camera, status, 0) != 0) return Fail(kTextStatusFailed);
  std::vector<uint8_t> folders;
  int folderCount = 0;
  if (!ListDc240(link, camera, "DCIM", kDc240ListFolders, folders, folderCount)) return false;
  std::vector<uint8_t> picture;
  for (int f = 0; f < folderCount; ++f) {
    const uint8_t* folder = folders.data() + static_cast<size_t>(f) * kDc240EntrySize;
    std::vector<uint8_t> entries;
    int count = 0;
    if (!ListDc240(link, camera, folder, kDc240ListPictures, entries, count)) return false;
    // One display per folder, ended by its destructor before the next folder starts; an empty
    // folder shows none.
    ProgressRun run;
    if (count > 0) run.Start(progress, parent, count);
    for (int i = 0; i < count; ++i) {
      const uint8_t* entry = entries.data() + static_cast<size_t>(i) * kDc240EntrySize;
      const std::string name = EntryName(entry, kDc240EntrySizeOffset);
      // A cancel skips the rest of this folder only.
      if (run.Cancelled(name)) break;
      const uint32_t size = platform::LoadLE32(entry + kDc240EntrySizeOffset);
      if (size > kMaxKodakPictureBytes) return Fail(kTextPictureInfoFailed);
      if (picture.size() < size) picture.resize(size);
      CamlinkMemory memory{picture.data(), size};
      CamlinkCallback callback{&AlwaysGoOn, 0};
      if (link.DC240_GetFileFromCamera(&camera, entry, &memory, &callback) != 0) return Fail(kTextTransferFailed);
      if (!WritePicture(destination, name, picture.data(), size)) return false;
      if (options.clearAfterTransfer) link.DC240_DeletePicture(&camera, entry);
    }
  }
  return true;
}

bool ClearKodakDc210(CCamlink& link, HWND parent, CDSCWProgress* progress, int model) {
  Dc210Open open;
  Connection connection{link, open.camera};
  if (!OpenDc210(link, open, model)) return Fail(kTextCameraOpenFailed);
  uint8_t status[kStatusRecordSize] = {};
  if (link.DC210_GetStatus(&open.camera, status, 0) != 0) return Fail(kTextStatusFailed);
  const int count = CountFromStatus(status);
  std::vector<char> names(static_cast<size_t>(count) * kDc210NameSize, '\0');
  if (count > 0 && link.DC210_GetAllPictureName(&open.camera, names.data()) != 0) return Fail(kTextListFailed);
  ProgressRun run;
  run.Start(progress, parent, count);
  for (int i = 0; i < count; ++i) {
    const std::string name =
        EntryName(reinterpret_cast<const uint8_t*>(names.data()) + static_cast<size_t>(i) * kDc210NameSize,
                  kDc210NameSize);
    if (run.Cancelled(name)) break;
    // Here the delete is the whole job, so its failure ends the run with an error; pictures
    // deleted before it stay deleted.
    if (link.DC210_DeletePicture(&open.camera, i) != 0) return Fail(kTextPictureInfoFailed);
  }
  return true;
}

// Needs no status record, because the listings give the counts.
bool ClearKodakDc240(CCamlink& link, HWND parent, CDSCWProgress* progress, int model) {
  CamlinkCamera camera;
  Connection connection{link, camera};
  if (!OpenDc240(link, camera, model)) return Fail(kTextCameraOpenFailed);
  std::vector<uint8_t> folders;
  int folderCount = 0;
  if (!ListDc240(link, camera, "DCIM", kDc240ListFolders, folders, folderCount)) return false;
  for (int f = 0; f < folderCount; ++f) {
    std::vector<uint8_t> entries;
    int count = 0;
    if (!ListDc240(link, camera, folders.data() + static_cast<size_t>(f) * kDc240EntrySize, kDc240ListPictures,
                   entries, count))
      return false;
    ProgressRun run;
    run.Start(progress, parent, count);
    for (int i = 0; i < count; ++i) {
      const uint8_t* entry = entries.data() + static_cast<size_t>(i) * kDc240EntrySize;
      // As in the download, a cancel leaves this folder and goes on with the next.
      if (run.Cancelled(EntryName(entry, kDc240EntrySizeOffset))) break;
      if (link.DC240_DeletePicture(&camera, entry) != 0) return Fail(kTextPictureInfoFailed);
    }
  }
  return true;
}

// The result means success only together with handled: an unknown type sets it to false and
// returns true with the camera untouched.
bool DownloadKodakByType(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                         bool* handled) {
  const int model = KodakModelForType(options.cameraType);
  *handled = model != 0;
  if (!model) return true;
  return IsDc240Family(model) ? DownloadFromKodakDc240(link, parent, options, progress, model)
                              : DownloadFromKodakDc210(link, parent, options, progress, model);
}

// Chooses the model as DownloadKodakByType does, so a type is downloaded and cleared through the
// same family of calls.
bool ClearKodakByType(CCamlink& link, HWND parent, const std::string& cameraType, CDSCWProgress* progress,
                      bool* handled) {
  const int model = KodakModelForType(cameraType);
  *handled = model != 0;
  if (!model) return true;
  return IsDc240Family(model) ? ClearKodakDc240(link, parent, progress, model)
                              : ClearKodakDc210(link, parent, progress, model);
}

}  // namespace cardwiz
