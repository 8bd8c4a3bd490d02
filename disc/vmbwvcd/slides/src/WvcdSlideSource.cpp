/*
 * Keeps the list of slides and renders a picture only when one is asked for. AddSlide and
 * SetDocument must come before GetSlideImage, which fetches the slide from the document, resizes
 * it if needed, and turns its rows and colours into the caller's layout through a scratch buffer
 * kept between calls. The index checks all go through Item.
 */
#include "vmbwvcd/slides/WvcdSlideSource.h"

#include <cstring>
#include <new>

#include "Bufwrap/CBuf.h"

namespace vmbwvcd {
namespace {

constexpr int kSlideWidth = 800;
constexpr int kSlideHeight = 600;
// A working buffer up to this much larger than a picture needs is kept.
constexpr size_t kScratchSlack = 65536;

}  // namespace

HRESULT CWvcdSlideSource::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, discplan::IID_IKXSlideSource)) {
    *ppv = static_cast<discplan::IKXSlideSource*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CWvcdSlideSource::AddRef() { return ULONG(++m_refs); }

// The count is copied to a local because m_refs is gone once the object has deleted itself.
ULONG CWvcdSlideSource::Release() {
  if (m_refs > 0) --m_refs;
  const long left = m_refs;
  if (left == 0) delete this;
  return ULONG(left);
}

LONG CWvcdSlideSource::SlideCount() { return LONG(m_slides.size()); }

HRESULT CWvcdSlideSource::GetSlideCount(int* count) {
  if (count) *count = int(m_slides.size());
  return S_OK;
}

// Answers null for a negative index or one past the end, which callers turn into E_FAIL.
const SlideSourceItem* CWvcdSlideSource::Item(int index) const {
  return index >= 0 && size_t(index) < m_slides.size() ? &m_slides[size_t(index)] : nullptr;
}

HRESULT CWvcdSlideSource::GetSlideFlags(int index, uint8_t* flag0, uint8_t* flag1, uint8_t* flag2) {
  if (!Item(index)) return E_FAIL;
  if (flag0) *flag0 = 0;
  if (flag1) *flag1 = 1;
  if (flag2) *flag2 = 1;
  return S_OK;
}

HRESULT CWvcdSlideSource::GetSlideInfo(int index, int* valueA, int* valueB, int* duration) {
  const SlideSourceItem* item = Item(index);
  if (!item) return E_FAIL;
  if (valueA) *valueA = item->valueA;
  if (valueB) *valueB = item->valueB;
  if (duration) *duration = item->duration;
  return S_OK;
}

HRESULT CWvcdSlideSource::GetSlideSize(int index, int* width, int* height, int* one1, int* one2) {
  const SlideSourceItem* item = Item(index);
  if (!item) return E_FAIL;
  if (width) *width = item->width;
  if (height) *height = item->height;
  if (one1) *one1 = 1;
  if (one2) *one2 = 1;
  return S_OK;
}

HRESULT CWvcdSlideSource::GetSlideImage(int index, int width, int height, uint8_t* buffer) {
  if (!Item(index) || width <= 0 || height <= 0 || !buffer) return E_FAIL;
  // Rounds the row up to a multiple of four: 721 pixels take 2163 bytes and get a stride of 2164,
  // while 720 take 2160 and need no padding.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  void* image = nullptr;
  // The source's index is used as the document's, so slides must be added in the document's order.
  if (!vmbSSDocGetSlide(m_document, index, nullptr, nullptr, &image)) return E_FAIL;
  CBuf picture(image);
  if (!picture.IsValid()) return E_FAIL;

  const size_t need = size_t(height) * stride;
  // For 720 x 480 the need is 1036800 bytes. That buffer is kept for 704 x 480 (1013760 plus the
  // slack), but replaced for 352 x 240, which needs only 253440.
  if (!m_scratch || m_scratchSize < need || m_scratchSize > need + kScratchSlack) {
    // The old buffer goes first so that both are not held at once, and the size is zeroed so that
    // a failed allocation leaves a consistent state.
    m_scratch.reset();
    m_scratchSize = 0;
    m_scratch.reset(new (std::nothrow) uint8_t[need]);
    if (!m_scratch) return E_OUTOFMEMORY;
    m_scratchSize = need;
  }

  int w = 0, h = 0, bytes = 0;
  CBuf resized;
  CBuf* source = &picture;
  if (!picture.GetWHU(&w, &h, &bytes)) return E_FAIL;
  if (w != width || h != height) {
    if (!picture.Resize(width, height, &resized, 2, 1) || !resized.IsValid()) return E_FAIL;
    source = &resized;
  }
  uint8_t* rows = m_scratch.get();
  if (!source->GetMem(0, 0, width, height, rows)) return E_FAIL;

  // The buffer library's rows run top down in red, green, blue; the
  // compiler's bottom up in blue, green, red.
  const size_t rowBytes = size_t(width) * 3;
  // Source rows are packed at rowBytes while target rows are stride apart, so padding is skipped.
  // Row 0 lands at height - 1. The caller's buffer is first touched here, after every step that
  // can fail.
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = rows + size_t(y) * rowBytes;
    uint8_t* to = buffer + size_t(height - 1 - y) * stride;
    for (size_t x = 0; x < rowBytes; x += 3) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
    }
  }
  return S_OK;
}

HRESULT CWvcdSlideSource::GetSlideExtra(int index, int* value, int /*ignored*/) {
  if (!Item(index)) return E_FAIL;
  if (value) *value = 0;
  return S_OK;
}

HRESULT CWvcdSlideSource::GetName(char* buffer, int* number) {
  if (buffer) {
    // At most 259 bytes are copied, leaving room for the terminator in a buffer of 260.
    const size_t n = std::min(m_name.size(), sizeof(SlideSourceItem::name) - 1);
    std::memcpy(buffer, m_name.data(), n);
    buffer[n] = 0;
  }
  if (number) *number = m_number;
  return S_OK;
}

void CWvcdSlideSource::SetTag(int tag) { m_tag = tag; }

int CWvcdSlideSource::GetTag() { return m_tag; }

HRESULT CWvcdSlideSource::SetName(const char* name, int number) {
  m_name = name ? std::string(name).substr(0, sizeof(SlideSourceItem::name) - 1) : std::string();
  m_number = number;
  return S_OK;
}

void CWvcdSlideSource::AddSlide(const char* name, int duration, int valueA, int valueB, int valueC) {
  // Zeroing the whole item also terminates the name, since strncpy below fills at most 259 of its
  // 260 bytes.
  SlideSourceItem item{};
  if (name) std::strncpy(item.name, name, sizeof item.name - 1);
  item.duration = duration;
  item.valueA = valueA;
  item.valueB = valueB;
  item.width = kSlideWidth;
  item.height = kSlideHeight;
  item.bitsPerPixel = 24;
  item.flag1 = 1;
  item.flag2 = 1;
  item.valueC = valueC;
  m_slides.push_back(item);
  // Set after the push, so the first slide gets position 1.
  m_slides.back().position = int32_t(m_slides.size());
}

}  // namespace vmbwvcd
