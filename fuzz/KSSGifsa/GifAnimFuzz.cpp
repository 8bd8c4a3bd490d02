// Indexes arbitrary bytes as an animated GIF and delivers every block,
// giving buffers of the sizes the records state.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AniGif.h"

namespace {

struct Buffers {
  std::vector<std::vector<uint8_t>> held;
  // The extra byte gives a real address even for n == 0. Growing `held` moves the inner vectors
  // without moving their bytes, so pointers handed out earlier stay valid until Buffers is
  // destroyed.
  uint8_t* Give(size_t n) {
    held.emplace_back(n + 1);
    return held.back().data();
  }
};

// Called for each block; buffers are supplied in the phase before delivery, and other phases just
// continue. Each record starts with a LONG naming its kind, which is read before the cast to the
// matching type.
int Give(int, int phase, void* record, void* user) {
  if (phase != GIFPHASE_BEFORE) return 1;
  auto& b = *static_cast<Buffers*>(user);
  switch (*static_cast<LONG*>(record)) {
    case GIFBLOCK_SCREEN: {
      auto* s = static_cast<GIFSCREEN*>(record);
      s->colourTable = reinterpret_cast<GIFSLOT>(b.Give(4 * static_cast<size_t>(s->nColours)));
      break;
    }
    case GIFBLOCK_IMAGE: {
      auto* i = static_cast<GIFIMAGE*>(record);
      const size_t pixels = static_cast<size_t>(i->nWidth) * static_cast<size_t>(i->nHeight);
      // The limit is 4,194,304 pixels: 2048 x 2048 still passes, 2049 x 2048 stops.
      if (pixels > (1u << 22)) return 0;  // keep memory small: stop instead
      i->colourTable = reinterpret_cast<GIFSLOT>(b.Give(4 * static_cast<size_t>(i->nColours)));
      i->pixels = reinterpret_cast<GIFSLOT>(b.Give(pixels));
      // Rows lie back to back at one byte per pixel, matching the `pixels` bytes just allocated.
      i->nRowLength = i->nWidth;
      i->nPixelStep = 1;
      break;
    }
    case GIFBLOCK_TEXT: {
      auto* t = static_cast<GIFTEXT*>(record);
      t->data = reinterpret_cast<GIFSLOT>(b.Give(static_cast<size_t>(t->nLength)));
      break;
    }
    case GIFBLOCK_COMMENT: {
      auto* c = static_cast<GIFCOMMENT*>(record);
      c->data = reinterpret_cast<GIFSLOT>(b.Give(static_cast<size_t>(c->nLength)));
      break;
    }
    case GIFBLOCK_APP: {
      auto* a = static_cast<GIFAPPBLOCK*>(record);
      a->data = reinterpret_cast<GIFSLOT>(b.Give(static_cast<size_t>(a->nLength)));
      break;
    }
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gif::MemoryInput in(std::span<const uint8_t>(data, size));
  CHUNKLIST* list = nullptr;
  LONG status = 0;
  if (gif::IndexAnimatedGif(in, &list, &status) != 1) return 0;
  // Has to outlive the delivery, which writes through the pointers Give stored.
  Buffers buffers;
  gif::DeliverAnimatedGif(in, list, &Give, &buffers);
  ChunkAction(list, CHUNK_DESTROY, 0, 0);
  return 0;
}
