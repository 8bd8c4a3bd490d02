#include "print/PrintItemList.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "VmbExif/VmbExif.h"
#include "appcore/AppResources.h"
#include "appcore/Preferences.h"
#include "appcore/SizeText.h"
#include "res/Vmb_Res.h"
#include "settings/SettingsStore.h"
#include "vmbDesc/vmbDesc.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "kExifLib/Orientation.h"
#include "platform/ui/Dib.h"
#include "print/PrintGeometry.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// The buffer library's 24-bit colour type, what every picture is turned
// into before it goes to the printer.
constexpr DWORD kImageTypeRgb24 = 2;

// Resampling: fast for previews, careful for the printer.
constexpr int kPreviewResample = GFN_RESAMPLE_BILINEAR;
constexpr int kPrintResample = GFN_RESAMPLE_BICUBIC;

const std::string kNoPath;

// The text after the camera settings of a picture taken with the flash.
constexpr UINT kFlashFiredText = res::Vmb_Res::text::Flash;
// The preferences page that holds the 35 mm focal length choice.
constexpr int kCachePreferencePage = 2;

// Everything one read holds, released once whatever happens.
struct ReadRun {
  HGLOBAL fileData = nullptr;
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  HGLOBAL dib = nullptr;
  ~ReadRun() {
    if (dib) std::free(dib);
    if (buffer) buf32Free(buffer);
    if (palette) pal32Delete(palette);
    if (fileData) k32FileFreeFileData(fileData);
  }
};

}  // namespace

void CPrintItemList::SetFiles(std::vector<std::string> paths) {
  Clear();
  paths_ = std::move(paths);
  dibs_.resize(paths_.size());
}

void CPrintItemList::SetSingleFile(const std::string& path, int frame) {
  SetFiles({path});
  singleFrame_ = frame;
}

void CPrintItemList::Clear() {
  paths_.clear();
  dibs_.clear();
  singleFrame_ = 0;
}

void CPrintItemList::FreeDib(int index) {
  if (index >= 0 && index < GetCount()) dibs_[static_cast<size_t>(index)].reset();
}

void CPrintItemList::ReleaseDibs() {
  for (auto& d : dibs_) d.reset();
}

const std::string& CPrintItemList::GetPath(int index) const {
  return index >= 0 && index < GetCount() ? paths_[static_cast<size_t>(index)] : kNoPath;
}

const CPrintItemList::Dib* CPrintItemList::GetDib(int index, bool preview, int limitW, int limitH,
                                                   bool useThumbnail, const RECT* target) {
  if (index < 0 || index >= GetCount()) return nullptr;
  auto& slot = dibs_[static_cast<size_t>(index)];
  if (slot) return &*slot;
  if (useThumbnail && thumbnails_) {
    Dib thumb = thumbnails_(index);
    if (!thumb.empty()) {
      slot = std::move(thumb);
      return &*slot;
    }
  }
  std::optional<RECT> loadTarget;
  if (target) loadTarget = printgeo::LoadTarget(*target, preview, limitW, limitH);
  ++reads_;
  Dib dib = ReadImageDib(paths_[static_cast<size_t>(index)], loadTarget ? &*loadTarget : nullptr,
                         preview, singleFrame_);
  if (dib.empty()) return nullptr;
  slot = std::move(dib);
  return &*slot;
}

