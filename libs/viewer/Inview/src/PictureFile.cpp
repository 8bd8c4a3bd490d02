#include "PictureFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "k32File/k32File.h"
#include "kExifLib/Orientation.h"
#include "kExifLib/kExifLib.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"
#include "vmbBuf/vmbBuf.h"

namespace inview {

bool IsAniName(const std::string& path) {
  return path.size() >= 4 && platform::EqualsNoCase(std::string_view(path).substr(path.size() - 4), ".ani");
}

bool ReadFacts(const void* data, PictureFacts& facts) {
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  if (!info) return false;
  facts = PictureFacts{};
  facts.formatId = static_cast<int>(info->dwFormatId);
  std::memcpy(facts.shortName, info->szFormatName, sizeof facts.shortName);
  facts.shortName[sizeof facts.shortName - 1] = 0;
  facts.hasInfo = info->bSupported != 0;
  facts.fileSize = info->dwFileSize;
  static const int rawId = k32FileGetFormatID("RAW", 0);
  facts.raw = rawId != 0 && facts.formatId == rawId && info->raw.nWidth > 0;
  const KFIMAGEGROUP& g = facts.raw ? info->raw : info->image;
  facts.bitsPerPixel = g.nBitsPerPixel;
  facts.width = g.nWidth;
  facts.height = g.nHeight;
  facts.dataType = g.nImageType;
  facts.xResolution = g.nXResolution;
  facts.yResolution = g.nYResolution;
  facts.pageCount = std::max<LONG>(info->nFrames, 1);
  return true;
}

int OpenPictureFile(const std::string& path, FileData& data, PictureFacts& facts) {
  data.reset();
  if (kfFileGetFileFmtNum() <= 0) return DECODE_NO_FORMATS;
  if (path.empty() || path.size() >= MAX_PATH) return DECODE_UNREADABLE;
  char name[8] = {};
  FileData got(kfFileGetFileData(path.c_str(), name));
  if (!got) return DECODE_UNREADABLE;
  if (!ReadFacts(got.get(), facts) || !facts.hasInfo) return DECODE_NO_PICTURE_INFO;
  if (facts.width <= 0 || facts.height <= 0) return DECODE_NO_PICTURE_INFO;
  facts.turn = gfnGetUprightTurn(got.get(), 0);
  if (kexif::TurnSwapsSides(static_cast<kexif::Turn>(facts.turn))) std::swap(facts.width, facts.height);
  data = std::move(got);
  return DECODE_OK;
}

namespace {

struct StopContext {
  const StopTest* stop;
};

int Continue(int, void* context) {
  const auto* c = static_cast<const StopContext*>(context);
  return (*c->stop && (*c->stop)()) ? 0 : 1;
}

int ContinueVmb(int percent, void* context) { return Continue(percent, context); }

// Watches the rows of the reader's buffer: a 48-bit buffer (from a reader
// that cannot deliver the high bytes itself) is narrowed to a 24-bit one
// band by band while its rows are fresh in the cache; 24-bit rows (the
// reader's or the narrowed ones) go on to the reading progress on a helper
// thread, which reduces them to the view while the next rows are read;
// other rows go on to it at once.
class BandReader {
 public:
  explicit BandReader(ReadingProgress* progress) : progress_(progress) {
    kfFileWatchRows(Forward, this);
  }
  ~BandReader() { StopWatching(); }
  BandReader(const BandReader&) = delete;
  BandReader& operator=(const BandReader&) = delete;

  // Ends the watching once the read returned: the helper hands on the rows
  // it was given and ends.
  void StopWatching() {
    kfFileWatchRows(nullptr, nullptr);
    StopHelper();
  }

  // The read picture as 24-bit RGB: the rows not narrowed yet are narrowed
  // now.
  Buffer Finish(Buffer read, HPALETTE palette, DWORD type) {
    StopWatching();
    if (narrow_ && read.get() == source_) {
      BUFINFO info{};
      if (!buf32GetInfo(read.get(), &info) || !HighBytesRows(read.get(), narrow_.get(), done_, info.height))
        return nullptr;
      return std::move(narrow_);
    }
    return ToRgb24(std::move(read), palette, type);
  }

 private:
  static void Forward(HBUF32 buffer, int rows, void* data) { static_cast<BandReader*>(data)->Rows(buffer, rows); }

  void Rows(HBUF32 buffer, int rows) {
    if (rows < 0) {
      // The read failed and the reader frees its buffer once we return: the
      // helper is done with it first. A later buffer starts afresh.
      StopHelper();
      return;
    }
    BUFINFO info{};
    if (!buf32GetInfo(buffer, &info)) return;
    if (info.bitsPerPixel == 24 && progress_) {
      Hand(buffer, rows);
      return;
    }
    if (info.bitsPerPixel != 48 || failed_) {
      // Other depths go on as they are; so does a 48-bit picture that could
      // not be narrowed (the progress then samples its high bytes).
      if (progress_) progress_->Rows(buffer, rows);
      return;
    }
    if (!narrow_) {
      HBUF32 raw = nullptr;
      // Every row is written, here or in Finish.
      if (!buf32AllocUncleared(&raw, 24, static_cast<int>(info.width), static_cast<int>(info.height))) {
        failed_ = true;  // the whole picture is narrowed at the end
        if (progress_) progress_->Rows(buffer, rows);
        return;
      }
      narrow_.reset(raw);
      source_ = buffer;
    }
    if (buffer != source_) return;
    rows = std::min(rows, static_cast<int>(info.height));
    if (rows <= done_) return;
    if (!HighBytesRows(buffer, narrow_.get(), done_, rows)) {
      StopHelper();
      narrow_.reset();
      failed_ = true;
      return;
    }
    done_ = rows;
    if (progress_) Hand(narrow_.get(), rows);
  }

