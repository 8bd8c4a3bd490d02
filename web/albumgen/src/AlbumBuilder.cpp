/*
 * Turns a list of source pictures into a web album in one folder. Build checks the start page
 * name, lets the generator copy music and textures, writes or lists a picture for each source,
 * adds captions and thumbnails, and leaves the pages to the generator. Pictures, captions and
 * thumbnails are matched by position, so a picture that fails still takes its place in the lists.
 * The names of the pictures and thumbnails made are kept so that a cancel can delete them.
 * Captions are HTML pieces, and the autorun file is written by a separate call.
 */
#include "albumgen/AlbumBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "albumgen/AlbumTextIds.h"
#include "k32File/k32File.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "VmbExif/VmbExif.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace albumgen {

namespace {

// Gives "jpg" for "A.JPG", so IsWebPicture can compare without regard to case or the dot. The
// lambda takes unsigned char because tolower is undefined for negative values.
std::string ExtensionOf(const std::string& path) {
  std::string ext(platform::PathExtension(path));
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// An unset text source gives an empty string instead of being called.
std::string Text(const AlbumTexts& texts, unsigned id) { return texts ? texts(id) : std::string(); }

std::string FileSizeCaption(const std::string& path, const AlbumTexts& texts) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return {};
  // The block is only viewed here; what the caption needs is copied out before the free below,
  // which runs for unsupported files too. Those give an empty caption without a line break.
  const auto* info = static_cast<const IMAGEFILEINFO*>(static_cast<void*>(data));
  std::string text;
  if (info->bSupported) {
    // strnlen stops at the array's end, so a format name that fills the whole array without a
    // terminator is still read within bounds.
    std::string format(info->szFormatName, strnlen(info->szFormatName, sizeof info->szFormatName));
    text = FormatText("%dx%d, %dbits, %s, ", {static_cast<int>(info->image.nWidth),
                                              static_cast<int>(info->image.nHeight),
                                              static_cast<int>(info->image.nBitsPerPixel), format}) +
           SizeText(info->dwFileSize, texts) + "<br>";
  }
  k32FileFreeFileData(data);
  return text;
}

// A missing or empty value becomes one space, so the commas that BuildCaptions puts between values
// still have something on both sides.
std::string ExifString(CVmbExifObj& exif, int id) {
  std::string text;
  return exif.fnGetDataString(id, text) && !text.empty() ? HtmlText(text) : std::string(" ");
}

std::string DescriptionCaption(const std::string& path) {
  std::string text;
  if (!vmbDesc_LoadDesc(nullptr, path.c_str(), text) || text.empty()) return "<br>";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair becomes a single break, and the extra step skips the LF. Other bytes, a lone LF
    // included, go through HtmlText one at a time.
    if (text.compare(i, 2, "\r\n") == 0) {
      out += "<br>";
      ++i;
    } else {
      out += HtmlText(std::string_view(&text[i], 1));
    }
  }
  return out + "<br>";
}

// Stands in for the EXIF date when a picture has none. The time is local, and a file that cannot
// be examined still gives a break, so the caption keeps its line.
std::string ModifiedCaption(const std::string& path, const AlbumTexts& texts) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "<br>";
  struct tm local {};
  localtime_r(&st.st_mtime, &local);
  char date[64], time[32];
  std::strftime(date, sizeof date, "%m/%d/%Y (%a)", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  return std::string(date) + ", " + time + " " + Text(texts, kTextModified) + "<br>";
}

}  // namespace

bool IsWebPicture(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == "jpg" || ext == "jpeg" || ext == "gif";
}

// Divisions drop the remainder: 1536 bytes show as 1 kilobyte and 1048575 as 1023 kilobytes, while
// 1048576 gives 1024 in the second step and so moves on to 1 megabyte.
std::string SizeText(int64_t bytes, const AlbumTexts& texts) {
  if (bytes <= 1023) return std::to_string(bytes) + Text(texts, kTextBytes);
  int64_t v = bytes / 1024;
  if (v <= 1023) return std::to_string(v) + Text(texts, kTextKilobytes);
  v = bytes / 1048576;
  if (v <= 1023) return std::to_string(v) + Text(texts, kTextMegabytes);
  return std::to_string(bytes / 1073741824) + Text(texts, kTextGigabytes);
}

