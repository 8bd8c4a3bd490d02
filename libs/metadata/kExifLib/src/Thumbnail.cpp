// The embedded JPEG thumbnail of a read-write handle (IFD1's tags 513 and
// 514): reported, read, replaced or added.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TiffOrder.h"
#include "ExifInternal.h"

using namespace kexif;

namespace {

// Answers whether a handle has a JPEG thumbnail, copies its bytes out and sets new ones. Reading
// goes through LoadThumbnail, which fetches the bytes once and keeps them in h.thumb with
// thumbInMemory set. Setting first makes room in the tag tree, through SetJpegThumbnail or
// SetTiffThumbnail depending on the container, and only then stores the bytes, the flags and the
// length entry. That order matters: when the tree step refuses, the thumbnail held before stays as
// it was.
constexpr uint64_t kMaxApp1WithThumb = 63900;
constexpr uint64_t kMaxNewApp1Thumb = 63500;

Entry MakeEntry(uint16_t tag, uint16_t type, uint32_t v) {
  Entry e;
  e.tag = tag;
  if (type == KEXIF_TYPE_SHORT) {
    uint16_t s = static_cast<uint16_t>(v);
    e.SetValue(KEXIF_TYPE_SHORT, 1, &s);
  } else if (type == KEXIF_TYPE_RATIONAL) {
    uint32_t r[2] = {v, 1};
    e.SetValue(KEXIF_TYPE_RATIONAL, 1, r);
  } else {
    e.SetValue(KEXIF_TYPE_LONG, 1, &v);
  }
  return e;
}

void AddResolution(Ifd& ifd) {
  ifd.entries.push_back(MakeEntry(KEXIF_TAG_X_RESOLUTION, KEXIF_TYPE_RATIONAL, 72));
  ifd.entries.push_back(MakeEntry(KEXIF_TAG_Y_RESOLUTION, KEXIF_TYPE_RATIONAL, 72));
  ifd.entries.push_back(MakeEntry(KEXIF_TAG_RESOLUTION_UNIT, KEXIF_TYPE_SHORT, 2));
}

// The entries are appended unsorted and the writer emits them as they stand, so the calls here
// follow ascending tag order, as TIFF requires. While the offset entry is 0, LoadThumbnail can
// succeed only through thumbInMemory.
std::unique_ptr<Ifd> ThumbnailIfd(bool withSubfileType) {
  auto ifd = std::make_unique<Ifd>();
  ifd->index = 1;
  if (withSubfileType) ifd->entries.push_back(MakeEntry(KEXIF_TAG_NEW_SUBFILE_TYPE, KEXIF_TYPE_LONG, 1));
  ifd->entries.push_back(MakeEntry(KEXIF_TAG_COMPRESSION, KEXIF_TYPE_SHORT, 6));
  AddResolution(*ifd);
  ifd->entries.push_back(MakeEntry(KEXIF_TAG_JPEG_IF_OFFSET, KEXIF_TYPE_LONG, 0));
  ifd->entries.push_back(MakeEntry(KEXIF_TAG_JPEG_IF_LENGTH, KEXIF_TYPE_LONG, 0));
  return ifd;
}

std::unique_ptr<Ifd> MinimalIfd0() {
  auto ifd = std::make_unique<Ifd>();
  AddResolution(*ifd);
  return ifd;
}

// A 513 in IFD1 or later wins over one in IFD0, which only the second search can reach.
bool FindThumbEntry(TiffTree& tree, EntryPos& pos) {
  return FindFromIfd(tree, 1, KEXIF_TAG_JPEG_IF_OFFSET, pos) || FindAnywhere(tree, KEXIF_TAG_JPEG_IF_OFFSET, pos);
}

// The length entry: the first 514 from the thumbnail entry on, else the first
// anywhere.
Entry* FindLengthEntry(TiffTree& tree) {
  EntryPos thumb, len;
  auto all = WalkEntries(tree);
  // Without a 513 entry the walk counts from the very first entry. A 514 stored ahead of the 513,
  // with none after it, is left to the search at the end.
  bool started = !FindThumbEntry(tree, thumb);
  for (auto& p : all) {
    if (!started && p.ifd == thumb.ifd && p.idx == thumb.idx) started = true;
    if (started && p.entry().tag == KEXIF_TAG_JPEG_IF_LENGTH) return &p.entry();
  }
  return FindAnywhere(tree, KEXIF_TAG_JPEG_IF_LENGTH, len) ? &len.entry() : nullptr;
}

// The copy comes from malloc and is the caller's to free. An empty thumbnail still asks for 1
// byte, since malloc(0) may return null, which would pass for a failure.
bool HandOut(const std::vector<uint8_t>& bytes, EXIFBLOCK* out) {
  void* p = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (!p) return false;
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  out->data = static_cast<unsigned char*>(p);
  out->size = static_cast<uint32_t>(bytes.size());
  return true;
}

int SetJpegThumbnail(EXIFHANDLE_& h, const uint8_t* data, uint32_t size) {
  if (h.exifSeg) {
    TiffTree& tree = *h.exifSeg->tiff;
    const uint64_t app1 = h.exifSeg->data ? h.exifSeg->data->size() : h.exifSeg->length;
    EntryPos pos;
    const bool has = h.thumbPresent && FindThumbEntry(tree, pos);
    uint64_t old = 0;
    if (has) {
      Entry* len = FindLengthEntry(tree);
      old = h.thumbInMemory ? h.thumb.size() : (len ? len->UIntAt(0) : 0);
    }
    // The old thumbnail's bytes are credited, as the new ones replace them: with a segment of
    // 20000 bytes and an old thumbnail of 5000, up to 48900 bytes fit (63900 + 5000 - 20000).
    if (uint64_t{size} + app1 > kMaxApp1WithThumb + old) return -1;
    if (!has) {
      // IFD1 and every IFD after it make way for the thumbnail's IFD.
      auto first = std::find_if(tree.ifds.begin(), tree.ifds.end(), [](auto& i) { return i->index >= 1; });
      tree.ifds.erase(first, tree.ifds.end());
      if (!tree.IfdByIndex(0)) tree.ifds.insert(tree.ifds.begin(), MinimalIfd0());
      tree.ifds.push_back(ThumbnailIfd(false));
    }
  } else {
    // Tested before CreateExifSegment, so that a thumbnail too large leaves no new segment behind.
    if (size > kMaxNewApp1Thumb) return -1;
    if (!h.CreateExifSegment()) return -1;
    TiffTree& tree = *h.exifSeg->tiff;
    tree.ifds.push_back(MinimalIfd0());
    tree.ifds.push_back(ThumbnailIfd(false));
  }
  return 0;
}

int SetTiffThumbnail(EXIFHANDLE_& h) {
  TiffTree& tree = h.tiff;
  EntryPos pos;
  if (h.thumbPresent && FindThumbEntry(tree, pos)) return 0;
  Ifd* ifd0 = tree.IfdByIndex(0);
  if (!ifd0) return -1;
  Ifd* ifd1 = tree.IfdByIndex(1);
  if (ifd1) {
    Entry* sub = ifd1->Find(KEXIF_TAG_NEW_SUBFILE_TYPE);
    if (!sub || sub->UIntAt(0) != 1) {
      // IFD1 is a full image (a page says so, or says nothing): the
      // thumbnail goes before it and the page keeps its data.
      for (auto& i : tree.ifds)
        if (i->index >= 1) ++i->index;
      // The indices were raised first, so IFDs 0, 1, 2 become 0, new 1, 2, 3, and IfdByIndex(1)
      // finds the thumbnail's IFD.
      tree.ifds.insert(tree.ifds.begin() + static_cast<std::ptrdiff_t>(tree.PositionOf(ifd0) + 1),
                       ThumbnailIfd(true));
    } else {
      auto fresh = ThumbnailIfd(true);
      // Only the entries are exchanged: IFD1 keeps its index and its place in the tree.
      ifd1->entries = std::move(fresh->entries);
    }
  } else {
    tree.ifds.insert(tree.ifds.begin() + static_cast<std::ptrdiff_t>(tree.PositionOf(ifd0) + 1),
                     ThumbnailIfd(true));
  }
  return 0;
}

}  // namespace

