// Getting, setting and deleting tags of a read-write handle.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TiffOrder.h"
#include "ExifInternal.h"

using namespace kexif;

namespace {

constexpr int kMaxIfdIndex = 255;
constexpr uint64_t kMaxValueBytes = 16u << 20;

bool Find(EXIFHANDLE_& h, int tag, int ifd, EntryPos& pos) {
  TiffTree* tree = h.Tree();
  if (!tree || tag < 0 || tag > 0xFFFF) return false;
  if (IsExifIfdTag(tag)) return FindFromExifPointer(*tree, static_cast<uint16_t>(tag), pos);
  return FindFromIfd(*tree, ifd, static_cast<uint16_t>(tag), pos);
}

Entry NewEntry(int tag, const EXIFTAGVALUE& v) {
  Entry e;
  e.tag = static_cast<uint16_t>(tag);
  e.SetValue(static_cast<uint16_t>(v.type), static_cast<uint32_t>(v.count), v.data);
  return e;
}

Entry PointerTo(std::unique_ptr<Ifd> sub) {
  Entry p;
  p.tag = KEXIF_TAG_EXIF_IFD;
  p.SetLong(0);
  p.sub = std::move(sub);
  return p;
}

std::unique_ptr<Ifd> IfdWith(Entry e, int index = 0) {
  auto ifd = std::make_unique<Ifd>();
  ifd->index = index;
  ifd->entries.push_back(std::move(e));
  return ifd;
}

// An Exif IFD tag that is not there yet: into the Exif IFD, which is made
// (with its pointer in IFD0) when missing.
int AddExifTag(EXIFHANDLE_& h, TiffTree& tree, Entry e) {
  EntryPos ptr;
  if (FindExifPointer(tree, ptr)) {
    ptr.entry().sub->Add(std::move(e));
    return 0;
  }
  Ifd* ifd0 = tree.IfdByIndex(0);
  // A pointer entry that was never followed (stored with a type that does
  // not lead to an IFD) becomes the pointer: a structure has one of each.
  if (Entry* stale = ifd0 ? ifd0->Find(KEXIF_TAG_EXIF_IFD) : nullptr) {
    *stale = PointerTo(IfdWith(std::move(e)));
    h.exifPresent = true;
    return 0;
  }
  if (h.IsJpeg() && (!ifd0 || ifd0->Find(KEXIF_TAG_JPEG_IF_OFFSET))) {
    // IFD0 holds a thumbnail (or is missing): it moves up and a new IFD0
    // holding only the Exif IFD pointer comes first.
    for (auto& i : tree.ifds) ++i->index;
    tree.ifds.insert(tree.ifds.begin(), IfdWith(PointerTo(IfdWith(std::move(e)))));
  } else {
    if (!ifd0) return -1;
    ifd0->Add(PointerTo(IfdWith(std::move(e))));
  }
  h.exifPresent = true;
  return 0;
}

int AddTag(EXIFHANDLE_& h, int tag, int ifd, const EXIFTAGVALUE& v) {
  Entry e = NewEntry(tag, v);
  TiffTree* tree = h.Tree();
  if (!tree) {
    if (!h.CreateExifSegment()) return -1;
    tree = h.Tree();
    if (!IsExifIfdTag(tag)) {
      tree->ifds.push_back(IfdWith(std::move(e)));
      return 0;
    }
  }
  if (IsExifIfdTag(tag)) return AddExifTag(h, *tree, std::move(e));
  if (Ifd* target = tree->IfdByIndex(ifd)) {
    target->Add(std::move(e));
    return 0;
  }
  if (!h.IsJpeg()) return -1;
  auto at = std::find_if(tree->ifds.begin(), tree->ifds.end(), [ifd](auto& i) { return i->index > ifd; });
  tree->ifds.insert(at, IfdWith(std::move(e), ifd));
  return 0;
}

// Drops sub-IFDs left without entries together with their pointer entries.
void DropEmptySubIfds(Ifd& ifd) {
  for (auto& e : ifd.entries)
    if (e.sub) DropEmptySubIfds(*e.sub);
  std::erase_if(ifd.entries, [](const Entry& e) { return e.sub && e.sub->entries.empty(); });
}

void CleanUpAfterDelete(EXIFHANDLE_& h) {
  TiffTree& tree = *h.Tree();
  for (auto& i : tree.ifds) DropEmptySubIfds(*i);
  if (tree.ifds.size() == 1 && tree.ifds[0]->entries.empty()) {
    if (h.IsJpeg()) h.RemoveSegment(h.exifSeg);  // nothing left to keep
    return;
  }
  std::erase_if(tree.ifds, [](auto& i) { return i->entries.empty(); });
  if (h.IsJpeg() && tree.ifds.empty()) h.RemoveSegment(h.exifSeg);
}

// Lists the entries of `ifd` and of the IFDs its entries point to, as
// kExifListTags describes; `index` is the top IFD's index.
void ListIfd(const Ifd& ifd, int index, bool interop, EXIFTAGREF* out, int capacity, int& count) {
  for (const Entry& e : ifd.entries) {
    if (!(interop && IsGpsTag(e.tag))) {
      if (count < capacity) out[count] = {index, e.tag};
      ++count;
    }
    if (e.sub && !IsPrivateIfdTag(e.tag)) ListIfd(*e.sub, index, e.tag == KEXIF_TAG_INTEROP_IFD, out, capacity, count);
  }
}

}  // namespace

