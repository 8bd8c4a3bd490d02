/*
 * Sends a list of files through the desktop's mail program, with smaller JPEG copies in place of
 * large pictures if the user wants them. SendFilesByEmail sorts the list by kind, asks about large
 * pictures, lets PrepareImageForSending write the copies into a fresh folder, shows notes on
 * videos and slideshow packages, and hands the final list to kfnSendMail. Cancelling a later
 * question or failing to prepare a picture removes the copies and ends the send. The JPEG quality
 * reaches the writer through the program's ini file, so it is changed there for a write and put
 * back afterwards.
 */
#include "print/SendFilesByEmail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "appcore/AppResources.h"
#include "Mailgate/Mailgate.h"
#include "appcommon/AppText.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "K32BROWS/k32Brows.h"
#include "k32File/k32File.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "print/EmailNoteDlg.h"
#include "print/EmailOptionDlg.h"
#include "settings/SettingsStore.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"

namespace fs = std::filesystem;
using namespace emailsend;

namespace {

// Formats whose files are never re-encoded for sending: the editor's own
// objects and templates.
constexpr const char* kKeptFormats[] = {"kfo", "tpx", "kpx", "tpl"};
constexpr DWORD kColourMode24 = 2;
constexpr int kLongestPath = 259;

// No value means that the file could not be examined, which callers must keep apart from a size of
// 0.
std::optional<int64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}


std::string IniFile() {
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  return ini;
}

// Two tests: the format name found in the file is compared with the list, and raw formats are
// recognised by the path's extension.
bool IsKeptFormat(const char* formatName, const std::string& path) {
  for (const char* kept : kKeptFormats)
    if (platform::EqualsNoCase(formatName, kept)) return true;
  return appcore::GetRawFormatList().HasRawExtension(path.c_str());
}

wxWindow* OwnerWindow(HWND owner) { return owner ? platform::ui::GetHandleWindow(owner) : nullptr; }

// Lets the window messages that wait through, so the program stays alive
// while a large picture is converted.
void LetMessagesThrough() {
  // Does nothing on a worker thread or without an application, so the conversion can be called
  // from there too.
  if (wxTheApp && platform::ui::IsUiThread()) platform::ui::PumpMessages();
}

// Shows the message and returns FALSE, so that a failing step can report and leave in one
// statement. The code differs from step to step and tells which one failed.
BOOL PrepareFailed(HWND owner, UINT textId, const char* fallback, const std::string& path, int code) {
  const std::string text = appcommon::FormatText(appcore::LoadAppStringOr(textId, fallback), {path});
  appcore::ShowMessageBox(owner, text.c_str(), 0, kMessageNumber, 1, code);
  return FALSE;
}

// The stored JPEG quality, put back as it was found when this goes (a
// missing value stays missing, so the writer keeps its own default).
class StoredQuality {
 public:
  StoredQuality() : m_ini(IniFile()) {
    char text[32] = {};
    // The default is empty, so an empty m_text afterwards stands for a value that was not there.
    GetPrivateProfileString(kQualitySection, kQualityKey, "", text, sizeof text, m_ini.c_str());
    m_text = text;
  }
  // There is no destructor that does this: the old value returns only when Restore is called,
  // which PrepareImageForSending does after every write at a lowered quality.
  void Restore() const {
    // A null text removes the key, which brings back the state in which it was missing.
    WritePrivateProfileString(kQualitySection, kQualityKey, m_text.empty() ? nullptr : m_text.c_str(), m_ini.c_str());
  }

 private:
  std::string m_ini;
  std::string m_text;
};

// The decoded picture and what belongs to it, freed on every way out.
struct Decoded {
  // Conversion and resampling get the address of this pointer and may replace the buffer; the
  // destructor frees whichever one is current.
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  ~Decoded() {
    if (buffer) buf32Free(buffer);
  }
};

// Releases the file data on every return, and at the end of the short scope in which
// SendFilesByEmail only asks for the format.
struct FileData {
  HGLOBAL data = nullptr;
  ~FileData() {
    if (data) k32FileFreeFileData(data);
  }
};

struct Groups {
  std::vector<std::string> pictures, videos, others;
};