  // Gives the helper the first `rows` rows of `buffer` (24-bit) to hand on.
  void Hand(HBUF32 buffer, int rows) {
    if (helper_.joinable() && buffer != handedBuffer_) StopHelper();
    {
      std::lock_guard lock(mutex_);
      handedBuffer_ = buffer;
      pending_ = rows;
    }
    if (helper_.joinable()) {
      wake_.notify_one();
      return;
    }
    try {
      helper_ = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
      progress_->Rows(buffer, rows);  // no thread to spare: here, then
    }
  }

  // The helper hands the rows on to the progress (whose reduction of them
  // to the view takes a good part of the time their decoding takes) while
  // the next rows are read. It reads only rows the reader has finished, and
  // the reader's buffer only while the reader keeps it (see Rows).
  void Help() {
    std::unique_lock lock(mutex_);
    int handed = 0;
    for (;;) {
      wake_.wait(lock, [&] { return pending_ > handed || quit_; });
      if (pending_ <= handed) return;
      const int rows = pending_;
      HBUF32 buffer = handedBuffer_;
      lock.unlock();
      try {
        progress_->Rows(buffer, rows);
      } catch (const std::bad_alloc&) {
        return;  // the view shows the picture when the reading ends
      }
      handed = rows;
      lock.lock();
    }
  }

  void StopHelper() {
    if (!helper_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    helper_.join();
    std::lock_guard lock(mutex_);
    quit_ = false;
    pending_ = 0;
    handedBuffer_ = nullptr;
  }

  ReadingProgress* progress_;
  Buffer narrow_;              // the 24-bit picture being made
  HBUF32 source_ = nullptr;    // the reader's 48-bit buffer
  int done_ = 0;               // rows narrowed
  bool failed_ = false;
  std::thread helper_;
  std::mutex mutex_;
  std::condition_variable wake_;
  HBUF32 handedBuffer_ = nullptr;  // the 24-bit rows the helper hands on
  int pending_ = 0;                // rows of it given to the helper
  bool quit_ = false;
};

// The code of a read that the file-format library refused or failed: a
// picture past what a read may take (k32File/PictureBound.h) is refused for
// memory, not as an unreadable file.
int FailedRead() { return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? DECODE_NO_MEMORY : DECODE_UNREADABLE; }

}  // namespace

int ReadPage(void* data, const PictureFacts& facts, int page, const StopTest& stop, Buffer& out,
             ReadingProgress* progress) {
  out.reset();
  if (!data) return DECODE_UNREADABLE;
  switch (facts.bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: case 48: case 64:
      break;
    default:
      return DECODE_NO_PICTURE_INFO;
  }
  StopContext context{&stop};
  Buffer picture;
  if (page <= 1 && static_cast<const IMAGEFILEINFO*>(data)->nColourSpace == KF_COLOUR_CMYK) {
    WatchRows watch(progress);
    int stopped = 0;
    HPALETTE palette = nullptr;
    DWORD type = 0;
    HBUF32 raw = gfnReadFileToBuffer(data, &palette, &type, &stopped, ContinueVmb,
                                     reinterpret_cast<INT_PTR>(&context));
    if (!raw) return stopped ? DECODE_ABORTED : FailedRead();
    Palette paletteGuard(palette);
    picture = ToRgb24(Buffer(raw), palette, type);
  } else {
    // 48-bit RGB is shown by its high bytes, which the reader takes while
    // each row is at hand where it can (a row at a time, in vector code,
    // without a 48-bit picture in memory); BandReader narrows the rest.
    BandReader bands(progress);
    KFREADREQUEST request{sizeof(KFREADREQUEST), std::max(page, 1) - 1, 0, 0, KFREAD_RGB24, Continue, &context};
    KFREADRESULT result{};
    HBUF32 raw = nullptr;
    const int rc = kfFileReadBuffer(data, &request, &raw, &result);
    const int failed = rc == KF_OK ? DECODE_OK : FailedRead();
    bands.StopWatching();  // before the buffer can go
    Buffer read(raw);
    Palette paletteGuard(result.hPalette);
    if (rc == KF_ABORTED) return DECODE_ABORTED;
    if (rc != KF_OK || !read) return failed != DECODE_OK ? failed : DECODE_UNREADABLE;
    picture = bands.Finish(std::move(read), result.hPalette, result.dwImageType);
  }
  if (!picture) return DECODE_NO_MEMORY;
  if (stop && stop()) return DECODE_ABORTED;
  if (page <= 1 && facts.turn != kexif::kTurnNone) {
    HBUF32 raw = picture.release();
    if (!gfnTurnImage(&raw, facts.turn)) {
      buf32Free(raw);
      return DECODE_NO_MEMORY;
    }
    picture.reset(raw);
  }
  out = std::move(picture);
  return DECODE_OK;
}

}  // namespace inview
