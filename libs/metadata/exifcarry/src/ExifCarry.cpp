#include "exifcarry/ExifCarry.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "ExifTags.h"
#include "Segments.h"
#include "VmbExif/VmbExif.h"
#include "kExifLib/kExifLib.h"
#include "platform/AtomicFile.h"

namespace metadata {

using namespace carry;

namespace {

// The most metadata a photo's segments may hold (some thousand segments).
constexpr size_t kMostMetadata = size_t{64} << 20;
constexpr size_t kIccChunk = kLargestPayload - kIccId.size() - 2;
constexpr int kTagIcc = 34675;
constexpr int kTagXmp = 700;
constexpr int kTagIptc = KEXIF_TAG_IPTC_NAA;
constexpr int kTagPhotoshop = 34377;
constexpr int kTagPhotometric = 262;
constexpr uint8_t kPhotometricSeparated = 5;  // CMYK inks

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A regular file opened for reading; null otherwise.
File OpenRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return File(std::fopen(path.c_str(), "rb"));
}

// The segments of a JPEG file before its picture data, read one by one:
// the whole file is never read for them.
std::string ReadHead(FILE* f) {
  std::string head = "\xFF\xD8";
  for (;;) {
    int c = std::fgetc(f);
    if (c != 0xFF) break;
    while ((c = std::fgetc(f)) == 0xFF) {
    }
    if (c == EOF || c == 0xDA || c == 0xD9 || c == 0x01 || (c >= 0xD0 && c <= 0xD8)) break;
    const int hi = std::fgetc(f), lo = std::fgetc(f);
    if (hi == EOF || lo == EOF) break;
    const size_t length = static_cast<size_t>((hi << 8) | lo);
    if (length < 2 || head.size() + length > kMostMetadata) break;
    const size_t at = head.size();
    head.append({'\xFF', static_cast<char>(c), static_cast<char>(hi), static_cast<char>(lo)});
    head.resize(at + 2 + length);
    if (std::fread(head.data() + at + 4, 1, length - 2, f) != length - 2) {
      head.resize(at);
      break;
    }
  }
  return head;
}

// The metadata segments among a JPEG file's head segments.
std::vector<Segment> MetadataOf(std::string_view head) {
  std::vector<Segment> all, kept;
  SplitRun(head.substr(2), all);
  for (const Segment& s : all)
    if (IsMetadata(s)) kept.push_back(s);
  return kept;
}

std::string ValueBytes(const EXIFTAGVALUE& v) {
  const uint32_t unit = KEXIF_TYPE_SIZE(v.type);
  if (!v.data || unit == 0 || v.count < 0) return {};
  return std::string(static_cast<const char*>(v.data), size_t{unit} * static_cast<uint32_t>(v.count));
}

// A tag of a read-write handle: its type and bytes; false when missing.
bool GetTag(EXIFHANDLE h, int tag, int ifd, Tag& out) {
  EXIFTAGVALUE v{};
  if (kExifGetTag(h, tag, &v, ifd) != 0) return false;
  const std::string bytes = ValueBytes(v);
  out.tag = static_cast<uint16_t>(tag);
  out.type = static_cast<uint16_t>(v.type);
  out.count = static_cast<uint32_t>(v.count);
  out.data.assign(bytes.begin(), bytes.end());
  std::free(v.data);
  return !bytes.empty();
}

std::string IccSegments(std::string_view profile) {
  std::string out;
  const size_t chunks = (profile.size() + kIccChunk - 1) / kIccChunk;
  if (profile.empty() || chunks > 255) return {};
  for (size_t i = 0; i < chunks; ++i) {
    std::string payload(kIccId);
    payload.push_back(static_cast<char>(i + 1));
    payload.push_back(static_cast<char>(chunks));
    payload.append(profile.substr(i * kIccChunk, kIccChunk));
    out += MakeSegment(kApp2, payload);
  }
  return out;
}

std::string IptcSegment(std::string_view iptc) {
  if (iptc.empty()) return {};
  std::string payload(kPhotoshopId);
  payload.append("8BIM\x04\x04\0\0", 8);
  const uint32_t n = static_cast<uint32_t>(iptc.size());
  payload.append({static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)});
  payload.append(iptc);
  if (iptc.size() % 2) payload.push_back('\0');
  return MakeSegment(kApp13, payload);
}

