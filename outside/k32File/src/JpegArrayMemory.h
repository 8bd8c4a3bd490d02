#pragma once
// Memory for the whole-picture arrays of a libjpeg object: the coefficients
// that progressive and multi-scan pictures keep until the last scan (tens of
// megabytes for a 12-megapixel picture, though a thumbnail keeps only a
// tiny part of the result).
//
// libjpeg gives that memory back to the system at the end of every picture
// and the next picture faults it in again page by page, which costs about a
// third of a reduced read. Here the arrays come from blocks that a
// process-wide cache keeps between pictures, for every thread, up to a cap.
// Everything else is still done by libjpeg's own memory manager.
//
// Several threads decode at once (the browser's thumbnail makers): the
// arrays lent out together stay under a second cap, past which a picture's
// first arrays wait until another picture gives its back. A thread whose
// pictures hold arrays already never waits (two pictures of one thread, or
// two threads each waiting for the other, would wait for ever), and a
// picture larger than the cap goes when nothing else is lent.

#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace k32file {

class JpegArrayMemory {
 public:
  // The most that the cache keeps between pictures, over all threads: as
  // much as may be lent, so that a run of such pictures reuses its blocks.
  static constexpr size_t kKeptLimit = size_t{256} << 20;
  // The most lent to pictures being decoded at once, over all threads unless
  // set otherwise: the arrays of a 12-megapixel picture (about 35 MiB) for
  // each of seven thumbnail makers, so that none of them waits for another
  // while they decode a folder of such pictures.
  static constexpr size_t kLentLimit = size_t{256} << 20;

  JpegArrayMemory() = default;
  JpegArrayMemory(const JpegArrayMemory&) = delete;
  JpegArrayMemory& operator=(const JpegArrayMemory&) = delete;
  ~JpegArrayMemory();

  // Takes over the whole-picture arrays of `cinfo`, which was just created
  // and has made none yet. This object must live until jpeg_destroy(cinfo).
  void Attach(j_common_ptr cinfo);

  // Bytes the cache keeps now, bytes lent to pictures being decoded, and
  // giving every kept block back.
  static size_t KeptBytes();
  static size_t LentBytes();
  static void ReleaseKept();
  // Sets the lending cap (kLentLimit until then); returns the one before.
  static size_t SetLentLimit(size_t bytes);

  struct Block {
    void* data = nullptr;
    size_t size = 0;
  };
  struct Array;

 private:
  // Laid out as libjpeg's own managers are: the method table comes first,
  // so that cinfo->mem leads back here.
  struct Manager {
    jpeg_memory_mgr pub;
    JpegArrayMemory* owner;
  };

  static JpegArrayMemory& Of(j_common_ptr cinfo);
  Array* Request(j_common_ptr cinfo, int poolId, bool preZero, bool samples, size_t rowBytes,
                 JDIMENSION rows, JDIMENSION maxAccess);
  void Realize(j_common_ptr cinfo);
  void** Access(j_common_ptr cinfo, Array* a, JDIMENSION start, JDIMENSION count, bool writable);
  void GiveBack();

  static jvirt_sarray_ptr RequestSamples(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION);
  static jvirt_barray_ptr RequestBlocks(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION);
  static void RealizeAll(j_common_ptr);
  static JSAMPARRAY AccessSamples(j_common_ptr, jvirt_sarray_ptr, JDIMENSION, JDIMENSION, boolean);
  static JBLOCKARRAY AccessBlocks(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
  static void* AllocSmall(j_common_ptr, int, size_t);
  static void* AllocLarge(j_common_ptr, int, size_t);
  static JSAMPARRAY AllocSamples(j_common_ptr, int, JDIMENSION, JDIMENSION);
  static JBLOCKARRAY AllocBlocks(j_common_ptr, int, JDIMENSION, JDIMENSION);
  static void FreePool(j_common_ptr, int);
  static void SelfDestruct(j_common_ptr);

  // Blocks one picture may hold: libjpeg realizes its arrays once or twice
  // a picture (reading coefficients, then writing or decoding them).
  static constexpr size_t kBlocksReserved = 8;

  Manager manager_{};
  jpeg_memory_mgr* inner_ = nullptr;  // libjpeg's own manager
  Array* arrays_ = nullptr;           // requested this picture, newest first
  std::vector<Block> blocks_;         // holding the realized arrays
};

}  // namespace k32file
