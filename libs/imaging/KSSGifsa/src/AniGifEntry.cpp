// The animated-GIF entry point: indexing, delivery, freeing and writing of
// block lists.

#include <cstring>

#include "AniGif.h"
#include "GifError.h"
#include "KSSGifsa/KSSGifsa.h"
#include "platform/ThreadPriority.h"

using namespace gif;

// The meaning of a and b depends on op: a is the path for ANIGIF_INDEX, while delivering and
// writing take a as the callback and b as its user pointer. A null param or an op outside the
// range gives 0; a path that cannot be used gives the negated error code.
extern "C" int AniGifAction(ANIGIFPARAM* param, int op, INT_PTR a, INT_PTR b) {
  if (op < ANIGIF_INDEX || op > ANIGIF_WRITE) return 0;
  platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kAboveNormal);
  if (!param) return 0;
  switch (op) {
    case ANIGIF_INDEX: {
      const auto* path = reinterpret_cast<const char*>(a);
      if (!path || strnlen(path, MAX_PATH) >= MAX_PATH) {
        Fail(GIFERR_OPEN_ANIMATED, kGroupAnimated, 1);
        return -GIFERR_OPEN_ANIMATED;
      }
      // memmove permits overlap, so a may point at param->szPath itself. The stored path is what
      // ANIGIF_DELIVER opens again later.
      std::memmove(param->szPath, path, strnlen(path, MAX_PATH) + 1);
      auto in = FileInput::Open(param->szPath);
      if (!in) {
        Fail(GIFERR_OPEN_ANIMATED, kGroupAnimated, 1);
        return -GIFERR_OPEN_ANIMATED;
      }
      return IndexAnimatedGif(*in, &param->pList, &param->nStatus);
    }
    case ANIGIF_FREE:
      // The list goes before the memset, which wipes the pointer to it. A second call then finds
      // null and just clears again.
      if (param->pList) ChunkAction(param->pList, CHUNK_DESTROY, 0, 0);
      std::memset(param, 0, sizeof *param);
      return 1;
    case ANIGIF_DELIVER: {
      // An unterminated szPath ends in the same error as a file that will not open.
      auto in = strnlen(param->szPath, MAX_PATH) < MAX_PATH ? FileInput::Open(param->szPath) : nullptr;
      if (!in) {
        Fail(GIFERR_OPEN_ANIMATED, kGroupAnimated, 1);
        return -GIFERR_OPEN_ANIMATED;
      }
      return DeliverAnimatedGif(*in, param->pList, reinterpret_cast<ANIGIFPROC>(a),
                                reinterpret_cast<void*>(b));
    }
    default:
      if (strnlen(param->szPath, MAX_PATH) >= MAX_PATH) {
        Fail(GIFERR_OPEN_ANIMATED, kGroupAnimated, 1);
        return -GIFERR_OPEN_ANIMATED;
      }
      return WriteAnimatedGif(param->szPath, param->pList, param->nLossy,
                              reinterpret_cast<ANIGIFPROC>(a), reinterpret_cast<void*>(b));
  }
}