// Whether an ICC profile (its first bytes will do) describes CMYK inks: a
// picture written as RGB from a CMYK photo is not described by it.
bool IsCmykProfile(std::string_view profile) { return profile.size() >= 20 && profile.substr(16, 4) == "CMYK"; }

// The ICC profile's first chunk among a JPEG file's segments (its first
// bytes); empty when there is none.
std::string_view FirstIccChunk(const std::vector<Segment>& segments) {
  for (const Segment& s : segments)
    if (s.Is(kApp2, kIccId) && s.Payload().size() > kIccId.size() + 2 && s.Payload()[kIccId.size()] == 1)
      return s.Payload().substr(kIccId.size() + 2);
  return {};
}

// What a TIFF-based file (a TIFF picture, most camera RAW formats) holds,
// as JPEG segments: its description, Exif and GPS tags, its ICC profile,
// XMP and IPTC. Its orientation stays behind: the readers of such files
// turn the picture as it says, so what is written from it stands upright.
std::string SegmentsOfTiff(const std::string& path, bool bigEndian) {
  EXIFHANDLE h = kExifLoadFile(path.c_str());
  if (!h) return {};
  std::vector<Tag> tags;
  for (int tag = 0; tag <= 0xFFFF; ++tag) {
    if (!IsCarriedIfd0Tag(static_cast<uint16_t>(tag)) || tag == KEXIF_TAG_ORIENTATION) continue;
    Tag t;
    if (GetTag(h, tag, 0, t)) tags.push_back(std::move(t));
  }
  for (int tag = KEXIF_TAG_GPS_VERSION_ID; tag <= KEXIF_TAG_GPS_LAST; ++tag) {
    Tag t;
    t.dir = Dir::kGps;
    if (GetTag(h, tag, 0, t)) tags.push_back(std::move(t));
  }
  Tag icc, xmp, iptc;
  const bool haveIcc = GetTag(h, kTagIcc, 0, icc), haveXmp = GetTag(h, kTagXmp, 0, xmp),
             haveIptc = GetTag(h, kTagIptc, 0, iptc);
  kExifDestroy(h);
  if (REXIFHANDLE r = kRExifBeginRead(path.c_str())) {
    EXIFITEMLIST* list = nullptr;
    if (kRExifGetTIFExifData(r, &list) == 0 && list) {
      for (int32_t i = 0; i < list->count; ++i) {
        EXIFITEM* item = list->items[i];
        const EXIFTAGVALUE v{item->type, item->count, item->data};
        const std::string bytes = ValueBytes(v);
        if (!bytes.empty() && item->tag != KEXIF_TAG_MAKER_NOTE && item->tag != KEXIF_TAG_INTEROP_IFD &&
            bytes.size() <= 60000)
          tags.push_back({Dir::kExif, static_cast<uint16_t>(item->tag), static_cast<uint16_t>(item->type),
                          static_cast<uint32_t>(item->count), std::vector<uint8_t>(bytes.begin(), bytes.end())});
        std::free(item->data);
        std::free(item);
      }
      std::free(list->items);
      std::free(list);
    }
    kRExifEndRead(r);
  }
  std::string out = MakeExifSegment(tags);
  if (haveXmp && xmp.data.size() <= kLargestPayload - kXmpId.size())
    out += MakeSegment(kApp1, std::string(kXmpId) + std::string(xmp.data.begin(), xmp.data.end()));
  if (haveIcc) out += IccSegments(std::string_view(reinterpret_cast<const char*>(icc.data.data()), icc.data.size()));
  if (haveIptc) {
    // IPTC stored as LONGs comes in host order: back to the file's bytes.
    if (bigEndian && (iptc.type == KEXIF_TYPE_LONG || iptc.type == KEXIF_TYPE_SLONG))
      for (size_t i = 0; i + 4 <= iptc.data.size(); i += 4)
        std::reverse(iptc.data.begin() + static_cast<long>(i), iptc.data.begin() + static_cast<long>(i + 4));
    out += IptcSegment(std::string_view(reinterpret_cast<const char*>(iptc.data.data()), iptc.data.size()));
  }
  return out;
}

