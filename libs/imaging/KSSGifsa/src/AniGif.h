#pragma once
// Operations of the animated-GIF block interface, over any byte source for
// indexing and delivery.

#include "GifInput.h"
#include "KSSGifsa/KSSGifsa.h"

namespace gif {

// Size of the record of a block kind (1 to 6), 0 for other kinds.
size_t BlockRecordSize(LONG kind);

// Indexes `in` into a new list; 1 on success or the negated error code.
int IndexAnimatedGif(GifInput& in, CHUNKLIST** list, LONG* status);

// Delivers every block of `list` through `proc`.
int DeliverAnimatedGif(GifInput& in, CHUNKLIST* list, ANIGIFPROC proc, void* user);

// Writes `list` as a GIF file at `path`, replacing the file only when the
// whole file was written.
int WriteAnimatedGif(const char* path, CHUNKLIST* list, int lossyLevel, ANIGIFPROC proc,
                     void* user);

}  // namespace gif