// Splits a list of paths that each end in a zero byte, with an empty path as the end mark. For
// "a.jpg" the step is 5 + 1 bytes to the next path. The order within a group is kept, and a null
// list gives empty groups.
Groups SortList(const char* list) {
  Groups g;
  for (const char* p = list; p && *p; p += std::string_view(p).size() + 1) {
    const std::string path = p;
    switch (appcore::GetPathItemType(path.c_str())) {
      // Folders cannot be attached and are dropped without a message.
      case appcore::FILEKIND_FOLDER: break;
      case appcore::FILEKIND_IMAGE: g.pictures.push_back(path); break;
      case appcore::FILEKIND_VIDEO: g.videos.push_back(path); break;
      default: g.others.push_back(path); break;
    }
  }
  return g;
}

// The folders of copies that went out with a mail. The desktop mail client
// may attach the files after the hand-over returned, so they stay until the
// program ends and are removed then.
class HandedOverCopies {
 public:
  ~HandedOverCopies() {
    // With an error code, remove_all does not throw on file errors, which a destructor must not
    // let out; a folder that cannot be removed is passed over.
    std::error_code ec;
    for (const std::string& folder : m_folders) fs::remove_all(folder, ec);
  }
  void Keep(const std::string& folder) { m_folders.push_back(folder); }

 private:
  std::vector<std::string> m_folders;
};

HandedOverCopies& KeptCopies() {
  // Being static, it is destroyed when the program ends, and that is when the folders are removed.
  static HandedOverCopies kept;
  return kept;
}

// A fresh folder for this send's converted copies.
std::string MakeCopyFolder() {
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) return {};
  fs::create_directories(root / "email", ec);
  std::string pattern = (root / "email" / "send-XXXXXX").string();
  // mkdtemp replaces the six X in place with a unique ending and creates the folder for this user
  // only, so two sends do not share one.
  if (!mkdtemp(pattern.data())) return {};
  return pattern + "/";
}

// Shows a note; false when the user cancelled. `dontShow` gets the check box.
bool ShowNote(HWND owner, const std::string& text1, const std::string& text2, bool* dontShow) {
  CEmailNoteDlg dlg(OwnerWindow(owner));
  dlg.m_text1 = text1;
  dlg.m_text2 = text2;
  // On cancel dontShow is left as the caller set it.
  if (dlg.DoModal() != IDOK) return false;
  *dontShow = dlg.m_dontShow != 0;
  return true;
}

// The folder chooser of the browse library, loaded as the program loads it.
bool ChooseFolderWithLibrary(HWND owner, std::string& folder) {
  HMODULE lib = LoadLibrary("k32Brows.dll");
  if (!lib) return false;
  bool ok = false;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    char start[MAX_PATH] = {};
    const std::string pictures = platform::PicturesFolder().string();
    // At most MAX_PATH - 1 bytes are copied into the zeroed buffer, so the text stays terminated
    // even when the path is cut.
    std::memcpy(start, pictures.data(), std::min(pictures.size(), sizeof start - 1));
    HGLOBAL block = nullptr;
    if (find(owner, nullptr, owner, start, KB_MODE_FOLDER, &block, 0, 1) && block) {
      // The path is copied out before the block is freed below.
      folder = static_cast<const char*>(block);
      ok = true;
    }
    // Runs whether or not a folder was chosen; freeing a null block does nothing.
    std::free(block);
  }
  FreeLibrary(lib);
  return ok;
}

// Holds the chooser set by SetSaveFolderChooser; while it is empty, the browse library's chooser
// is used.
emailsend::FolderChooser& SaveFolderChooser() {
  static emailsend::FolderChooser chooser;
  return chooser;
}

// A name in `folder` for a copy of `source` that takes no other file's
// place: the source's own name, else "name (2).ext", "name (3).ext", ...
fs::path FreeCopyName(const fs::path& folder, const fs::path& source) {
  std::error_code ec;
  // With "a.jpg" already in the folder the next try is "a (2).jpg". If the existence test itself
  // fails it counts as free, and copying reports the error.
  fs::path target = folder / source.filename();
  for (int n = 2; fs::exists(target, ec); ++n)
    target = folder / (source.stem().string() + " (" + std::to_string(n) + ")" + source.extension().string());
  return target;
}