// Sets a SHORT or LONG tag that is already there, keeping its type.
void UpdateNumber(EXIFHANDLE h, int tag, int ifd, uint32_t value) {
  EXIFTAGVALUE v{};
  if (kExifGetTag(h, tag, &v, ifd) != 0) return;
  const int type = v.type;
  std::free(v.data);
  uint16_t s = static_cast<uint16_t>(value);
  EXIFTAGVALUE n{type, 1, type == KEXIF_TYPE_SHORT ? static_cast<void*>(&s) : static_cast<void*>(&value)};
  if (type == KEXIF_TYPE_SHORT || type == KEXIF_TYPE_LONG) kExifSetTag(h, tag, &n, ifd);
}

// The EXIF values of a written JPEG file the picture decides, beyond what
// VmbExif keeps up: the orientation of a picture turned upright, and IFD0's
// own size where a camera wrote one.
// Whether IFD0 itself (not an IFD after it) holds `tag`: a lookup from
// IFD0 goes on into IFD1, whose size is an uncompressed thumbnail's own.
bool InIfd0(EXIFHANDLE h, int tag) {
  const int n = kExifListTags(h, nullptr, 0);
  if (n <= 0) return false;
  std::vector<EXIFTAGREF> refs(static_cast<size_t>(n));
  const int listed = std::min(n, kExifListTags(h, refs.data(), n));
  for (int i = 0; i < listed; ++i)
    if (refs[static_cast<size_t>(i)].ifd == 0 && refs[static_cast<size_t>(i)].tag == tag) return true;
  return false;
}

void MakeExifTrue(const std::string& target, int width, int height, bool upright) {
  EXIFHANDLE h = kExifLoadFile(target.c_str());
  if (!h) return;
  if (kExifIsExifExist(h)) {
    if (upright) UpdateNumber(h, KEXIF_TAG_ORIENTATION, 0, 1);
    if (InIfd0(h, KEXIF_TAG_IMAGE_WIDTH)) UpdateNumber(h, KEXIF_TAG_IMAGE_WIDTH, 0, static_cast<uint32_t>(width));
    if (InIfd0(h, KEXIF_TAG_IMAGE_LENGTH)) UpdateNumber(h, KEXIF_TAG_IMAGE_LENGTH, 0, static_cast<uint32_t>(height));
    kExifSaveFile(h, target.c_str());
  }
  kExifDestroy(h);
}

// Photoshop's thumbnail follows the new EXIF thumbnail, or goes.
bool RenewPhotoshopThumbnail(const std::string& target) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(target, bytes, ec)) return false;
  std::vector<Segment> segments;
  size_t rest = 0;
  if (!SplitJpeg(bytes, segments, rest)) return false;
  std::string thumbnail;
  if (REXIFHANDLE r = kRExifBeginRead(target.c_str())) {
    EXIFBLOCK b{};
    if (kRExifGetThumbnailData(r, &b) == 0 && b.data) thumbnail.assign(reinterpret_cast<char*>(b.data), b.size);
    kRExifEndRead(r);
  }
  std::string out = "\xFF\xD8";
  bool any = false;
  for (const Segment& s : segments) {
    bool changed = false;
    const std::string payload =
        s.Is(kApp13, kPhotoshopId) ? PhotoshopWithThumbnail(s.Payload(), thumbnail, changed) : std::string();
    const std::string renewed = changed ? MakeSegment(kApp13, payload) : std::string();
    out += renewed.empty() ? std::string(s.bytes) : renewed;
    any = any || !renewed.empty();
  }
  out.append(bytes, rest);
  return !any || platform::WriteFileAtomic(target, out, ec);
}

bool CarryIntoJpeg(const std::string& target, const std::string& segments, bool upright, Thumbnail thumbnail) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(target, bytes, ec)) return false;
  int width = 0, height = 0, components = 0;
  if (!FrameSize(bytes, width, height, &components)) return false;
  std::vector<Segment> given;
  SplitRun(segments, given);
  // A CMYK photo's profile stays behind when its picture was written in
  // another colour space.
  const bool iccLeft = components != 4 && IsCmykProfile(FirstIccChunk(given));
  std::vector<std::string> carried;
  bool photoshop = false;
  for (const Segment& s : given) {
    if (!IsMetadata(s) || (iccLeft && s.Is(kApp2, kIccId))) continue;
    photoshop = photoshop || s.Is(kApp13, kPhotoshopId);
    std::string renewed;
    if (s.Is(kApp1, kXmpId))
      renewed = MakeSegment(kApp1, std::string(kXmpId) +
                                       XmpWithFacts(s.Payload().substr(kXmpId.size()), width, height, upright));
    carried.push_back(renewed.empty() ? std::string(s.bytes) : renewed);
  }
  if (!carried.empty()) {
    const std::string spliced = Splice(bytes, carried);
    if (spliced.empty() || !platform::WriteFileAtomic(target, spliced, ec)) return false;
  }
  MakeExifTrue(target, width, height, upright);
  // The pixel size and the EXIF thumbnail follow the new picture.
  if (!VmbExif_UpdateExifInfo(target.c_str(), thumbnail == Thumbnail::kMadeAgain ? 1 : 0, nullptr, nullptr))
    return false;
  return !photoshop || RenewPhotoshopThumbnail(target);
}