std::vector<std::string> BuildCaptions(const std::vector<std::string>& sources,
                                       const CaptionItems& items, const AlbumTexts& texts,
                                       const std::vector<std::string>& prepared,
                                       const std::string& folder) {
  std::vector<std::string> captions;
  // The prepared names are used only when they pair one to one with the sources; otherwise the
  // sizes of the source files are shown.
  const bool usePrepared = !folder.empty() && prepared.size() == sources.size();
  for (size_t i = 0; i < sources.size(); ++i) {
    std::string c;
    if (items.index) c += std::to_string(i + 1) + ".<br>";
    if (items.description) c += DescriptionCaption(sources[i]);
    if (items.fileName) c += HtmlText(platform::PathName(sources[i])) + "<br>";
    if (items.fileSize) {
      // The folder is joined by plain concatenation, so it must already end in a separator. An
      // absolute prepared entry is not in the folder, and the source is described instead.
      const std::string described =
          usePrepared && !platform::IsAbsolutePath(prepared[i]) ? folder + prepared[i] : sources[i];
      c += FileSizeCaption(described, texts);
    }
    CVmbExifObj exif;
    // The file is searched for EXIF only when one of the two items that use it is wanted.
    const bool hasExif = (items.taken || items.camera) && exif.fnIsExifExist(sources[i].c_str(), 1);
    if (items.taken) {
      c += hasExif ? ExifString(exif, VMBEXIF_DATA_DATE) + ", " + ExifString(exif, VMBEXIF_DATA_TIME) + "<br>"
                   : ModifiedCaption(sources[i], texts);
    }
    if (items.camera) {
      if (hasExif) {
        int flash = 0;
        c += ExifString(exif, VMBEXIF_DATA_EXPOSURE) + ", " + ExifString(exif, VMBEXIF_DATA_FNUMBER) + ", " +
             ExifString(exif, VMBEXIF_DATA_FOCAL);
        c += exif.fnGetInfo_IsFlashOn(flash) && flash ? Text(texts, kTextFlashFired) : std::string(" ");
      } else {
        c += Text(texts, kTextNoCameraData);
      }
    }
    captions.push_back(std::move(c));
  }
  return captions;
}

std::string AlbumBuilder::StartPageName() const { return startPage_; }