CPrintItemList::Dib CPrintItemList::ReadImageDib(const std::string& path, const RECT* target,
                                                 bool preview, int frame) {
  ReadRun run;
  run.fileData = kfFileGetFileData(path.c_str(), nullptr);
  if (!run.fileData) return {};
  const auto* info = static_cast<const IMAGEFILEINFO*>(run.fileData);
  if (!info->bSupported) return {};
  const KFIMAGEGROUP& group = info->dwFormatId == KF_FORMAT_RAW ? info->raw : info->image;
  // A photo prints the way up it shows: turned as its orientation says, its
  // resolutions with it.
  const int turn = gfnGetUprightTurn(run.fileData, 0);
  const bool sideways = kexif::TurnSwapsSides(static_cast<kexif::Turn>(turn));
  const LONG xRes = sideways ? group.nYResolution : group.nXResolution;
  const LONG yRes = sideways ? group.nXResolution : group.nYResolution;

  DWORD type = 0;
  int status = 0;
  const bool hasTarget = target && printgeo::Width(*target) > 0 && printgeo::Height(*target) > 0;
  if (frame > 0) {
    // One page or frame of a file that holds several: that one or nothing.
    run.buffer = gfnReadOneFrame(path.c_str(), frame, &run.palette, &type);
    if (!run.buffer) return {};  } else if (hasTarget) {
    // Decoded already reduced towards the target (never below it), so that a
    // large picture for a small cell is never held at full size.
    int aborted = 0;
    // (The target as the stored picture lies.)
    const int targetWidth = printgeo::Width(*target), targetHeight = printgeo::Height(*target);
    run.buffer = gfnGetPreviewImage(run.fileData, sideways ? targetHeight : targetWidth,
                                    sideways ? targetWidth : targetHeight, nullptr, &run.palette,
                                    &type, &aborted);
  }
  if (!run.buffer)
    run.buffer = gfnReadFileToBuffer(run.fileData, &run.palette, &type, &status, nullptr, 0);
  if (!run.buffer) return {};
  if (type != kImageTypeRgb24 &&
      !gfnConvertDataType(&run.buffer, &run.palette, type, kImageTypeRgb24))
    return {};
  if (!gfnTurnImage(&run.buffer, turn)) return {};
  int width = 0, height = 0, bytes = 0;
  if (!buf32GetWHU(run.buffer, &width, &height, &bytes)) return {};
  if (target) {
    const SIZE want = printgeo::ReducedSize(width, height, printgeo::Width(*target),
                                            printgeo::Height(*target));
    if ((want.cx != width || want.cy != height) && want.cx > 0 && want.cy > 0)
      gfnResampleImage(&run.buffer, &run.palette, kImageTypeRgb24, want.cx, want.cy,
                       preview ? kPreviewResample : kPrintResample);
  }
  // The colours the printer gives, when colour management is on; a
  // profile that cannot be used prints the picture's colours as they are.
  gfnPrintColorMatch(path.c_str(), run.buffer);
  if (!cvt32BufToDIBEx(run.buffer, &run.dib, run.palette, 0, 256) || !run.dib) return {};
  size_t length = 0;
  if (!platform::ui::PackedDibLength(static_cast<const uint8_t*>(run.dib), length)) return {};
  Dib out(static_cast<const uint8_t*>(run.dib), static_cast<const uint8_t*>(run.dib) + length);
  BITMAPINFOHEADER header;
  std::memcpy(&header, out.data(), sizeof header);
  if (header.biBitCount == 8) header.biClrUsed = 256;
  if (header.biBitCount == 1) header.biClrUsed = 2;
  // Resolutions come in dots per 10,000 inches; a camera RAW file without
  // one is taken as 96 dpi.
  header.biXPelsPerMeter = xRes / 254;
  header.biYPelsPerMeter = yRes / 254;
  if (info->dwFormatId == KF_FORMAT_RAW && xRes == 0)
    header.biXPelsPerMeter = header.biYPelsPerMeter = printgeo::PixelsPerMetreOrFallback(0);
  std::memcpy(out.data(), &header, sizeof header);
  return out;
}

bool CPrintItemList::GetFileName(int index, std::string& out) const {
  if (index < 0 || index >= GetCount()) return false;
  out = std::filesystem::path(paths_[static_cast<size_t>(index)]).filename().string();
  return true;
}