// Whether a maker note can be read where a TIFF file puts it. Most count
// their offsets from the EXIF structure they came from, which a TIFF
// file's layout cannot keep, so their numbers would read wrong; carried are
// those that name their own base: Fujifilm's count from the note itself,
// and Canon's end with the offset they were written at, which readers use.
bool MakerNoteNamesItsBase(const std::vector<uint8_t>& note, const std::string& make) {
  const std::string_view bytes(reinterpret_cast<const char*>(note.data()), note.size());
  if (bytes.starts_with("FUJIFILM")) return true;
  if (!make.starts_with("Canon") || bytes.size() < 16) return false;
  const std::string_view trailer = bytes.substr(bytes.size() - 8, 4);
  return trailer == std::string_view("II*\0", 4) || trailer == std::string_view("MM\0*", 4);
}

// How a photo's maker note comes into a TIFF file.
NotePlan PlanNote(const Tag& note, const std::string& make) {
  if (!MakerNoteNamesItsBase(note.data, make))
    return PlanMakerNote(note, make.starts_with("NIKON") || make.starts_with("Nikon"));
  NotePlan plan;
  plan.kind = NotePlan::kAsItIs;
  plan.bytes = note.data;
  return plan;
}

bool CarryIntoTiff(const std::string& target, const std::string& segments, bool upright) {
  std::vector<Segment> given;
  SplitRun(segments, given);
  std::vector<Tag> tags;
  std::string icc, xmp, iptc, photoshop;
  std::vector<std::pair<int, std::string_view>> iccChunks;
  std::vector<std::string_view> xmpExtension;
  for (const Segment& s : given) {
    const std::string_view p = s.Payload();
    if (s.Is(kApp1, kExifId) && tags.empty()) {
      ReadExifTags(p.substr(kExifId.size()), tags);
    } else if (s.Is(kApp1, kXmpId) && xmp.empty()) {
      xmp = p.substr(kXmpId.size());
    } else if (s.Is(kApp1, kXmpExtensionId)) {
      xmpExtension.push_back(p.substr(kXmpExtensionId.size()));
    } else if (s.Is(kApp2, kIccId) && p.size() > kIccId.size() + 2) {
      iccChunks.push_back({static_cast<uint8_t>(p[kIccId.size()]), p.substr(kIccId.size() + 2)});
    } else if (s.Is(kApp13, kPhotoshopId)) {
      iptc += IptcOf(p);
      // Photoshop's other resources; its thumbnail would show the old picture.
      bool changed = false;
      photoshop += PhotoshopWithThumbnail(p, {}, changed).substr(kPhotoshopId.size());
    }
  }
  // A TIFF file's XMP has no size limit: the extension joins the packet.
  if (!xmp.empty()) xmp = XmpWithExtension(xmp, xmpExtension);
  std::stable_sort(iccChunks.begin(), iccChunks.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (const auto& [n, chunk] : iccChunks) icc.append(chunk);

  EXIFHANDLE h = kExifLoadFile(target.c_str());
  if (!h) return false;
  bool ok = kExifGetFileFormat(h) == KEXIF_FILE_TIFF;
  // A CMYK photo's profile stays behind when its picture was written in
  // another colour space.
  Tag photometric;
  if (IsCmykProfile(icc) && !(GetTag(h, kTagPhotometric, 0, photometric) && photometric.data.size() >= 2 &&
                              photometric.data[0] == kPhotometricSeparated && photometric.data[1] == 0))
    icc.clear();
  Tag w, l;
  const bool sized = GetTag(h, KEXIF_TAG_IMAGE_WIDTH, 0, w) && GetTag(h, KEXIF_TAG_IMAGE_LENGTH, 0, l);
  auto number = [](const Tag& t) -> int {
    if (t.type == KEXIF_TYPE_SHORT && t.data.size() >= 2) return t.data[0] | (t.data[1] << 8);
    uint32_t v = 0;
    if (t.data.size() >= 4) std::memcpy(&v, t.data.data(), 4);
    return static_cast<int>(v);
  };
  auto set = [&](int tag, int type, const void* data, size_t size) {
    const uint32_t unit = KEXIF_TYPE_SIZE(type);
    EXIFTAGVALUE v{type, static_cast<int32_t>(size / unit), const_cast<void*>(data)};
    kExifSetTag(h, tag, &v, 0);
  };
  auto* list = static_cast<EXIFITEMLIST*>(std::calloc(1, sizeof(EXIFITEMLIST)));
  if (list) list->items = static_cast<EXIFITEM**>(std::calloc(tags.size() + 1, sizeof(EXIFITEM*)));
  std::string make;
  for (const Tag& t : tags)
    if (t.dir == Dir::kIfd0 && t.tag == KEXIF_TAG_MAKE) make.assign(t.data.begin(), t.data.end());
  // The maker note, carried as it is or with its offsets moved to where
  // it lands, unless its values lie outside it.
  Tag* note = nullptr;
  NotePlan plan;
  for (Tag& t : tags)
    if (t.dir == Dir::kExif && t.tag == KEXIF_TAG_MAKER_NOTE) {
      note = &t;
      plan = PlanNote(t, make);
      t.data = plan.bytes;
      t.count = static_cast<uint32_t>(t.data.size());
    }
  const auto carried = [&](const Tag& t) { return &t != note || plan.kind != NotePlan::kLost; };
  for (const Tag& t : ok ? tags : std::vector<Tag>{}) {
    if (!carried(t)) continue;
    if (t.dir == Dir::kIfd0) {
      // The photo's resolution stands; a picture turned upright is stored
      // as it shows.
      if (t.tag == KEXIF_TAG_ORIENTATION && upright) continue;
      set(t.tag, t.type, t.data.data(), t.data.size());
    } else if (t.dir == Dir::kExif && list && list->items) {
      // The library puts what belongs in the Exif IFD there.
      auto* item = static_cast<EXIFITEM*>(std::malloc(sizeof(EXIFITEM)));
      void* data = std::malloc(t.data.size());
      if (!item || !data) {
        std::free(item);
        std::free(data);
        continue;
      }
      std::memcpy(data, t.data.data(), t.data.size());
      *item = EXIFITEM{t.tag, t.type, static_cast<int32_t>(t.count), data};
      list->items[list->count++] = item;
    }
  }
  if (list && list->items) {
    kExifSetTIFExifData(h, list);  // takes the list over
  } else if (list) {
    std::free(list);
  }
  if (ok && sized) {
    UpdateNumber(h, KEXIF_TAG_PIXEL_X_DIMENSION, 0, static_cast<uint32_t>(number(w)));
    UpdateNumber(h, KEXIF_TAG_PIXEL_Y_DIMENSION, 0, static_cast<uint32_t>(number(l)));
  }
  if (ok && !icc.empty()) set(kTagIcc, KEXIF_TYPE_UNDEFINED, icc.data(), icc.size());
  if (ok && !xmp.empty()) {
    xmp = sized ? XmpWithFacts(xmp, number(w), number(l), upright) : xmp;
    set(kTagXmp, KEXIF_TYPE_BYTE, xmp.data(), xmp.size());
  }
  if (ok && !iptc.empty()) set(kTagIptc, KEXIF_TYPE_UNDEFINED, iptc.data(), iptc.size());
  if (ok && !photoshop.empty()) set(kTagPhotoshop, KEXIF_TYPE_UNDEFINED, photoshop.data(), photoshop.size());
  ok = ok && kExifSaveFile(h, target.c_str()) == 0;
  kExifDestroy(h);
  // The position and Kodak's own IFD (the tag library makes neither of
  // its own) and the Exif tags the library does not know.
  std::vector<Tag> gps, kodak, exif;
  for (const Tag& t : tags)
    if (t.dir == Dir::kGps) gps.push_back(t);
    else if (t.dir == Dir::kKodak) kodak.push_back(t);
    else if (t.dir == Dir::kExif && carried(t))
      exif.push_back(t);
  std::string bytes;
  std::error_code ec;
  const bool relocate = note && plan.kind == NotePlan::kRelocated;
  if (!ok || (gps.empty() && kodak.empty() && exif.empty() && !relocate) ||
      !platform::ReadWholeFile(target, bytes, ec))
    return ok;
  bool changed = AppendExifEntries(bytes, exif);
  changed = AppendSubIfd(bytes, KEXIF_TAG_GPS_IFD, gps) || changed;
  changed = AppendSubIfd(bytes, kTagKodakIfd, kodak) || changed;
  if (relocate) {
    // The note's offsets now count to where it lies in this file.
    const uint32_t at = MakerNoteOffset(bytes);
    if (at == 0 || uint64_t{at} + plan.bytes.size() > bytes.size()) return false;
    const std::vector<uint8_t> moved = RelocatedNote(plan, at);
    bytes.replace(at, moved.size(), reinterpret_cast<const char*>(moved.data()), moved.size());
    changed = true;
  }
  if (changed) ok = platform::WriteFileAtomic(target, bytes, ec);
  return ok;
}

}  // namespace

