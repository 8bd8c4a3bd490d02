#include "metadata/ImageBatchEngine.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "VmbExif/VmbExif.h"
#include "files/PathUtils.h"
#include "k32Base/k32Palette.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "metadata/BatchOutputName.h"
#include "exifcarry/ExifCarry.h"
#include "metadata/FitAspectRect.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"

namespace metadata {

namespace {

constexpr int kNoImageMarker = 100;
constexpr int kResampleMethod = GFN_RESAMPLE_AREA;
constexpr int kGifMethod = 2;
constexpr size_t kLongNameLimit = 12;

// What one item holds while it is converted; freed on every way out.
struct ItemRun {
  CBatchHost& host;
  std::string path;  // as the item names it
  bool materialised = false;
  bool modified = false;
  HGLOBAL fileData = nullptr;
  HBUF32 buffer = nullptr;
  HBUF32 alpha = nullptr;
  HPALETTE palette = nullptr;

  explicit ItemRun(CBatchHost& h) : host(h) {}
  ItemRun(const ItemRun&) = delete;
  ItemRun& operator=(const ItemRun&) = delete;
  ~ItemRun() {
    if (buffer) buf32Free(buffer);
    if (alpha) buf32Free(alpha);
    if (palette) pal32Delete(palette);
    if (fileData) k32FileFreeFileData(fileData);
    if (materialised) host.Vfs().ReleaseRealPath(path, modified ? TRUE : FALSE, FALSE);
  }
};

std::string ShortNameOf(int format) {
  std::string name;
  if (HGLOBAL block = kfFileGetFormatInfo(format)) {
    const auto* info = static_cast<const KFFORMATINFO*>(block);
    name.assign(info->szExt, strnlen(info->szExt, sizeof info->szExt));
    kfFileFreeFormatInfo(block);
  }
  return name;
}

bool IsValidFormat(int format) { return format >= 1 && format <= kfFileGetFileFmtNum(); }

bool PathExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The same file under two names (a hard link, or letter case on a folder
// that ignores it).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The longest name the folder's file system takes; 0 when it cannot be asked.
long NameLimitOf(const std::string& folder) {
  struct statvfs v{};
  if (::statvfs(folder.empty() ? "/" : folder.c_str(), &v) != 0) return 0;
  return static_cast<long>(v.f_namemax);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The output was written and reads back as a picture of the expected size.
bool OutputVerified(const std::string& path, int width, int height) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return false;
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  const bool ok = info->bSupported && (width <= 0 || (info->image.nWidth == width && info->image.nHeight == height));
  k32FileFreeFileData(data);
  return ok;
}

int AlwaysGoOn(int, void*) { return 1; }

// The writer's progress: the item's share of the overall percentage, shown
// at every second step; an Escape press stops the write.
struct WriteProgress {
  CBatchHost* host;
  int start;
  int end;
};
int BatchWriteProgress(int percent, void* data) {
  auto* p = static_cast<WriteProgress*>(data);
  if (p->host->EscapePending()) return 0;
  int step = percent * (p->end - p->start) / 100;
  if (step > 100) step = 100;
  if (step % 2 == 0) p->host->ShowProgress(p->start + step);
  return 1;
}

// The EXIF steps on a written file. Without stripping, a JPEG or TIFF file
// keeps the photo's metadata (`segments`, read before the write), brought
// in line with the new picture.
void UpdateExif(const std::string& output, bool strip, const std::string& segments) {
  if (!strip) {
    CarryMetadata(output, segments);
    return;
  }
  CVmbExifObj exif;
  bool changed = false;
  if (exif.fnIsExifExist(output.c_str(), 0)) changed = exif.fnRemvoeAllExifInfo() != FALSE;
  if (exif.fnIsThumbnailExist(nullptr, 1)) changed = exif.fnReplaceOrgThumbWithNewThumb(1) != FALSE || changed;
  if (changed) exif.fnSaveFile();
  exif.fnFree();
}

class CEngine {
 public:
  CEngine(CBatchHost& host, const BATCHOPTIONS& options, BOOL itemsArePaths)
      : m_host(host), m_options(options), m_itemsArePaths(itemsArePaths) {}

  int Run();

 private:
  // Item: on to the next item; Stop: the run ends with m_result; On (from
  // the steps of Convert only): the item's conversion goes on.
  enum class Next { Item, Stop, On };
  // What the item's file holds and what it is written as.
  struct Picture {
    std::string source;  // the file's real path
    int sourceFormat = 0;
    int sourceMode = 0;
    int width = 0;  // the picture's size (a GIF's screen size)
    int height = 0;
    int alphaChannels = 0;
    bool cmyk = false;  // read as RGB from CMYK
    int outputFormat = 0;
    int outputMode = 0;
    bool gifWay = false;  // GIF to GIF, by the GIF library
    int longSide = 0;
    int target = 0;  // the long side written
  };

  // Converts item i: Next::Item goes on, Next::Stop ends the run with m_result.
  Next Convert(size_t i);
  // The steps of Convert, in turn.
  std::string ItemPath(const BatchItem& item) const;
  // Reads the file's facts into `pic`: the ones that cannot be converted,
  // and one that would not change, are asked about.
  Next ReadPicture(ItemRun& run, Picture& pic);
  // The output's path: a free name where the user takes one.
  Next ChooseOutput(size_t i, const Picture& pic, std::string& output);
  // The picture in the output's colour mode, with its alpha where the
  // output keeps one.
  Next ReadIntoBuffer(size_t i, ItemRun& run, const Picture& pic);
  // Scaled to the target and cut to the aspect ratio; its size written.
  Next FitBuffer(size_t i, ItemRun& run, const Picture& pic, int& width, int& height);
  Next WriteBuffer(ItemRun& run, const Picture& pic, const std::string& output, WriteProgress& progress);
  Next DeleteOriginal(const std::string& source, const std::string& output, int width, int height);
  Next Fail(size_t i, const std::string& source);
  Next Ask(UINT id, const std::vector<std::string>& args);
  Next Stop(int result) {
    m_result = result;
    return Next::Stop;
  }
  // Asks the volume of `folder` whether it takes long names, with Retry
  // and Cancel while it cannot be asked; false after Cancel.
  bool LongNamesOf(const std::string& folder, bool& longNames);

  CBatchHost& m_host;
  const BATCHOPTIONS& m_options;
  BOOL m_itemsArePaths;
  std::string m_destination;
  bool m_destLongNames = true;
  LONG m_resolution = 0;
  int m_result = kBatchDone;
};

int CEngine::Run() {
  if (m_options.destMode == kDestFolder && !m_options.destFolder.empty()) {
    m_destination = m_options.destFolder;
    files::AppendSeparator(m_destination);
    const long limit = NameLimitOf(m_destination);
    if (limit == 0) {
      std::string root;
      files::GetRootPart(m_destination, &root);
      m_host.ReportLibraryError(kMsgBadVolume, root);
      return kBatchStopped;
    }
    m_destLongNames = static_cast<size_t>(limit) > kLongNameLimit;
  }
  m_resolution = OutputResolution(m_options);
  const size_t count = m_options.items.size();
  for (size_t i = 0; i < count; ++i) {
    if (m_host.EscapePending()) return kBatchCancelled;
    if (Convert(i) == Next::Stop) return m_result;
  }
  return kBatchDone;
}

CEngine::Next CEngine::Ask(UINT id, const std::vector<std::string>& args) {
  return m_host.Question(id, args) == IDYES ? Next::Item : Stop(kBatchStopped);
}

CEngine::Next CEngine::Fail(size_t i, const std::string& source) {
  if (i + 1 < m_options.items.size()) {
    if (m_host.Message(kMsgConvertFailedGoOn, source, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return Next::Item;
    return Stop(kBatchStopped);
  }
  m_host.Message(kMsgConvertFailed, source, MB_OK | MB_ICONEXCLAMATION);
  return Stop(kBatchStopped);
}

bool CEngine::LongNamesOf(const std::string& folder, bool& longNames) {
  for (;;) {
    const long limit = NameLimitOf(folder);
    if (limit > 0) {
      longNames = static_cast<size_t>(limit) > kLongNameLimit;
      return true;
    }
    std::string root;
    files::GetRootPart(folder, &root);
    if (m_host.Message(kMsgBadVolume, root, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) return false;
  }
}

std::string CEngine::ItemPath(const BatchItem& item) const {
  if (m_itemsArePaths) return item.name;
  if (item.shortcut) return item.target;
  std::string path = m_options.folderPath;
  files::AppendSeparator(path);
  return path + item.name;
}

CEngine::Next CEngine::ReadPicture(ItemRun& run, Picture& pic) {
  const std::string& source = pic.source;
  int sourceFormat = 0;
  if (!files::OpenImageFileData(source, &sourceFormat, &run.fileData, 0) || !run.fileData)
    return Ask(kAskCannotOpen, {source});
  const auto* info = static_cast<const IMAGEFILEINFO*>(run.fileData);
  sourceFormat = static_cast<int>(info->dwFormatId);
  // A CMYK picture is read as 24-bit RGB, converted through its own
  // profile or the colour settings; its image type (four channels) would
  // say otherwise.
  pic.cmyk = info->bSupported && info->nColourSpace == KF_COLOUR_CMYK;
  const int sourceMode =
      !info->bSupported ? kNoImageMarker : pic.cmyk ? static_cast<int>(IMGTYPE_RGB24) : static_cast<int>(info->image.nImageType);
  int width = info->image.nWidth, height = info->image.nHeight;
  const LONG sourceResolution = info->image.nXResolution;
  pic.alphaChannels = info->nExtraChannels;
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
  if (sourceMode == kColourModeBilevel) return Ask(kAskBilevel, {source});
  const std::string sourceName = ShortNameOf(sourceFormat);
  if (sourceMode == kNoImageMarker || sourceName == "KFO" || sourceFormat == KF_FORMAT_RAW)
    return Ask(kAskNoImageData, {source});

  pic.sourceFormat = sourceFormat;
  pic.outputFormat = IsValidFormat(m_options.format) ? m_options.format : sourceFormat;
  pic.outputMode = m_options.colourMode >= 0 ? m_options.colourMode : sourceMode;

  pic.gifWay = pic.outputFormat == sourceFormat && sourceName == "GIF";
  if (pic.gifWay) {
    int gw = 0, gh = 0;
    if (files::ReadGifScreenSize(source, &gw, &gh)) {
      width = gw;
      height = gh;
    }
  }
  pic.sourceMode = sourceMode;
  pic.width = width;
  pic.height = height;
  pic.longSide = width > height ? width : height;
  pic.target = TargetLongSide(pic.longSide, m_options);

  if (m_options.destMode == kDestBesideSource && pic.outputFormat == sourceFormat && pic.outputMode == sourceMode &&
      pic.target == pic.longSide && m_resolution == sourceResolution && m_options.aspectRatio == aspect) {
    if (Ask(kAskNothingChanges, {source}) == Next::Stop) return Next::Stop;
    return Next::Item;
  }
  return Next::On;
}

CEngine::Next CEngine::ChooseOutput(size_t i, const Picture& pic, std::string& output) {
  const std::string& source = pic.source;
  bool longNames = m_destLongNames;
  if (m_destination.empty() && !LongNamesOf(FolderOf(source), longNames)) return Stop(kBatchStopped);
  BatchOutputName name = MakeBatchOutputName(source, m_destination, m_options, pic.outputFormat, pic.sourceFormat,
                                             longNames ? TRUE : FALSE, PathExists);
  if (name.outsideFolder) {
    m_host.Message(kMsgNameOutsideFolder, name.path, MB_OK | MB_ICONEXCLAMATION);
    return Stop(kBatchStopped);
  }
  output = name.path;
  if (name.taken) {
    // Without a free name the picture is not written over a file the user
    // chose to keep.
    if (name.freePath.empty()) return Fail(i, source);
    const std::string newName = name.freePath.substr(name.freePath.rfind('/') + 1);
    if (m_host.Question(kAskNameTaken, {output, newName}) != IDYES) return Stop(kBatchStopped);
    output = name.freePath;
  }
  return Next::On;
}

CEngine::Next CEngine::ReadIntoBuffer(size_t i, ItemRun& run, const Picture& pic) {
  const std::string& source = pic.source;
  DWORD readMode = 0;
  int status = 0;
  run.buffer = gfnReadFileToBuffer(run.fileData, &run.palette, &readMode, &status, AlwaysGoOn, 0);
  if (!run.buffer) {
    if (status != 0) return Stop(kBatchStopped);
    return m_host.Message(kMsgReadFailed, source, MB_YESNO | MB_ICONEXCLAMATION) == IDYES ? Next::Item
                                                                                       : Stop(kBatchStopped);
  }
  const DWORD mode = static_cast<DWORD>(pic.outputMode);
  if (!gfnCheckValidDataType(pic.outputFormat, mode) ||
      !gfnConvertDataType(&run.buffer, &run.palette, readMode, mode))
    return Fail(i, source);

  if (pic.alphaChannels > 0 && gfnCheckMaskValidDataType(pic.outputFormat, mode)) {
    const int got = gfnReadAlphaToBuffer(run.fileData, &run.alpha, nullptr);
    if (got == -2) return Stop(kBatchCancelled);
    if (got == -1) {
      m_host.Message(kMsgReadFailed, source, MB_OK | MB_ICONEXCLAMATION);
      return Stop(kBatchStopped);
    }
    if (got == 0)
      return m_host.Message(kMsgReadFailed, source, MB_YESNO | MB_ICONEXCLAMATION) == IDYES ? Next::Item
                                                                                         : Stop(kBatchStopped);
  }
  return Next::On;
}

CEngine::Next CEngine::FitBuffer(size_t i, ItemRun& run, const Picture& pic, int& width, int& height) {
  const DWORD mode = static_cast<DWORD>(pic.outputMode);
  int w = 0, h = 0;
  buf32GetWHU(run.buffer, &w, &h, nullptr);
  if (pic.target != (w > h ? w : h)) {
    const files::SizeWH size = files::ScaleToLongSide(w, h, pic.target);
    if (!gfnResampleImage(&run.buffer, &run.palette, mode, size.cx, size.cy, kResampleMethod) ||
        (run.alpha && !gfnResampleImage(&run.alpha, nullptr, IMGTYPE_GREY8, size.cx, size.cy, kResampleMethod)))
      return Fail(i, pic.source);
    w = size.cx;
    h = size.cy;
  }
  if (m_options.aspectChoice != kKeepEntry) {
    RECT cut{};
    if (!FitAspectRect(w, h, m_options.anchor, m_options.aspectRatio, &cut) ||
        !gfnAutoCropImage(&run.buffer, run.alpha ? &run.alpha : nullptr, run.palette, &cut, 0))
      return Fail(i, pic.source);
    w = cut.right - cut.left;
    h = cut.bottom - cut.top;
  }
  width = w;
  height = h;
  return Next::On;
}

CEngine::Next CEngine::WriteBuffer(ItemRun& run, const Picture& pic, const std::string& output,
                                   WriteProgress& progress) {
  const std::string& source = pic.source;
  // A read-only output is only replaced when the user agrees.
  struct stat outputStat{};
  if (::stat(output.c_str(), &outputStat) == 0 && !(outputStat.st_mode & S_IWUSR)) {
    if (m_host.Message(kMsgOutputReadOnly, output, MB_YESNO | MB_ICONQUESTION) != IDYES) return Next::Item;
    if (::chmod(output.c_str(), outputStat.st_mode | S_IWUSR) != 0) {
      m_host.ReportLibraryError(kMsgCannotWriteOutput, output);
      return Next::Item;
    }
  }

  // The writer builds the whole file beside the target and renames it
  // over the target only when it is complete.
  const int outputFormat = pic.outputFormat;
  const DWORD mode = static_cast<DWORD>(pic.outputMode);
  const bool overSource = SameFile(source, output);
  std::string segments = !m_options.stripExif && (outputFormat == KF_FORMAT_JPG || outputFormat == KF_FORMAT_TIF)
                             ? ReadMetadataSegments(source)
                             : std::string();
  // A TIFF file holds EXIF data as its own tags, which EXIF data that
  // cannot be read does not give (a JPEG file takes it as it stands).
  if (outputFormat == KF_FORMAT_TIF && !CanCarryExif(segments) &&
      m_host.Message(kAskExifNotCarried, source, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return Next::Item;
  if (outputFormat == KF_FORMAT_TIF && !CanCarryMakerNoteIntoTiff(segments) &&
      m_host.Message(kAskMakerNoteNotCarried, source, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return Next::Item;
  // A JPEG photo keeps its own quality where the user has set none.
  KFJPEGOPTIONS jpeg{};
  kfFileGetJpegOptionsFor(source.c_str(), &jpeg);
  const int written =
      run.alpha ? gfnWriteBufferToFile1(output.c_str(), outputFormat, run.buffer, run.palette, mode, m_resolution,
                                        m_resolution, nullptr, BatchWriteProgress, &progress, 1, run.alpha, 0)
                : kfFileWriteBufferJpeg(output.c_str(), outputFormat, run.buffer, run.palette, mode, m_resolution,
                                        m_resolution, &jpeg, BatchWriteProgress, &progress);
  if (written == -2) return Stop(kBatchCancelled);
  if (written == 0 || written == -1) {
    m_host.ReportLibraryError(kMsgCannotWriteOutput, output);
    return Stop(written);
  }
  run.modified = overSource;
  UpdateExif(output, m_options.stripExif != FALSE, segments);
  return Next::On;
}

CEngine::Next CEngine::DeleteOriginal(const std::string& source, const std::string& output, int width, int height) {
  // The source goes only when its output is another file that reads back
  // as the picture just written.
  if (SameFile(source, output) || !OutputVerified(output, width, height)) return Next::Item;
  const files::DeleteQuestion ask = [this](UINT id, const std::string& path) { return m_host.Question(id, {path}); };
  if (files::DeleteWithQuestions(m_host.Vfs(), source, FALSE, ask, ask) == -2) return Stop(kBatchCancelled);
  return Next::Item;
}

CEngine::Next CEngine::Convert(size_t i) {
  const BatchItem& item = m_options.items[i];
  ItemRun run(m_host);
  run.path = ItemPath(item);
  Picture pic;
  if (!m_host.Vfs().GetRealPath(run.path, pic.source, 1, TRUE) || pic.source.empty()) return Next::Item;
  run.materialised = true;
  const std::string& source = pic.source;

  if (item.kind != kBatchKindImage) return Ask(kAskNotAnImage, {source});
  if (const Next next = ReadPicture(run, pic); next != Next::On) return next;

  // Where the picture goes.
  std::string output;
  if (const Next next = ChooseOutput(i, pic, output); next != Next::On) return next;

  const size_t count = m_options.items.size();
  WriteProgress progress{&m_host, static_cast<int>(i * 100 / count), static_cast<int>((i + 1) * 100 / count)};
  int writtenWidth = 0, writtenHeight = 0;

  if (pic.gifWay) {
    files::SizeWH size{-1, -1};
    if (pic.target != pic.longSide) size = files::ScaleToLongSide(pic.width, pic.height, pic.target);
    if (files::ConvertGifWithLibrary(source, output, pic.sourceMode, pic.outputMode, size, kGifMethod) <= 0)
      return Fail(i, source);
    run.modified = SameFile(source, output);
  } else {
    if (const Next next = ReadIntoBuffer(i, run, pic); next != Next::On) return next;
    if (const Next next = FitBuffer(i, run, pic, writtenWidth, writtenHeight); next != Next::On) return next;
    if (const Next next = WriteBuffer(run, pic, output, progress); next != Next::On) return next;
  }
  if (m_options.destMode == kDestFolder && m_options.deleteOriginals)
    return DeleteOriginal(source, output, writtenWidth, writtenHeight);
  return Next::Item;
}

}  // namespace

int ImageBatchEngine(CBatchHost& host, const BATCHOPTIONS& options, BOOL itemsArePaths) {
  host.BeginRun();
  const int result = CEngine(host, options, itemsArePaths).Run();
  host.EndRun();
  return result;
}

}  // namespace metadata