// The mail could not be handed over: says why, and offers to keep the files
// meant for the message (the prepared copies among them) in a folder, so
// that the user can attach them by hand.
void OfferToSaveTheFiles(HWND owner, const std::vector<std::string>& outgoing) {
  char reason[512] = {};
  // The error record has to be read before it is reset on the next line.
  const int code = c32GetDLLErrorInfo(reason, sizeof reason, nullptr, nullptr, nullptr, nullptr);
  c32ResetDLLErrInfo();
  std::string why = reason;
  if (why.empty())
    why = code == MAILGATE_ERR_NO_CLIENT ? "No mail program was found (the desktop's xdg-email is missing)."
                                         : "The desktop's mail program could not be started.";
  const std::string question = appcommon::FormatText(
      appcore::LoadAppStringOr(kTextMailFailed,
                               "The e-mail could not be made.\n\n%s\n\nSave the %s file(s) meant for it in a folder, "
                               "to attach them by hand?"),
      {why, std::to_string(outgoing.size())});
  if (appcore::ShowMessageBoxText(owner, MB_YESNO | MB_ICONEXCLAMATION, question.c_str()) != IDYES) return;
  std::string folder;
  const emailsend::FolderChooser& chooser = SaveFolderChooser();
  // A chooser that was set takes precedence over the library. Cancelling, or an empty folder, ends
  // the offer without a message.
  if (!(chooser ? chooser(owner, folder) : ChooseFolderWithLibrary(owner, folder)) || folder.empty()) return;
  int saved = 0;
  for (const std::string& path : outgoing) {
    std::error_code ec;
    const fs::path target = FreeCopyName(folder, path);
    // Without an overwrite option copy_file refuses an existing target, so a file that appeared
    // after the name was chosen is not replaced.
    if (!fs::copy_file(path, target, ec) || ec) {
      const std::string text = appcommon::FormatText(
          appcore::LoadAppStringOr(kTextMailSaveFailed, "\"%s\" could not be saved in \"%s\": %s"),
          {std::string(platform::PathName(path)), folder, ec ? ec.message() : std::string("it exists")});
      appcore::ShowMessageBoxText(owner, MB_OK | MB_ICONEXCLAMATION, text.c_str());
      // The first failure ends the copying; the files saved before it are still reported below.
      break;
    }
    ++saved;
  }
  if (saved == 0) return;
  const std::string done = appcommon::FormatText(
      appcore::LoadAppStringOr(kTextMailSaved, "%s file(s) were saved in \"%s\"."), {std::to_string(saved), folder});
  appcore::ShowMessageBoxText(owner, MB_OK | MB_ICONINFORMATION, done.c_str());
}

}  // namespace

// Returns the chooser that was set before, so the caller can put it back; an empty one brings back
// the library's chooser.
emailsend::FolderChooser emailsend::SetSaveFolderChooser(FolderChooser chooser) {
  FolderChooser previous = std::move(SaveFolderChooser());
  SaveFolderChooser() = std::move(chooser);
  return previous;
}

// Looks up a starting quality from the size wanted and the size of the first copy, and also stores
// it in the ini file, so the caller has to restore the old value. For a limit of 102400 bytes the
// row is 5, for a copy of 800000 bytes the column is 3, and the quality is 90.
int ChooseJpegQuality(int64_t firstCopySize, int byteLimit, int* previous) {
  static constexpr int kLimits[] = {10000, 20000, 40000, 60000, 100000, 200000, 400000, 600000};
  static constexpr int64_t kSizes[] = {100000, 200000, 500000, 1000000, 2000000};
  // One row and one column more than there are limits and sizes: the last ones serve values above
  // them all.
  static constexpr int kQuality[9][6] = {
      {50, 40, 10, 10, 10, 10}, {90, 75, 40, 10, 10, 10}, {95, 90, 75, 30, 20, 10},
      {95, 95, 90, 75, 40, 10}, {95, 95, 95, 80, 60, 10}, {95, 95, 95, 90, 90, 25},
      {95, 95, 95, 95, 95, 75}, {95, 95, 95, 95, 95, 85}, {95, 95, 95, 95, 95, 95},
  };
  size_t row = 0;
  while (row < std::size(kLimits) && byteLimit > kLimits[row]) ++row;
  size_t column = 0;
  while (column < std::size(kSizes) && firstCopySize > kSizes[column]) ++column;
  const std::string ini = IniFile();
  // Must be read before SetJpegQuality overwrites it; 100 stands for a missing value.
  if (previous) *previous = static_cast<int>(GetPrivateProfileInt(kQualitySection, kQualityKey, 100, ini.c_str()));
  const int quality = kQuality[row][column];
  SetJpegQuality(quality);
  return quality;
}