std::string ReadMetadataSegments(const std::string& path) {
  File f = OpenRegular(path);
  std::array<unsigned char, 2> magic{};
  if (!f || std::fread(magic.data(), 1, 2, f.get()) != 2) return {};
  if (magic[0] == 0xFF && magic[1] == 0xD8) {
    const std::string head = ReadHead(f.get());
    std::string out;
    for (const Segment& s : MetadataOf(head)) out.append(s.bytes);
    return out;
  }
  if (magic[0] == magic[1] && (magic[0] == 'I' || magic[0] == 'M')) {
    f.reset();
    return SegmentsOfTiff(path, magic[0] == 'M');
  }
  return {};
}

std::string ReadExifSegment(const std::string& path) {
  File f = OpenRegular(path);
  std::array<unsigned char, 2> magic{};
  if (!f || std::fread(magic.data(), 1, 2, f.get()) != 2 || magic[0] != 0xFF || magic[1] != 0xD8) return {};
  const std::string head = ReadHead(f.get());
  for (const Segment& s : MetadataOf(head))
    if (s.Is(kApp1, kExifId)) return std::string(s.bytes);
  return {};
}

bool CarryMetadata(const std::string& target, const std::string& segments, bool upright, Thumbnail thumbnail) {
  File f = OpenRegular(target);
  std::array<unsigned char, 2> magic{};
  if (!f || std::fread(magic.data(), 1, 2, f.get()) != 2) return false;
  f.reset();
  if (magic[0] == 0xFF && magic[1] == 0xD8) return CarryIntoJpeg(target, segments, upright, thumbnail);
  if (magic[0] == magic[1] && (magic[0] == 'I' || magic[0] == 'M')) {
    if (segments.empty()) return VmbExif_UpdateExifInfo(target.c_str(), 0, nullptr, nullptr) != FALSE;
    return CarryIntoTiff(target, segments, upright) && VmbExif_UpdateExifInfo(target.c_str(), 0, nullptr, nullptr);
  }
  return false;
}