bool CPrintItemList::GetSizeCaption(int index, std::string& out) const {
  if (index < 0 || index >= GetCount()) return false;
  HGLOBAL data = kfFileGetFileData(paths_[static_cast<size_t>(index)].c_str(), nullptr);
  if (!data) return false;
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  const KFIMAGEGROUP& group = info->dwFormatId == KF_FORMAT_RAW ? info->raw : info->image;
  // The size the photo prints at, turned as its orientation says.
  const bool sideways = kexif::TurnSwapsSides(static_cast<kexif::Turn>(gfnGetUprightTurn(data, 0)));
  out = std::to_string(sideways ? group.nHeight : group.nWidth) + "x" +
        std::to_string(sideways ? group.nWidth : group.nHeight) + ", " +
        appcore::FormatByteSize(static_cast<int64_t>(info->dwFileSize));
  k32FileFreeFileData(data);
  return true;
}

std::string LoadPictureDescription(const std::string& path) {
  const std::filesystem::path p(path);
  CvmbDescList list;
  if (!vmbLoadDescList(nullptr, p.parent_path().c_str(), &list, DESCLIST_BOTH)) return {};
  // Added when missing, so that a picture the folder has no entry for still
  // gives its EXIF comment.
  const int index = list.fnFindItem(p.filename().c_str(), 1);
  if (index < 0) return {};
  std::string text;
  if (CvmbDescItem* item = list.fnGetAt(index, 1)) item->fnGetItemText(text);
  return text;
}

bool CPrintItemList::GetDescription(int index, std::string& out) const {
  if (index < 0 || index >= GetCount()) return true;
  std::string text = LoadPictureDescription(paths_[static_cast<size_t>(index)]);
  if (!text.empty()) out = std::move(text);
  return true;
}

bool CPrintItemList::GetCameraCaption(int index, std::string& out) const {
  if (index < 0 || index >= GetCount()) return true;
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(paths_[static_cast<size_t>(index)].c_str(), 1)) return true;
  std::string exposure, aperture, focal, flash;
  if (exif.fnGetDataString(VMBEXIF_DATA_EXPOSURE, exposure) && !exposure.empty()) exposure += ", ";
  if (exif.fnGetDataString(VMBEXIF_DATA_FNUMBER, aperture) && !aperture.empty()) aperture += ", ";
  int fired = 0;
  if (exif.fnGetInfo_IsFlashOn(fired) && fired) flash = appcore::LoadAppString(kFlashFiredText);
  const int factor = CSettingsStore().GetInt(appcore::PreferenceSection(kCachePreferencePage).c_str(), "Factor", 1);
  // The focal length is followed by a separator only when the flash part
  // comes after it.
  if (exif.fnGetStr_E35mmFocalLength(focal, factor) && !focal.empty() && !flash.empty()) focal += ", ";
  out = exposure + aperture + focal + flash;
  return true;
}

bool CPrintItemList::GetDateCaption(int index, std::string& out, int flags) const {
  if (index < 0 || index >= GetCount()) return false;
  const std::string& path = paths_[static_cast<size_t>(index)];
  std::time_t when = 0;
  bool found = false;
  {
    CVmbExifObj exif;
    if (exif.fnIsExifExist(path.c_str(), 1) && exif.fnGetInfo_PictureTakenDate(when)) found = true;
  }
  if (!found) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return false;
    when = st.st_mtime;
  }
  std::tm local{};
  localtime_r(&when, &local);
  char date[64], time[64];
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  const bool wantDate = flags == 0 || (flags & 2) != 0;
  const bool wantTime = flags == 0 || (flags & 4) != 0;
  if (wantDate) {
    out = date;
    if (wantTime) out += std::string(", ") + time;
  } else if (wantTime) {
    out += time;
  }
  return true;
}

bool ReadDibGeometry(const CPrintItemList::Dib& dib, DibGeometry& out) {
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(dib, info)) return false;
  out.width = info.width;
  out.height = info.height;
  out.xPelsPerMetre = info.header.biXPelsPerMeter;
  out.yPelsPerMetre = info.header.biYPelsPerMeter;
  return true;
}
