/*
 * Reads and changes the EXIF data of one picture through one of two library handles: a cheap one
 * for reading (ro) or a full one (rw). Tag getters go through Impl::Get, which copies the data
 * into a Value to be converted by field type. Setters go through Impl::Set, which first has Full
 * swap the cheap handle for the full one. Changes stay in the full handle until fnSaveFile writes
 * the file and opens it again. The text getters format what the value getters return.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "Caption.h"
#include "ExifText.h"
#include "JpegCodec.h"
#include "VmbExif/VmbExif.h"
#include "platform/AtomicFile.h"

using namespace vmbexif;

namespace {

// Tags below kFirstExifIfdTag for which Get takes a miss in the cheap reader as final instead of
// loading the whole file.
constexpr int kCachedByReader[] = {KEXIF_TAG_DATE_TIME, KEXIF_TAG_MAKE, KEXIF_TAG_MODEL, KEXIF_TAG_IMAGE_DESCRIPTION,
                                   KEXIF_TAG_ORIENTATION};
constexpr int kFirstExifIfdTag = KEXIF_TAG_EXPOSURE_TIME;

size_t UnitSize(int type) { return KEXIF_TYPE_SIZE(type); }

// A tag's data copied out of the library, so it stays valid after the handle is closed or swapped.
// The count is in units of the type, not in bytes.
struct Value {
  int type = 0;
  int count = 0;
  std::vector<uint8_t> bytes;

  // Gives element i, or 0 when the type is not a whole number handled here or the data is too
  // short. memcpy reads in the machine's byte order and needs no alignment.
  uint32_t U32(size_t i = 0) const {
    if (type == KEXIF_TYPE_SHORT && bytes.size() >= (i + 1) * 2) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + i * 2, 2);
      return v;
    }
    if ((type == KEXIF_TYPE_LONG || type == KEXIF_TYPE_SLONG) && bytes.size() >= (i + 1) * 4) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + i * 4, 4);
      return v;
    }
    return 0;
  }
  // Reads the first numerator and denominator only, so a tag with several rationals has to be
  // split by the caller. In the signed type 0xFFFFFFFF over 3 is -1/3, not 1431655765. A zero
  // denominator fails and leaves out unchanged.
  bool Rational(double& out) const {
    if ((type != KEXIF_TYPE_RATIONAL && type != KEXIF_TYPE_SRATIONAL) || bytes.size() < 8) return false;
    uint32_t n, d;
    std::memcpy(&n, bytes.data(), 4);
    std::memcpy(&d, bytes.data() + 4, 4);
    if (d == 0) return false;
    out = type == KEXIF_TYPE_SRATIONAL ? static_cast<double>(static_cast<int32_t>(n)) / static_cast<int32_t>(d)
                     : static_cast<double>(n) / d;
    return std::isfinite(out);
  }
  std::string Text() const {
    return TrimValue(ToUtf8(std::string(bytes.begin(), bytes.end())));
  }
};

// Takes "2021:05:06 07:08:09". Fewer than six numbers or one out of range fails and leaves t
// alone, so a date of all zeros counts as none. Second 60 passes, as in a leap second. The day of
// the week is not worked out and stays 0.
bool ParseExifDate(const std::string& s, SYSTEMTIME& t) {
  int y, mo, d, h, mi, se;
  if (std::sscanf(s.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &se) != 6) return false;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
    return false;
  t = SYSTEMTIME{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                 static_cast<WORD>(mi), static_cast<WORD>(se), 0};
  return true;
}

}  // namespace

// Holds the path and at most one open handle. The path stays when a handle closes, so the file can
// be opened again. readOnly records how Open was last asked, not which handle is open now.
struct CVmbExifObj::Impl {
  std::string path;
  bool readOnly = false;
  EXIFHANDLE rw = nullptr;
  REXIFHANDLE ro = nullptr;

  ~Impl() { Close(); }
  void Close() {
    if (rw) kExifDestroy(rw);
    if (ro) kRExifEndRead(ro);
    rw = nullptr;
    ro = nullptr;
  }
  // Closes what was open, which drops unsaved changes. The new path is kept even when opening
  // fails.
  bool Open(const char* p, bool cheap) {
    Close();
    path = p ? p : "";
    readOnly = cheap;
    if (path.empty()) return false;
    if (cheap) ro = kRExifBeginRead(path.c_str());
    else rw = kExifLoadFile(path.c_str());
    return rw || ro;
  }
  // The full handle, loaded when the object was only read so far.
  EXIFHANDLE Full() {
    // The cheap handle ends before the full load, so the two are never open together. An empty
    // path gives null, and a load that failed is tried again at the next call.
    if (!rw && !path.empty()) {
      if (ro) kRExifEndRead(ro);
      ro = nullptr;
      rw = kExifLoadFile(path.c_str());
    }
    return rw;
  }
  bool IsJpeg() { return rw ? kExifGetFileFormat(rw) == KEXIF_FILE_JPEG : ro && kRExifGetFileFormat(ro) == KEXIF_FILE_JPEG; }

  // A miss in the cheap reader can lead to a full load, so even a reading call may swap the
  // handles.
  bool Get(int tag, Value& v, int ifd = 0) {
    EXIFTAGVALUE t{};
    if (!rw && ro) {
      if (kRExifGetTag(ro, tag, &t) == 0) {
        v.type = t.type;
        v.count = t.count;
        const auto* b = static_cast<const uint8_t*>(t.data);
        // The cheap reader's data is copied but not freed, while the block from the full handle
        // further down is freed after copying.
        v.bytes.assign(b, b + UnitSize(t.type) * static_cast<size_t>(t.count));
        return true;
      }
      // For Exif IFD tags, the cached ones and requests outside IFD0, a miss is answered at once.
      // Other tags go on to the full load.
      bool readerKnows = tag >= kFirstExifIfdTag || ifd != 0;
      for (int c : kCachedByReader) readerKnows = readerKnows || c == tag;
      if (readerKnows) return false;
    }
    if (!Full() || kExifGetTag(rw, tag, &t, ifd) != 0) return false;
    v.type = t.type;
    v.count = t.count;
    if (UnitSize(t.type)) {
      const auto* b = static_cast<const uint8_t*>(t.data);
      v.bytes.assign(b, b + UnitSize(t.type) * static_cast<size_t>(t.count));
      std::free(t.data);
    }
    return true;
  }
  // The count is in units of the type: the two SHORTs of a subject location count 2, while a
  // rational counts 1 for its two numbers. The const_cast is needed because the value struct takes
  // a plain pointer.
  BOOL Set(int tag, int type, size_t count, const void* data, int ifd = 0) {
    if (!Full()) return FALSE;
    EXIFTAGVALUE v{type, static_cast<int32_t>(count), const_cast<void*>(data)};
    return kExifSetTag(rw, tag, &v, ifd) == 0;
  }
  BOOL SetShort(int tag, uint16_t s) { return Set(tag, KEXIF_TYPE_SHORT, 1, &s); }
  BOOL SetRational(int tag, double d) {
    uint32_t r[2];
    ToRational(d, r[0], r[1]);
    return Set(tag, KEXIF_TYPE_RATIONAL, 1, r);
  }
  BOOL SetSRational(int tag, double d) {
    int32_t r[2];
    ToSRational(d, r[0], r[1]);
    return Set(tag, KEXIF_TYPE_SRATIONAL, 1, r);
  }
  // The count includes the closing zero, as EXIF counts ASCII fields: "abc" is stored with 4.
  BOOL SetAscii(int tag, const std::string& s, int ifd = 0) { return Set(tag, KEXIF_TYPE_ASCII, s.size() + 1, s.c_str(), ifd); }
  bool Double(int tag, double& out) {
    Value v;
    return Get(tag, v) && v.Rational(out);
  }
  // Takes a LONG as well as a SHORT. out is written only on success, so a caller can set a default
  // beforehand.
  bool Short(int tag, WORD& out) {
    Value v;
    if (!Get(tag, v) || (v.type != KEXIF_TYPE_SHORT && v.type != KEXIF_TYPE_LONG) || v.count < 1) return false;
    out = static_cast<WORD>(v.U32());
    return true;
  }
  bool Text(int tag, std::string& out) {
    Value v;
    if (!Get(tag, v) || v.type != KEXIF_TYPE_ASCII) return false;
    out = v.Text();
    return true;
  }
  std::string ThumbnailBytes() {
    EXIFBLOCK b{};
    // The block from the full handle is freed after copying, the cheap reader's is not. An empty
    // string stands for no thumbnail.
    if (rw) {
      if (kExifGetThumbnailData(rw, &b) != 0) return {};
      std::string s(reinterpret_cast<char*>(b.data), b.size);
      std::free(b.data);
      return s;
    }
    if (ro && kRExifGetThumbnailData(ro, &b) == 0) return std::string(reinterpret_cast<char*>(b.data), b.size);
    return {};
  }
  // Works from the picture on disk, not from the open handle, and for JPEG only. Another format or
  // an unreadable file gives an empty string.
  std::string NewThumbnail() {
    std::string bytes;
    std::error_code ec;
    if (!IsJpeg() || !platform::ReadWholeFile(path, bytes, ec)) return {};
    return MakeThumbnail(bytes);
  }
};

CVmbExifObj::CVmbExifObj() : m_(std::make_unique<Impl>()) {}
// Defined where Impl is complete, which unique_ptr needs to delete it.
CVmbExifObj::~CVmbExifObj() = default;

// The handle still belongs to the object and is good only until the next open, save or fnFree. The
// flag is ignored, as the load is the full one in either case.
EXIFHANDLE CVmbExifObj::fnLoadFile(const char* path, int) { return m_->Open(path, false) ? m_->rw : nullptr; }

BOOL CVmbExifObj::fnIsExifExist(const char* path, int flag) {
  // A path makes the object switch to that file and drop unsaved changes to the old one.
  if (path) m_->Open(path, flag == 1);
  if (m_->ro) return kRExifIsExifExist(m_->ro);
  if (!m_->rw) return FALSE;
  if (kExifIsExifExist(m_->rw)) return TRUE;
  // An EXIF segment without an Exif IFD (IFD0 tags only) is EXIF data too,
  // as the cheap reading sees it.
  REXIFHANDLE r = kRExifBeginRead(m_->path.c_str());
  // This looks at the file on disk, so changes not yet saved do not count.
  const BOOL seen = r && kRExifIsExifExist(r);
  kRExifEndRead(r);
  return seen;
}

// Drops unsaved changes. An object last opened cheaply returns to the cheap reader, even when Full
// has loaded the full handle since.
BOOL CVmbExifObj::fnReLoadFile() {
  std::string p = m_->path;
  return m_->Open(p.c_str(), m_->readOnly);
}

std::string CVmbExifObj::fnGetFileName() const { return m_->path; }

BOOL CVmbExifObj::fnSaveFile() {
  if (!m_->Full()) return FALSE;
  // Comes before the save so that the new thumbnail is written along. It renews only a thumbnail
  // that is there, and a failed renewal does not stop the save.
  if (m_bRenewThumbnail && kExifIsThumbnailExist(m_->rw)) fnReplaceOrgThumbWithNewThumb(1);
  const bool ok = kExifSaveFile(m_->rw, m_->path.c_str()) == 0;
  // A saved handle is spent: the object goes on with the file as now written.
  std::string p = m_->path;
  // Done after a failed save too, so the object then holds what is on disk and the pending changes
  // are gone. A handle handed out by fnLoadFile is no longer valid from here on.
  m_->Open(p.c_str(), false);
  return ok;
}

void CVmbExifObj::fnFree() {
  m_->Close();
  // With the path left in place, the next change would load the file again through Full.
  m_->path.clear();
}

BOOL CVmbExifObj::fnGetInfo_ExposureTime(double& s) { return m_->Double(KEXIF_TAG_EXPOSURE_TIME, s); }
BOOL CVmbExifObj::fnGetInfo_FNumber(double& f) { return m_->Double(KEXIF_TAG_FNUMBER, f); }
BOOL CVmbExifObj::fnGetInfo_ExposureBias(double& ev) { return m_->Double(KEXIF_TAG_EXPOSURE_BIAS, ev); }

BOOL CVmbExifObj::fnGetInfo_IsFlashOn(int& on) {
  WORD flash;
  if (!m_->Short(KEXIF_TAG_FLASH, flash)) return FALSE;
  // Bit 0 alone tells whether the flash fired; the others hold further details. So 0x19 gives 1
  // and 0x18 gives 0.
  on = flash & 1;
  return TRUE;
}

// Tries the time of shooting, then of digitising, then the general date. A tag that is there but
// does not parse is passed over like a missing one.
BOOL CVmbExifObj::fnGetInfo_PictureTakenDate(SYSTEMTIME& t) {
  std::string s;
  for (int tag : {int{KEXIF_TAG_DATE_TIME_ORIGINAL}, int{KEXIF_TAG_DATE_TIME_DIGITIZED}, int{KEXIF_TAG_DATE_TIME}})
    if (m_->Text(tag, s) && ParseExifDate(s, t)) return TRUE;
  return FALSE;
}

BOOL CVmbExifObj::fnGetInfo_PictureTakenDate(std::time_t& local) {
  SYSTEMTIME t;
  if (!fnGetInfo_PictureTakenDate(t)) return FALSE;
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  // EXIF dates do not tell about daylight saving time, so mktime is left to work it out for that
  // date.
  tm.tm_isdst = -1;
  local = std::mktime(&tm);
  return local != static_cast<std::time_t>(-1);
}

BOOL CVmbExifObj::fnGetInfo_ISOSpeedRatings(WORD& iso) { return m_->Short(KEXIF_TAG_ISO_SPEED_RATINGS, iso); }
BOOL CVmbExifObj::fnGetInfo_MeteringMode(WORD& mode) { return m_->Short(KEXIF_TAG_METERING_MODE, mode); }
BOOL CVmbExifObj::fnGetInfo_LightSource(WORD& source) { return m_->Short(KEXIF_TAG_LIGHT_SOURCE, source); }

BOOL CVmbExifObj::fnGetInfo_Orientation(int& orientation) {
  WORD value = 0;
  // A value outside 1 to 8 counts as missing and leaves orientation as it was.
  if (!m_->Short(KEXIF_TAG_ORIENTATION, value) || value < 1 || value > 8) return FALSE;
  orientation = value;
  return TRUE;
}

BOOL CVmbExifObj::fnGetInfo_SubjectLocation(POINT& pt) {
  Value v;
  if (!m_->Get(KEXIF_TAG_SUBJECT_LOCATION, v) || v.type != KEXIF_TYPE_SHORT || v.count < 2) return FALSE;
  pt.x = static_cast<LONG>(v.U32(0));
  pt.y = static_cast<LONG>(v.U32(1));
  return TRUE;
}

BOOL CVmbExifObj::fnGetInfo_ManufacturerName(std::string& t) { return m_->Text(KEXIF_TAG_MAKE, t) && !t.empty(); }
BOOL CVmbExifObj::fnGetInfo_InputEquipmentModelName(std::string& t) { return m_->Text(KEXIF_TAG_MODEL, t) && !t.empty(); }
BOOL CVmbExifObj::fnGetInfo_ImageDescription(std::string& t) { return m_->Text(KEXIF_TAG_IMAGE_DESCRIPTION, t) && !t.empty(); }

// The field is not ASCII but bytes that carry their own character code, so it is decoded by
// DecodeUserComment and not by Impl::Text, which refuses other types.
BOOL CVmbExifObj::fnGetInfo_UserComment(std::string& t) {
  Value v;
  if (!m_->Get(KEXIF_TAG_USER_COMMENT, v)) return FALSE;
  std::string s = DecodeUserComment(v.bytes);
  if (s.empty()) return FALSE;
  t = s;
  return TRUE;
}

namespace {
// Tags of the Exif IFD that tell the sensor's size and the lens.
constexpr int kTagFocalPlaneXResolution = 41486;
constexpr int kTagFocalPlaneYResolution = 41487;
constexpr int kTagFocalPlaneResolutionUnit = 41488;
constexpr int kTagLensFocalRange = 42034;
}  // namespace

// Needs the pixel size and the X resolution. The result 0 makes E35mm go on to its conversion
// factor.
double CVmbExifObj::SensorCropFactor() {
  double xRes = 0, yRes = 0;
  if (!m_->Double(kTagFocalPlaneXResolution, xRes)) return 0;
  // A missing Y resolution is no failure; it is passed on as 0.
  if (!m_->Double(kTagFocalPlaneYResolution, yRes)) yRes = 0;
  WORD unit = 2;  // inches, when the file does not say
  // Short leaves unit alone when the tag is missing, so the inches stay.
  m_->Short(kTagFocalPlaneResolutionUnit, unit);
  Value w, h;
  if (!m_->Get(KEXIF_TAG_PIXEL_X_DIMENSION, w) || !m_->Get(KEXIF_TAG_PIXEL_Y_DIMENSION, h)) return 0;
  return VmbExif_FocalPlaneCropFactor(xRes, yRes, unit, w.U32(), h.U32());
}

BOOL CVmbExifObj::fnGetInfo_E35mmFocalLength(double& mm) {
  return E35mm(mm, 0) ? TRUE : FALSE;
}

bool CVmbExifObj::E35mm(double& mm, double factor) {
  // The camera's own figure, else the focal length scaled by the sensor's
  // size, else by the given (or the library's) conversion factor.
  WORD own;
  // In EXIF a figure of 0 means unknown, so it is passed over like a missing tag.
  if (m_->Short(KEXIF_TAG_FOCAL_LENGTH_35MM, own) && own > 0) {
    mm = own;
    return true;
  }
  double focal;
  if (!m_->Double(KEXIF_TAG_FOCAL_LENGTH, focal) || focal <= 0) return false;
  const double crop = SensorCropFactor();
  // 50 mm without a sensor size and with a factor of 1.5 gives 75; a factor of 0 or less takes the
  // library's.
  mm = focal * (crop > 0 ? crop : factor > 0 ? factor : VmbExif_GetE35mmConvertFactor());
  return true;
}

BOOL CVmbExifObj::fnGetEXInfo_E35mmFocalLength_Range(double& shortest, double& longest) {
  double mm;
  if (!fnGetInfo_E35mmFocalLength(mm)) return FALSE;
  // The lens's own range where the file gives it (in 35 mm terms by the
  // same factor as the focal length); else the range set by the user,
  // widened to hold the picture's own focal length.
  Value lens;
  double focal = 0;
  // The shortest and the longest focal length come first in the tag as rationals of 8 bytes each,
  // so at least 16 bytes are needed.
  if (m_->Get(kTagLensFocalRange, lens) && lens.type == KEXIF_TYPE_RATIONAL && lens.bytes.size() >= 16 &&
      m_->Double(KEXIF_TAG_FOCAL_LENGTH, focal) && focal > 0) {
    // Value::Rational reads only the first pair, so each end gets its own copy cut to 8 bytes.
    Value first = lens, second = lens;
    first.bytes.resize(8);
    second.bytes.erase(second.bytes.begin(), second.bytes.begin() + 8);
    second.bytes.resize(8);
    double low = 0, high = 0;
    if (first.Rational(low) && second.Rational(high) && low > 0 && high >= low) {
      // mm / focal is the factor found for this picture. A 24 to 70 mm lens used at 50 mm, with 75
      // as the 35 mm figure, gives 36 to 105.
      shortest = low * mm / focal;
      longest = high * mm / focal;
      return TRUE;
    }
  }
  // The user's range is only ever widened: 23.4 mm pulls a lower end above 23 down to 23 and an
  // upper end below 24 up to 24.
  VmbExif_GetE35mmZoomRange(shortest, longest);
  // Whole millimetres outward, as the scale's ends are shown.
  shortest = std::min(shortest, std::floor(mm));
  longest = std::max(longest, std::ceil(mm));
  return TRUE;
}

// The shutter speed tag holds the same time as the APEX value -log2(s), about 7.97 for 1/250 s,
// and is written along so that the two agree. The test as written turns away NaN as well as zero
// and negative times.
BOOL CVmbExifObj::fnSetInfo_ExposureTime(double s) {
  if (!(s > 0)) return FALSE;
  return m_->SetRational(KEXIF_TAG_EXPOSURE_TIME, s) && m_->SetSRational(KEXIF_TAG_SHUTTER_SPEED, -std::log2(s));
}
BOOL CVmbExifObj::fnSetInfo_FNumber(double f) {
  if (!(f > 0)) return FALSE;
  // The aperture tag is the APEX form of the F number, 2 * log2(f), about 2.97 for F2.8.
  return m_->SetRational(KEXIF_TAG_FNUMBER, f) && m_->SetRational(KEXIF_TAG_APERTURE, 2 * std::log2(f));
}
BOOL CVmbExifObj::fnSetInfo_ExposureBias(double ev) { return std::isfinite(ev) && m_->SetSRational(KEXIF_TAG_EXPOSURE_BIAS, ev); }

BOOL CVmbExifObj::fnSetInfo_IsFlashOn(int on) {
  WORD flash = 0;
  // A missing tag starts from 0. The other bits are kept, so switching the flash off turns 0x19
  // into 0x18.
  m_->Short(KEXIF_TAG_FLASH, flash);
  flash = static_cast<WORD>(on ? (flash | 1) : (flash & ~1));
  return m_->SetShort(KEXIF_TAG_FLASH, flash);
}

BOOL CVmbExifObj::fnSetInfo_DateTimeOriginal(const SYSTEMTIME& t) {
  char buf[32];
  // The remainders hold each number to its width, so the text has the 19 characters of an EXIF
  // date whatever the record holds.
  std::snprintf(buf, sizeof buf, "%04u:%02u:%02u %02u:%02u:%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
                t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
  return m_->SetAscii(KEXIF_TAG_DATE_TIME_ORIGINAL, buf);
}

BOOL CVmbExifObj::fnSetInfo_ISOSpeedRatings(WORD iso) { return m_->SetShort(KEXIF_TAG_ISO_SPEED_RATINGS, iso); }
BOOL CVmbExifObj::fnSetInfo_MeteringMode(WORD mode) { return m_->SetShort(KEXIF_TAG_METERING_MODE, mode); }
BOOL CVmbExifObj::fnSetInfo_LightSource(WORD source) { return m_->SetShort(KEXIF_TAG_LIGHT_SOURCE, source); }

BOOL CVmbExifObj::fnSetInfo_SubjectLocation(const POINT& pt) {
  // The tag holds 16-bit numbers, so -5 becomes 0 and 70000 becomes 65535; a bare cast would make
  // it 4464.
  uint16_t xy[2] = {static_cast<uint16_t>(std::clamp<LONG>(pt.x, 0, 65535)),
                    static_cast<uint16_t>(std::clamp<LONG>(pt.y, 0, 65535))};
  return m_->Set(KEXIF_TAG_SUBJECT_LOCATION, KEXIF_TYPE_SHORT, 2, xy);
}

BOOL CVmbExifObj::fnSetInfo_ImageDescription(const std::string& t) { return m_->SetAscii(KEXIF_TAG_IMAGE_DESCRIPTION, t); }

BOOL CVmbExifObj::fnSetInfo_UserComment(const std::string& t) {
  std::vector<uint8_t> b = EncodeUserComment(t);
  // Stored as undefined bytes, so the count is the encoded length without the closing zero that
  // SetAscii adds.
  return m_->Set(KEXIF_TAG_USER_COMMENT, KEXIF_TYPE_UNDEFINED, b.size(), b.data());
}

namespace {

constexpr int kApp1 = 0xE1, kApp13 = 0xED;

bool AsciiOnly(const std::string& t) {
  // In UTF-8 the bytes of non-ASCII characters all lie from 0x80 up.
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The payload of the handle's segment `marker` that starts with `id`.
std::optional<std::string> MarkerPayload(EXIFHANDLE h, int marker, std::string_view id) {
  EXIFBLOCK b{};
  // The payload comes back with the id still in front. A failed lookup gives nullopt, which
  // differs from a payload with an empty caption.
  if (kExifGetMarkerPayload(h, marker, id.data(), static_cast<uint32_t>(id.size()), &b) != 0) return std::nullopt;
  std::string p(reinterpret_cast<const char*>(b.data), b.size);
  std::free(b.data);
  return p;
}

// The payload must begin with the id itself, as both uses below pass it.
bool SetMarkerPayload(EXIFHANDLE h, int marker, std::string_view id, const std::string& payload) {
  EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(payload.data())), static_cast<uint32_t>(payload.size())};
  return kExifSetMarkerPayload(h, marker, id.data(), static_cast<uint32_t>(id.size()), &b) == 0;
}

}  // namespace

BOOL CVmbExifObj::fnSetInfo_Description(const std::string& text) {
  EXIFHANDLE h = m_->Full();
  if (!h) return FALSE;
  bool ok = true;
  if (text.empty()) {
    // The results of the deletions are not counted, so a tag that was not there does not make the
    // call fail.
    fnDelInfo(KEXIF_TAG_USER_COMMENT, EXIF_TAG_ANY);
    fnDelInfo(KEXIF_TAG_IMAGE_DESCRIPTION, EXIF_TAG_ANY);
  } else {
    ok = fnSetInfo_UserComment(text);
    // The call stands before "&& ok" so that it runs even when an earlier step failed. The segment
    // updates below keep this order, so one failure does not leave the remaining places with the
    // old text.
    if (AsciiOnly(text)) ok = fnSetInfo_ImageDescription(text) && ok;
    else fnDelInfo(KEXIF_TAG_IMAGE_DESCRIPTION, EXIF_TAG_ANY);
  }
  if (auto xmp = MarkerPayload(h, kApp1, kXmpId)) {
    // SetXmpDescription takes the packet without the id, which is put back in front before
    // writing. The segment is written only when the function returns true.
    std::string packet = xmp->substr(kXmpId.size());
    if (SetXmpDescription(packet, text)) ok = SetMarkerPayload(h, kApp1, kXmpId, std::string(kXmpId) + packet) && ok;
  }
  if (auto resources = MarkerPayload(h, kApp13, kPhotoshopId)) {
    // Unlike the XMP packet, these resources are passed whole, with their id.
    if (SetIptcCaption(*resources, text)) ok = SetMarkerPayload(h, kApp13, kPhotoshopId, *resources) && ok;
  }
  return ok ? TRUE : FALSE;
}

BOOL CVmbExifObj::fnGetInfo_XmpIptcCaption(std::string& text) {
  // The segments are read through the full handle, so this getter ends a cheap reading.
  EXIFHANDLE h = m_->Full();
  if (!h) return FALSE;
  std::optional<std::string> caption;
  if (auto xmp = MarkerPayload(h, kApp1, kXmpId)) caption = XmpDescription(std::string_view(*xmp).substr(kXmpId.size()));
  // An XMP description that is there but empty also lets the IPTC caption speak.
  if (!caption || caption->empty())
    if (auto resources = MarkerPayload(h, kApp13, kPhotoshopId)) caption = IptcCaption(*resources);
  if (!caption || caption->empty()) return FALSE;
  text = *caption;
  return TRUE;
}

BOOL CVmbExifObj::fnDelInfo(int tag, int ifd) {
  if (!m_->Full()) return FALSE;
  // EXIF_TAG_ANY is handed to the library as 0, the number of IFD0.
  return kExifDelTag(m_->rw, tag, ifd == EXIF_TAG_ANY ? 0 : ifd) == 0;
}

BOOL CVmbExifObj::fnGetStr_PictureTakenDate(std::string& text) {
  SYSTEMTIME t;
  if (!fnGetInfo_PictureTakenDate(t)) return FALSE;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u/%02u/%02u", t.wYear, t.wMonth, t.wDay);
  text = buf;
  return TRUE;
}

BOOL CVmbExifObj::fnGetStr_PictureTakenTime(std::string& text) {
  SYSTEMTIME t;
  if (!fnGetInfo_PictureTakenDate(t)) return FALSE;
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  text = buf;
  return TRUE;
}

BOOL CVmbExifObj::fnGetStr_ExposureTime(std::string& text) {
  double s;
  if (!fnGetInfo_ExposureTime(s)) return FALSE;
  text = ExposureText(s) + " s";
  return TRUE;
}

BOOL CVmbExifObj::fnGetStr_FNumber(std::string& text) {
  double f;
  if (!fnGetInfo_FNumber(f)) return FALSE;
  char buf[32];
  std::snprintf(buf, sizeof buf, "F%.1f", f);
  text = buf;
  return TRUE;
}

BOOL CVmbExifObj::fnGetStr_ExposureBais(std::string& text) {
  double ev;
  if (!fnGetInfo_ExposureBias(ev)) return FALSE;
  char buf[32];
  // The plus sign in the format shows the sign of positive values too: 0.333 gives "+0.3 EV".
  std::snprintf(buf, sizeof buf, "%+.1f EV", ev);
  text = buf;
  return TRUE;
}

BOOL CVmbExifObj::fnGetStr_E35mmFocalLength(std::string& text, double factor) {
  double mm;
  if (!E35mm(mm, factor)) return FALSE;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f mm", mm);
  text = buf;
  return TRUE;
}

// Cases that fill buf break to the shared copy at the end; the others write text and return. When
// the value is missing or the id is unknown, text stays as it was.
BOOL CVmbExifObj::fnGetDataString(int id, std::string& text) {
  char buf[96];
  SYSTEMTIME t;
  double d;
  WORD w;
  int on;
  switch (id) {
    case VMBEXIF_DATA_DATE:
      return fnGetStr_PictureTakenDate(text);
    case VMBEXIF_DATA_TIME:
      if (!fnGetInfo_PictureTakenDate(t)) return FALSE;
      std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
      break;
    case VMBEXIF_DATA_FLASH:
      if (!fnGetInfo_IsFlashOn(on)) return FALSE;
      std::snprintf(buf, sizeof buf, "%s", on ? "Flash fired" : "Flash did not fire");
      break;
    case VMBEXIF_DATA_EXPOSURE_KEY:
      if (!fnGetInfo_ExposureTime(d)) return FALSE;
      // A fixed width with leading zeros makes text order equal number order: 1/250 s gives
      // "000000000.004000".
      std::snprintf(buf, sizeof buf, "%016.6f", d);
      break;
    case VMBEXIF_DATA_FNUMBER_KEY:
      if (!fnGetInfo_FNumber(d)) return FALSE;
      // 2.8 gives "00002.80", which sorts before "00011.00"; without the zeros "11.00" would come
      // first.
      std::snprintf(buf, sizeof buf, "%08.2f", d);
      break;
    case VMBEXIF_DATA_METERING:
      if (!fnGetInfo_MeteringMode(w)) return FALSE;
      std::snprintf(buf, sizeof buf, "%s", MeteringModeName(w));
      break;
    case VMBEXIF_DATA_FOCAL: {
      // The real focal length is required, even when the camera's 35 mm figure could be told
      // without it.
      if (!m_->Double(KEXIF_TAG_FOCAL_LENGTH, d) || d <= 0) return FALSE;
      double mm = d;
      fnGetInfo_E35mmFocalLength(mm);
      std::snprintf(buf, sizeof buf, "%.1f mm (%.0f mm in 35 mm)", d, mm);
      break;
    }
    case VMBEXIF_DATA_LIGHT:
      if (!fnGetInfo_LightSource(w)) return FALSE;
      std::snprintf(buf, sizeof buf, "%s", LightSourceName(w));
      break;
    case VMBEXIF_DATA_ISO:
      if (!fnGetInfo_ISOSpeedRatings(w)) return FALSE;
      std::snprintf(buf, sizeof buf, "%u", w);
      break;
    case VMBEXIF_DATA_EXPOSURE:
      if (!fnGetInfo_ExposureTime(d)) return FALSE;
      text = ExposureText(d);
      return TRUE;
    case VMBEXIF_DATA_FNUMBER:
      if (!fnGetInfo_FNumber(d)) return FALSE;
      std::snprintf(buf, sizeof buf, "F/%.1f", d);
      break;
    case VMBEXIF_DATA_BIAS:
      return fnGetStr_ExposureBais(text);
    default:
      return FALSE;
  }
  text = buf;
  return TRUE;
}

BOOL CVmbExifObj::fnIsThumbnailExist(const char* path, int flag) {
  // A path switches the object to that file, as in fnIsExifExist. Without one the open handle
  // answers, and with none open the result is FALSE.
  if (path) m_->Open(path, flag == 1);
  if (m_->rw) return kExifIsThumbnailExist(m_->rw);
  return m_->ro ? kRExifIsThumbnailExist(m_->ro) : FALSE;
}

void* CVmbExifObj::fnGetOrgThumbnailAsDIB() {
  std::string t = m_->ThumbnailBytes();
  return t.empty() ? nullptr : JpegToDib(t);
}

void* CVmbExifObj::fnGetNewThumbnailAsDIB() {
  // The new thumbnail is only returned; the handle keeps the stored one until
  // fnReplaceOrgThumbWithNewThumb is called.
  std::string t = m_->NewThumbnail();
  return t.empty() ? nullptr : JpegToDib(t);
}

// With replace 0 nothing happens and the result is FALSE. The new thumbnail goes into the full
// handle and reaches the file with fnSaveFile.
BOOL CVmbExifObj::fnReplaceOrgThumbWithNewThumb(int replace) {
  if (!replace || !m_->Full()) return FALSE;
  std::string t = m_->NewThumbnail();
  if (t.empty()) return FALSE;
  // The block points into t, so t has to live through the call below.
  EXIFBLOCK b{reinterpret_cast<unsigned char*>(t.data()), static_cast<uint32_t>(t.size())};
  return kExifSetThumbnailData(m_->rw, &b) == 0;
}

BOOL CVmbExifObj::fnRemvoeAllExifInfo() {
  // In a JPEG the EXIF data is a segment that can be taken out whole, while a TIFF is itself built
  // from such tags.
  if (!m_->Full() || kExifGetFileFormat(m_->rw) != KEXIF_FILE_JPEG) return FALSE;
  // The id is needed because XMP uses APP1 segments too.
  return kExifRemoveMarker(m_->rw, KEXIF_MARKER_APP1, KEXIF_ID_EXIF) == 0;
}

BOOL CVmbExifObj::fnIsAudioExist(const char* path, int flag) {
  if (path) m_->Open(path, flag == 1);
  if (m_->rw) return kExifIsAudioExist(m_->rw);
  return m_->ro ? kRExifIsAudioExist(m_->ro) : FALSE;
}

BOOL CVmbExifObj::fnGetAudioToFile(const char* wavPath) {
  if (!wavPath) return FALSE;
  // Either handle can give the note, so a cheap reading stays cheap.
  if (m_->rw) return kExifGetAudioFile(m_->rw, wavPath) == 0;
  return m_->ro && kRExifGetAudioFile(m_->ro, wavPath) == 0;
}

// The result is -1 without a path or a loadable file, otherwise the library's own code.
int CVmbExifObj::fnSetAudioFromFile(const char* wavPath) {
  if (!wavPath || !m_->Full()) return -1;
  return kExifSetAudioFile(m_->rw, wavPath);
}

BOOL CVmbExifObj::fnRemoveEmbeddedAudio() {
  if (!m_->Full()) return FALSE;
  // Asked before the removal, because the result tells whether there was a note, not whether
  // removing it went well.
  const BOOL had = kExifIsAudioExist(m_->rw);
  kExifRemoveAudio(m_->rw);
  return had;
}

BOOL CVmbExifObj::fnIsRelatedAudioExist() {
  std::string name;
  return fnGetRelatedAudioFilename(name);
}

// Reads the name from the tag and does not look for the file itself. An empty name counts as none.
BOOL CVmbExifObj::fnGetRelatedAudioFilename(std::string& name) {
  std::string s;
  if (!m_->Text(KEXIF_TAG_RELATED_SOUND_FILE, s) || s.empty()) return FALSE;
  name = s;
  return TRUE;
}