bool CanCarryMakerNoteIntoTiff(const std::string& segments) {
  std::vector<carry::Segment> run;
  if (!carry::SplitRun(segments, run)) return true;
  for (const carry::Segment& seg : run) {
    if (!seg.Is(carry::kApp1, carry::kExifId)) continue;
    std::vector<Tag> tags;
    if (!ReadExifTags(seg.Payload().substr(carry::kExifId.size()), tags)) return true;
    std::string make;
    for (const Tag& t : tags)
      if (t.dir == Dir::kIfd0 && t.tag == KEXIF_TAG_MAKE) make.assign(t.data.begin(), t.data.end());
    for (const Tag& t : tags)
      if (t.dir == Dir::kExif && t.tag == KEXIF_TAG_MAKER_NOTE) return PlanNote(t, make).kind != NotePlan::kLost;
    return true;
  }
  return true;
}

bool CanCarryExif(const std::string& segments) {
  std::vector<carry::Segment> run;
  if (!carry::SplitRun(segments, run)) return true;  // no segments to carry
  for (const carry::Segment& seg : run) {
    if (!seg.Is(carry::kApp1, carry::kExifId)) continue;
    const std::string_view payload = seg.Payload();
    EXIFBLOCK block{reinterpret_cast<unsigned char*>(const_cast<char*>(payload.data())), static_cast<uint32_t>(payload.size())};
    if (kExifCheckExifMarker(&block) != 0) return false;
  }
  return true;
}

}  // namespace metadata