// Returns true only when the generator finished all its pages. The checks on p and message let a
// caller pass no progress object and an empty message function.
bool AlbumBuilder::Build(const std::vector<std::string>& sources, const std::string& folderIn,
                         AlbumProgress* p, const PictureMessage& message) {
  const std::string folder = platform::AddTrailingSeparator(folderIn);
  const AlbumTexts texts = res_.text;
  if (p) p->SetText(Text(texts, kTextPreparing));
  CAlbumGenerator gen(res_);
  gen.SetSettings(model_.Export());
  gen.SetAlbumFolder(folder);
  gen.SetSizeReader(ReadPictureSize);
  startPage_ = gen.StartPageName();
  if (!IsPlainPageName(startPage_)) {
    // Nothing is made for a start page that would land outside the folder.
    if (message) message(kTextIndexNotPlain, startPage_);
    return false;
  }
  const bool unixNames = model_.Int("P1UnixCompatible") != 0;
  std::vector<std::string> made;  // names in the album folder
  // Removal errors are ignored, so one file that cannot be deleted does not stop the rest. Sources
  // that were only listed are in neither list and stay untouched.
  auto cancelled = [&]() {
    if (!p || !p->IsCancelled()) return false;
    std::error_code ec;
    for (const std::string& n : made) fs::remove(folder + n, ec);
    for (const std::string& n : gen.HandedOverFiles()) fs::remove(folder + n, ec);
    return true;
  };
  // This goes before the pictures: the copied files are then on disk, and the unique names chosen
  // below step around them.
  gen.HandOver();

  const int option = model_.Int("P4ImgOption");
  int screenW = 0, screenH = 0;
  model_.ScreenSize(screenW, screenH);
  // The default limits follow the screen: a width of 1920 gives a side of 1536 and 307 * 1000 =
  // 307000 bytes.
  const int S = static_cast<int>(static_cast<float>(screenW) * 0.8f);
  int maxSide = S;
  int64_t maxBytes = static_cast<int64_t>(S / 5) * 1000;
  // With option 1, a limit that is switched off becomes 0, meaning none. With both off the screen
  // defaults stay. The stored size counts units of 1024 bytes, so 300 becomes 307200.
  if (option == 1 && (model_.Int("P4UseMaxDim") || model_.Int("P4UseMaxSize"))) {
    maxSide = model_.Int("P4UseMaxDim") ? model_.Int("P4MaxDim") : 0;
    maxBytes = model_.Int("P4UseMaxSize") ? static_cast<int64_t>(model_.Int("P4MaxSize")) * 1024 : 0;
  }
  const bool copySource = model_.Int("P4CopySource") != 0;
  bool allPrepared = true;
  for (const std::string& source : sources) {
    if (p) p->SetItem(source);
    // The album refers to the source where it lies, so no file is made and nothing is noted for
    // deletion.
    if (option >= 2 && !copySource) {
      gen.pictures.push_back(source);
      allPrepared = false;
      if (p) p->Step(1);
      continue;
    }
    std::string target;
    // JPEG and GIF files are copied byte for byte under their own extension; other types become a
    // JPEG with no limit on side or bytes.
    const bool copy = option >= 2 && IsWebPicture(source);
    std::string own(platform::PathExtension(source));
    if (!own.empty() && own[0] == '.') own.erase(0, 1);
    MakeUniqueFileName(source, target, folder, copy ? own : std::string("jpg"), unixNames);
    bool ok;
    if (copy) {
      std::error_code ec;
      ok = fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
      if (!ok && message) message(kTextCannotWrite, target);
    } else if (option >= 2) {
      ok = ConvertPicture(source, target, 0, 0, false, message);
    } else {
      ok = ConvertPicture(source, target, maxSide, maxBytes, false, message);
    }
    const std::string name(platform::PathName(target));
    if (ok) made.push_back(name);
    // Leaving out a failed picture would shift the later ones against their captions and
    // thumbnails.
    gen.pictures.push_back(name);  // listed even when it failed
    if (p) p->Step(1);
    if (cancelled()) return false;
  }

  CaptionItems image;
  image.fileName = model_.Int("P5ImgFileName") != 0;
  image.description = model_.Int("P5ImgDescript") != 0;
  gen.imageCaptions = BuildCaptions(sources, image, texts);
  if (!model_.SlideShow()) {
    CaptionItems thumb;
    thumb.index = model_.Int("P5ThumIndexNum") != 0;
    thumb.fileName = model_.Int("P5ThumFileName") != 0;
    thumb.fileSize = model_.Int("P5ThumFileSize") != 0;
    thumb.description = model_.Int("P5ThumDescript") != 0;
    thumb.taken = model_.Int("P5ThumPictureTake") != 0;
    thumb.camera = model_.Int("P5ThumCameraSet") != 0;
    // When every picture was put in the folder, the size line describes that file, not the source
    // it came from.
    gen.thumbCaptions = allPrepared ? BuildCaptions(sources, thumb, texts, gen.pictures, folder)
                                    : BuildCaptions(sources, thumb, texts);
    const int dim = model_.Int("P3ThumDim");
    const bool sameHeight = model_.Int("P3ThumSameHeight") != 0;
    for (size_t i = 0; i < sources.size(); ++i) {
      std::string target;
      // Thumbnails are scaled from the sources, not from the prepared pictures. If "img1.jpg" is
      // taken, the first becomes "img1_1.jpg".
      MakeUniqueFileName(FormatText("img%d.jpg", {static_cast<int>(i + 1)}), target, folder, "jpg",
                         unixNames);
      const std::string name(platform::PathName(target));
      if (ConvertPicture(sources[i], target, dim, 0, sameHeight, message)) made.push_back(name);
      gen.thumbnails.push_back(name);
      if (p) p->Step(1);
      if (cancelled()) return false;
    }
  }
  // A result of 0 without a failed page, as after a cancel, ends the album with no message.
  if (gen.Generate(p) == 1) return true;
  // A page that could not be written ends the album; the user is told which.
  if (!gen.FailedPage().empty() && message) message(kTextPageNotWritten, gen.FailedPage());
  return false;
}

bool WriteAutorun(const std::string& folder, const std::string& startPage, const std::string& libraryFolder) {
  constexpr char kAutoload[] = "autoload.exe";
  std::error_code ec;
  const fs::path starter = fs::path(libraryFolder) / kAutoload;
  std::string text;
  // The test for an empty library folder matters: joined to an empty path, the starter's name
  // would be looked up in the working directory.
  if (!libraryFolder.empty() && fs::is_regular_file(starter, ec)) {
    // A failed copy returns before autorun.inf is written, so that file does not name a program
    // that is missing.
    if (!fs::copy_file(starter, fs::path(folder) / kAutoload, fs::copy_options::overwrite_existing, ec))
      return false;
    text = std::string("[autorun]\r\nopen=") + kAutoload + " " + startPage;
  } else {
    text = "[autorun]\r\nshellexecute=" + startPage;
  }
  return platform::WriteFileAtomic(platform::AddTrailingSeparator(folder) + "autorun.inf",
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, ec);
}

}  // namespace albumgen