int ByteLimitOfKilobytes(int64_t kilobytes) {
  // Works in 64 bits: 999999999 KB would be about 1.02 trillion bytes and becomes the largest int,
  // while a negative number becomes 0.
  return static_cast<int>(std::clamp<int64_t>(kilobytes * 1024, 0, std::numeric_limits<int>::max()));
}

void SetJpegQuality(int quality) {
  const std::string ini = IniFile();
  WritePrivateProfileString(kQualitySection, kQualityKey, std::to_string(quality).c_str(), ini.c_str());
}

BOOL MakeUniqueTempName(const std::string& source, std::string& result, const std::string& folder,
                        const std::string& extension) {
  const std::string name(platform::PathName(source));
  // The base name ends at the first dot, so "holiday.2.png" gives "holiday.jpg".
  const size_t dot = name.find('.');
  const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
  std::string dir = folder.empty() ? std::string(platform::PathFolder(source)) : folder;
  dir = platform::AddTrailingSeparator(dir);
  std::error_code ec;
  std::string candidate = dir + base + "." + extension;
  // Taken names get a number: "holiday1.jpg", then "holiday2.jpg". Only files on disk count, so a
  // copy must be written before the next name is asked for.
  for (int n = 1; fs::exists(candidate, ec); ++n) candidate = dir + base + std::to_string(n) + "." + extension;
  if (static_cast<int>(candidate.size()) >= kLongestPath) {
    candidate = dir + base + "." + extension;
    for (int n = 1; fs::exists(candidate, ec); ++n) candidate = dir + "a" + std::to_string(n) + "." + extension;
  }
  // Set even when the path is too long and FALSE is returned.
  result = candidate;
  return static_cast<int>(candidate.size()) < kLongestPath ? TRUE : FALSE;
}