bool kexif::LoadThumbnail(EXIFHANDLE_& h) {
  if (h.thumbInMemory) return true;
  TiffTree* tree = h.Tree();
  EntryPos pos;
  if (!h.thumbPresent || !tree || !FindThumbEntry(*tree, pos)) return false;
  Entry* len = FindLengthEntry(*tree);
  if (!len) return false;
  const uint32_t offset = pos.entry().UIntAt(0);
  const uint32_t length = len->UIntAt(0);
  // Compared as signed numbers, so 0 and everything from 0x80000000 up is refused.
  if (static_cast<int32_t>(offset) <= 0 || static_cast<int32_t>(length) <= 0) return false;
  auto src = TiffSourceOf(h);
  if (!src || !src->ReadVec(offset, length, h.thumb)) return false;
  // Set only once the read has succeeded, because later calls return on this flag alone.
  h.thumbInMemory = true;
  return true;
}

extern "C" int kExifIsThumbnailExist(EXIFHANDLE h) { return h && h->thumbPresent ? 1 : 0; }

extern "C" int kExifGetThumbType(EXIFHANDLE h) { return h ? h->thumbType : 0; }

extern "C" int kExifGetThumbnailData(EXIFHANDLE h, EXIFBLOCK* out) {
  if (!h || !out) return -1;
  if (!LoadThumbnail(*h)) {
    out->data = nullptr;
    out->size = 0;
    return -1;
  }
  return HandOut(h->thumb, out) ? 0 : -1;
}

extern "C" int kExifGetThumbDataEx(EXIFHANDLE h, EXIFBLOCK* out, int type) {
  if (!(type & KEXIF_THUMB_JPEG)) return -1;
  return kExifGetThumbnailData(h, out);
}

extern "C" int kExifSetThumbnailData(EXIFHANDLE h, EXIFBLOCK* in) {
  // Null data is accepted only with size 0, which stores an empty thumbnail.
  if (!h || !in || (!in->data && in->size)) return -1;
  int r = h->IsJpeg() ? SetJpegThumbnail(*h, in->data, in->size) : SetTiffThumbnail(*h);
  if (r != 0) return r;
  h->thumb.assign(in->data, in->data + in->size);
  h->thumbPresent = true;
  h->thumbInMemory = true;
  h->thumbType = KEXIF_THUMB_JPEG;
  // Looked up after the tree step, which may have replaced the entries.
  if (Entry* len = FindLengthEntry(*h->Tree())) len->SetLong(in->size);
  return 0;
}

extern "C" int kExifSetThumbDataEx(EXIFHANDLE, EXIFBLOCK*, int) { return -1; }