extern "C" int kExifListTags(EXIFHANDLE h, EXIFTAGREF* out, int capacity) {
  if (!h || capacity < 0 || (capacity > 0 && !out)) return -1;
  TiffTree* tree = h->Tree();
  int count = 0;
  if (tree)
    for (const auto& ifd : tree->ifds) ListIfd(*ifd, ifd->index, false, out, capacity, count);
  return count;
}

extern "C" int kExifGetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* out, int ifd) {
  EntryPos pos;
  if (!h || !out || !Find(*h, tag, ifd, pos)) return -1;
  const Entry& e = pos.entry();
  out->type = e.type;
  out->count = static_cast<int32_t>(e.count);
  if (UnitSize(e.type) == 0) return 0;
  const size_t n = e.ByteSize();
  void* p = std::malloc(n ? n : 1);
  if (!p) return -1;
  if (n) std::memcpy(p, e.Bytes(), n);
  out->data = p;
  return 0;
}

extern "C" int kExifSetTag(EXIFHANDLE h, int tag, EXIFTAGVALUE* value, int ifd) {
  if (!h || !value || tag < 0 || tag > 0xFFFF || ifd < 0 || ifd > kMaxIfdIndex) return -1;
  if (value->type < KEXIF_TYPE_BYTE || value->type > KEXIF_TYPE_DOUBLE || value->count < 0) return -1;
  const uint64_t size = uint64_t(value->count) * UnitSize(value->type);
  if (size > kMaxValueBytes || (size && !value->data)) return -1;
  if (h->sourceClosed) return -1;
  // Pointers to IFDs are the library's own: they follow the IFDs it holds.
  if (IsIfdPointerTag(static_cast<uint32_t>(tag)) || IsPrivateIfdTag(static_cast<uint32_t>(tag))) return -1;
  EntryPos pos;
  if (Find(*h, tag, ifd, pos)) {
    pos.entry().SetValue(static_cast<uint16_t>(value->type), static_cast<uint32_t>(value->count), value->data);
    return 0;
  }
  return AddTag(*h, tag, ifd, *value);
}

extern "C" int kExifDelTag(EXIFHANDLE h, int tag, int ifd) {
  EntryPos pos;
  if (!h || !Find(*h, tag, ifd, pos)) return -1;
  pos.ifd->entries.erase(pos.ifd->entries.begin() + static_cast<std::ptrdiff_t>(pos.idx));
  CleanUpAfterDelete(*h);
  return 0;
}

extern "C" int kExifSetTIFExifData(EXIFHANDLE h, EXIFITEMLIST* list) {
  int result = -1;
  if (h && h->fileType == KEXIF_FILE_TIFF) result = 0;
  if (!list) return -1;
  for (int32_t i = 0; i < list->count && list->items; ++i) {
    EXIFITEM* item = list->items[i];
    if (!item) continue;
    if (result == 0 && IsExifIfdTag(item->tag)) {
      EXIFTAGVALUE v{item->type, item->count, item->data};
      kExifSetTag(h, item->tag, &v, 0);
    }
    std::free(item->data);
    std::free(item);
  }
  std::free(list->items);
  std::free(list);
  return result;
}