// On TRUE, result is either the source itself, when nothing had to change, or a new JPEG copy; the
// caller has to compare the two before deleting anything. On FALSE a message has been shown. TRUE
// does not promise that the copy fits byteLimit, because the quality is not lowered without end.
BOOL PrepareImageForSending(const std::string& source, std::string& result, HWND messageOwner, int byteLimit,
                            int pixelLimit, int* longSide, BOOL forMail, const std::string& tempFolder) {
  LetMessagesThrough();
  char formatName[16] = {};
  FileData file;
  file.data = kfFileGetFileData(source.c_str(), formatName);
  if (!file.data) return PrepareFailed(messageOwner, kTextUnreadable, "\"%s\" could not be read.", source, 1);
  if (IsKeptFormat(formatName, source))
    return PrepareFailed(messageOwner, kTextCannotConvert, "\"%s\" cannot be converted for sending.", source, 2);
  result = source;
  const auto* info = static_cast<const IMAGEFILEINFO*>(file.data);
  const int width = info->image.nWidth;
  const int height = info->image.nHeight;
  const int side = static_cast<int>(std::max(static_cast<unsigned>(width), static_cast<unsigned>(height)));
  if (longSide) *longSide = side;
  // Outside mail a GIF is passed on as it is, whatever its size.
  if (!forMail && platform::EqualsNoCase(formatName, "GIF")) return TRUE;
  const bool reencode = !platform::EqualsNoCase(formatName, "JPG");
  // -1 stands for no pixel limit: the limit becomes the picture's own long side, so it is not
  // scaled.
  if (pixelLimit == -1) pixelLimit = side;
  const int64_t sourceSize = FileSize(source).value_or(0);
  // A JPEG within both limits goes out untouched; other formats are re-encoded even when small.
  if (!reencode && side <= pixelLimit && sourceSize <= byteLimit) return TRUE;

  std::string copy;
  MakeUniqueTempName(source, copy, tempFolder, "jpg");
  const int jpeg = k32FileGetFormatID("JPG", 0);

  Decoded picture;
  DWORD mode = 0;
  int status = 0;
  picture.buffer = gfnReadFileToBuffer(file.data, &picture.palette, &mode, &status, nullptr, 0);
  if (!picture.buffer) return PrepareFailed(messageOwner, kTextCannotDecode, "\"%s\" could not be decoded.", source, 3);
  LetMessagesThrough();
  // The data is brought to one of two modes here, and the same mode is then given to the
  // resampling and to the writer.
  if (mode != 1 && mode != kColourMode24) {
    if (!gfnConvertDataType(&picture.buffer, &picture.palette, mode, kColourMode24))
      return PrepareFailed(messageOwner, kTextCannotConvert, "\"%s\" cannot be converted for sending.", source, 5);
    mode = kColourMode24;
  }
  if (side > pixelLimit) {
    // Scales by the long side: 4000 x 3000 with a limit of 500 gives 500 x 375. The product is
    // formed in 64 bits, and the minimum of 1 keeps a very narrow picture, such as 10000 x 5, from
    // losing its height.
    const int w = std::max(1, static_cast<int>(int64_t{pixelLimit} * width / side));
    const int h = std::max(1, static_cast<int>(int64_t{pixelLimit} * height / side));
    if (!gfnResampleImage(&picture.buffer, &picture.palette, mode, w, h, GFN_RESAMPLE_AREA))
      return PrepareFailed(messageOwner, kTextCannotConvert, "\"%s\" cannot be converted for sending.", source, 6);
    LetMessagesThrough();
  }
  // Writes from the decoded pixels every time, so repeated tries overwrite the copy without adding
  // up JPEG losses.
  const auto write = [&] {
    return gfnWriteBufferToFile1(copy.c_str(), jpeg, picture.buffer, picture.palette, mode, 0, 0, nullptr, nullptr,
                                 nullptr, 0, nullptr, 0) > 0;
  };
  // The first try uses whatever quality is stored already; only its size shows whether a lower one
  // is needed.
  if (!write()) return PrepareFailed(messageOwner, kTextCannotWrite, "The copy \"%s\" could not be written.", copy, 7);
  LetMessagesThrough();
  const auto accept = [&] {
    if (longSide) *longSide = pixelLimit;
    result = copy;
    return TRUE;
  };
  std::optional<int64_t> size = FileSize(copy);
  // A size that cannot be read is accepted as well, since there is nothing to compare.
  if (!size || *size <= byteLimit) return accept();

  // Too large: lower the quality, from a value that suits the sizes.
  const StoredQuality stored;
  int previous = 100;
  // The old quality has to be held in stored by now, because this call overwrites it in the ini
  // file.
  int quality = ChooseJpegQuality(*size, byteLimit, &previous);
  // Goes down in steps of 5 until the copy fits or the quality is 55 or less. Starting from 90
  // that is at most eight writes, and starting from 10 a single one.
  for (;;) {
    const bool written = write();
    // Restored before the result is looked at, so a failed write leaves the user's quality in
    // place too.
    stored.Restore();
    if (!written) return PrepareFailed(messageOwner, kTextCannotWrite, "The copy \"%s\" could not be written.", copy, 8);
    size = FileSize(copy);
    if (!size || *size <= byteLimit || quality <= 55) return accept();
    quality -= 5;
    // Set again for the next round, because Restore has just put the old value back.
    SetJpegQuality(quality);
  }
}

void SendFilesByEmail(HWND owner, const char* list) {
  if (!list || !*list) return;
  const Groups groups = SortList(list);
  CSettingsStore store;
  int sendSelect = store.GetInt(kSection, kSendSelect, 1);
  int useMaxDim = store.GetInt(kSection, kUseMaxDim, 0);
  int useMaxSize = store.GetInt(kSection, kUseMaxSize, 1);
  int maxDim = store.GetInt(kSection, kMaxDim, 500);
  int maxSize = store.GetInt(kSection, kMaxSize, 100);
  const int videoNote = store.GetInt(kSection, kVideoNote, 1);
  const int packageNote = store.GetInt(kSection, kPackageNote, 1);
  if (groups.pictures.empty() && groups.videos.empty() && groups.others.empty()) return;

  std::vector<std::string> outgoing;
  std::vector<std::string> large;
  for (const std::string& picture : groups.pictures) {
    const std::optional<int64_t> size = FileSize(picture);
    // Only pictures are checked this way; videos and other files are added without it.
    if (!size) continue;  // gone or unreadable: left out
    if (*size <= kSmallPicture) outgoing.push_back(picture);
    else large.push_back(picture);
  }

  std::vector<std::string> copies;
  std::string copyFolder;
  // Captures by reference, so at any later exit it sees the copies made up to then.
  const auto deleteCopies = [&] {
    std::error_code ec;
    for (const std::string& copy : copies) {
      // Our own copies in our own folder: removed even without a file source.
      if (!CVfsManager::Instance().DeleteFile(copy, FALSE)) fs::remove(copy, ec);
    }
    if (!copyFolder.empty()) fs::remove(copyFolder, ec);  // only when empty
  };
  if (!large.empty()) {
    CEmailOptionDlg dlg(OwnerWindow(owner));
    dlg.m_sendSelect = std::clamp(sendSelect, 0, 2);
    dlg.m_useMaxDim = useMaxDim;
    dlg.m_useMaxSize = useMaxSize;
    dlg.m_maxDim = maxDim;
    dlg.m_maxSize = maxSize;
    // Nothing has been written yet, so cancelling here needs no cleaning up.
    if (dlg.DoModal() != IDOK) return;
    sendSelect = dlg.m_sendSelect;
    useMaxDim = dlg.m_useMaxDim;
    useMaxSize = dlg.m_useMaxSize;
    maxDim = dlg.m_maxDim;
    maxSize = dlg.m_maxSize;
    // Called only once the pictures are ready, so a send given up earlier leaves the stored
    // choices as they were.
    const auto saveChoices = [&] {
      store.WriteInt(kSection, kSendSelect, sendSelect);
      store.WriteInt(kSection, kUseMaxDim, useMaxDim);
      store.WriteInt(kSection, kUseMaxSize, useMaxSize);
      store.WriteInt(kSection, kMaxDim, maxDim);
      store.WriteInt(kSection, kMaxSize, maxSize);
    };
    if (sendSelect == 1) {
      outgoing.insert(outgoing.end(), large.begin(), large.end());
      saveChoices();
    } else {
      // These limits hold for choice 0, and also for choice 2 when neither limit is ticked.
      int pixels = 500, kilobytes = 100;
      if (sendSelect == 2 && (useMaxDim || useMaxSize)) {
        // A limit that is not ticked becomes a number so large that it does not take effect.
        pixels = useMaxDim ? maxDim : 99999999;
        kilobytes = useMaxSize ? maxSize : 999999999;
      }
      // In 64 bits and clamped: a large limit in kilobytes must not wrap to
      // a small or negative number of bytes.
      const int byteLimit = ByteLimitOfKilobytes(kilobytes);
      copyFolder = MakeCopyFolder();
      for (const std::string& picture : large) {
        char formatName[16] = {};
        {
          // The scope frees the file data before the question is shown or the picture is opened
          // again for conversion.
          FileData probe;
          probe.data = kfFileGetFileData(picture.c_str(), formatName);
        }
        if (IsKeptFormat(formatName, picture)) {
          const std::string question = appcommon::FormatText(
              appcore::LoadAppStringOr(kTextNotConvertible, "\"%s\" (%s KB) cannot be made smaller. Send it as it is?"),
              {picture, std::to_string(FileSize(picture).value_or(0) / 1024)});
          if (appcore::ShowMessageBoxText(owner, MB_YESNO | MB_ICONQUESTION, question.c_str()) != IDYES) {
            deleteCopies();
            return;
          }
          outgoing.push_back(picture);
          continue;
        }
        std::string prepared;
        int side = 0;
        wxBeginBusyCursor();
        // Without a folder for the copies the conversion is not tried, and the send ends below.
        const BOOL ok = !copyFolder.empty() &&
                        PrepareImageForSending(picture, prepared, owner, byteLimit, pixels, &side, TRUE, copyFolder);
        wxEndBusyCursor();
        if (!ok) {
          deleteCopies();
          return;
        }
        // PrepareImageForSending gives back the source path when nothing changed. Only real copies
        // may enter the list, because deleteCopies deletes whatever is in it.
        const bool isCopy = !platform::EqualsNoCase(prepared, picture);
        if (isCopy) copies.push_back(prepared);
        // Only the user's own limits are checked again; a copy that still exceeds them goes out if
        // the user agrees.
        if (sendSelect == 2) {
          const std::optional<int64_t> size = FileSize(prepared);
          if (size && *size > byteLimit) {
            const std::string question = appcommon::FormatText(
                appcore::LoadAppStringOr(kTextStillTooLarge, "\"%s\" is still %s KB after it was made smaller. Send it anyway?"),
                {picture, std::to_string(*size / 1024)});
            if (appcore::ShowMessageBoxText(owner, MB_YESNO | MB_ICONQUESTION, question.c_str()) != IDYES) {
              deleteCopies();
              return;
            }
          }
        }
        outgoing.push_back(prepared);
      }
      saveChoices();
    }
  }

  // Videos, with a note about the largest one.
  int64_t largestVideo = 0;
  for (const std::string& video : groups.videos) {
    outgoing.push_back(video);
    // Sizes are read only while the note is still wanted.
    if (videoNote) largestVideo = std::max(largestVideo, FileSize(video).value_or(0));
  }
  if (videoNote && largestVideo > kLargeVideo) {
    char megabytes[64];
    // One decimal is what a person reads ("7.6 MB"), not every digit of the float.
    std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(largestVideo) / 1048576.0);
    bool dontShow = false;
    if (!ShowNote(owner,
                  appcommon::FormatText(appcore::LoadAppStringOr(kTextVideoNote, "The largest video is %s MB."), {megabytes}),
                  appcore::LoadAppStringOr(kTextVideoNote2, "Large videos may be too large for the mail server."), &dontShow)) {
      deleteCopies();
      return;
    }
    // A stored 0 keeps the note away from the next send on.
    store.WriteInt(kSection, kVideoNote, dontShow ? 0 : 1);
  }

  // Other files, with a note about slideshow packages.
  bool package = false;
  for (const std::string& other : groups.others) {
    outgoing.push_back(other);
    const std::string_view name = platform::PathName(other);
    const size_t dot = name.rfind('.');
    // The extension starts after the last dot, so "trip.2.kes" is recognised as well.
    if (dot != std::string_view::npos && platform::EqualsNoCase(name.substr(dot + 1), "kes")) package = true;
  }
  if (packageNote && package) {
    bool dontShow = false;
    if (!ShowNote(owner, appcore::LoadAppStringOr(kTextPackageNote, "A slideshow package is sent with the files it shows."),
                  appcore::LoadAppStringOr(kTextPackageNote2, "The receiver needs the slideshow player to show it."), &dontShow)) {
      deleteCopies();
      return;
    }
    store.WriteInt(kSection, kPackageNote, dontShow ? 0 : 1);
  }

  std::string buffer;
  // Builds the form SortList reads: a zero byte after each path and one more at the end.
  for (const std::string& path : outgoing) {
    buffer += path;
    buffer += '\0';
  }
  buffer += '\0';
  // Possible when the list held only pictures whose size could not be read.
  if (outgoing.empty()) {
    deleteCopies();
    return;
  }
  // Clears older errors, so that the reason shown after a failure belongs to this hand-over.
  c32ResetDLLErrInfo();
  if (kfnSendMail(owner, buffer.c_str())) {
    // The copies are not deleted here, since the mail program may not have read them yet.
    if (!copyFolder.empty()) KeptCopies().Keep(copyFolder);
    return;
  }
  // Has to run before deleteCopies, because the files it offers to save include the copies.
  OfferToSaveTheFiles(owner, outgoing);
  deleteCopies();
}
