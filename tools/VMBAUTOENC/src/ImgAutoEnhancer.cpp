/*
 * Offers four automatic picture corrections behind one interface, driven by a constant table that
 * gives the texts, icons, shortcut and accepted picture types of an id. Apply either computes on
 * the caller's thread or copies its arguments into a job for a worker thread, which announces its
 * start and its outcome through the caller's report function. Both ways end in RunEnhancement,
 * which picks the correction by id. One worker exists at a time, and a new run or the destructor
 * joins the previous one first.
 */
#include <cstring>
#include <new>
#include <thread>

#include "VMBAUTOENC/AutoEnhancerCore.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ResourceLibrary.h"

namespace autoenc {

namespace {

constexpr BYTE kShortcutFlags = AUTOENH_FVIRTKEY | 0x02 | AUTOENH_FSHIFT | AUTOENH_FCONTROL;  // 0x0F

// GetID goes by row and the other lookups by id; here both run from 0 to 3. A new row also needs a
// case in RunEnhancement, or its runs fail.
constexpr AUTOENHANCEENTRY kEntries[] = {
    {0, 500, 510, 530, 520, 400, 0, 0, kShortcutFlags, 0, 'L', 0x302E},
    {1, 501, 511, 531, 521, 401, 0, 1, kShortcutFlags, 0, 'O', 0x3022},
    {2, 502, 512, 532, 522, 402, 0, 2, kShortcutFlags, 0, 'A', 0x3022},
    {3, 503, 513, 533, 523, 403, 0, 3, kShortcutFlags, 0, 'C', 0x3022},
};

// The worker's copy of one apply call.
struct Job {
  // Matches no table entry, so Work would return at once for a job that was not filled in.
  int id = -1;
  HBUF32 source = nullptr;
  HPALETTE palette = nullptr;
  HBUF32 mask = nullptr;
  DWORD imageType = 0;
  HBUF32* destination = nullptr;
  HPALETTE* destinationPalette = nullptr;
  DSAIK32PCB* progress = nullptr;
  AUTOENHANCEREPORT report{};
};

class CImgAutoEnhancer final : public IImgAutoEnhancer {
 public:
  CImgAutoEnhancer(HINSTANCE resources, BitmapLoader bitmaps)
      : m_resources(resources), m_bitmaps(std::move(bitmaps)) {}
  // Destroying a joinable std::thread ends the program, and the worker still reads this object.
  // The join waits for a run to finish; it does not cancel it.
  ~CImgAutoEnhancer() {
    if (m_worker.joinable()) m_worker.join();
  }

  // Ends the object's life, so the pointer is dead afterwards. It blocks while a worker is still
  // running.
  int Release() override {
    delete this;
    return 0;
  }
  int GetCount() override { return static_cast<int>(std::size(kEntries)); }
  int GetID(int index) override {
    if (index < 0 || index >= GetCount()) return AUTOENH_BAD_ARGUMENT;
    return kEntries[index].id;
  }
  int GetName(int id, char* buffer, int* length) override {
    return Text(id, &AUTOENHANCEENTRY::nameText, buffer, length);
  }
  int GetMenuText(int id, char* buffer, int* length) override {
    return Text(id, &AUTOENHANCEENTRY::menuText, buffer, length);
  }
  int GetExtraText(int id, char* buffer, int* length) override {
    return Text(id, &AUTOENHANCEENTRY::extraText, buffer, length);
  }
  int GetTitle(int id, char* buffer, int* length) override {
    return Text(id, &AUTOENHANCEENTRY::titleText, buffer, length);
  }
  int GetSmallIcon(int id, HBITMAP* bitmap) override {
    // The handle must be null on entry, so that a bitmap the caller still owns is not overwritten
    // and lost.
    if (!bitmap || *bitmap) return AUTOENH_BAD_ARGUMENT;
    const AUTOENHANCEENTRY* e = FindEntry(id);
    if (!e || !m_bitmaps) return 0;
    *bitmap = m_bitmaps(kIconStrip, e->iconCell * kIconSide, e->iconRow * kIconSide, kIconSide);
    return *bitmap ? 1 : 0;
  }
  int GetBitmap(int id, HBITMAP* bitmap) override {
    if (!bitmap || *bitmap) return AUTOENH_BAD_ARGUMENT;
    const AUTOENHANCEENTRY* e = FindEntry(id);
    if (!e || !m_bitmaps) return 0;
    *bitmap = m_bitmaps(static_cast<UINT>(e->bitmap), 0, 0, 0);
    return *bitmap ? 1 : 0;
  }
  int GetShortcut(int id, AUTOENHANCESHORTCUT* out) override {
    const AUTOENHANCEENTRY* e = FindEntry(id);
    if (!e || !out) return 0;
    out->flags = e->flags;
    out->key = e->shortcut;
    return 1;
  }
  int Apply(int id, HBUF32 source, HPALETTE palette, HBUF32 mask, DWORD imageType, HBUF32* destination,
            HPALETTE* destinationPalette, DSAIK32PCB* progress, BOOL worker, AUTOENHANCEREPORT* report) override {
    if (!source || !destination || !progress) return AUTOENH_BAD_ARGUMENT;
    if (!worker)
      return RunEnhancement(id, source, palette, mask, imageType, destination, destinationPalette, progress) ? 1 : 0;
    // The report function runs on the worker thread, so it must not call Apply for another worker
    // run itself: the join below would then be a thread waiting for itself.
    if (!report || !report->pfnReport) return AUTOENH_BAD_ARGUMENT;
    // One run at a time: the caller starts the next only after the last
    // one reported, so this only waits for its thread to end.
    if (m_worker.joinable()) m_worker.join();
    // The report block is copied, but pictures, destinations and progress stay the caller's and
    // must live until the last report.
    m_job = Job{id, source, palette, mask, imageType, destination, destinationPalette, progress, *report};
    try {
      m_worker = std::thread(&CImgAutoEnhancer::Work, this);
    } catch (...) {
      // No thread was started, so no report will follow this 0.
      return 0;
    }
    return 1;
  }
  int GetTypeMask(int id, DWORD* mask) override {
    const AUTOENHANCEENTRY* e = FindEntry(id);
    if (!e || !mask) return 0;
    *mask = e->typeMask;
    return 1;
  }

 private:
  // Meant to be called twice. For a text of 6 bytes, needed is 7 with the closing zero: a null
  // buffer with length 0 sets the length to 7 and answers AUTOENH_BUFFER_SMALL, and a second call
  // with 7 bytes copies the text. The length is left alone on success.
  int Text(int id, LONG AUTOENHANCEENTRY::*field, char* buffer, int* length) {
    if (!length || (!buffer && *length != 0)) return AUTOENH_BAD_ARGUMENT;
    const AUTOENHANCEENTRY* e = FindEntry(id);
    if (!e) return 0;
    const std::string text = platform::LoadResourceString(m_resources, static_cast<UINT>(e->*field));
    const int needed = static_cast<int>(text.size()) + 1;
    if (!buffer || *length < needed) {
      *length = needed;
      return AUTOENH_BUFFER_SMALL;
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return 1;
  }

  void Work() {
    const Job job = m_job;
    if (!FindEntry(job.id)) return;  // nothing to report for an unknown id
    // Set before the first report, so its receiver already finds 1. The worker does not set it
    // back.
    if (job.report.pBusy) *job.report.pBusy = 1;
    if (!job.report.pfnReport(job.id, AUTOENH_STATUS_STARTED, job.report.pData)) return;
    // A failure is told from a cancel by the error record below, so a code left from earlier work
    // must be gone first.
    c32ResetDLLErrInfo();
    if (RunEnhancement(job.id, job.source, job.palette, job.mask, job.imageType, job.destination,
                       job.destinationPalette, job.progress)) {
      job.report.pfnReport(job.id, AUTOENH_STATUS_FINISHED, job.report.pData);
      return;
    }
    const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    job.report.pfnReport(job.id, code == C32_ERR_CANCELLED ? AUTOENH_STATUS_CANCELLED : AUTOENH_STATUS_FAILED,
                         job.report.pData);
  }

  HINSTANCE m_resources;
  BitmapLoader m_bitmaps;
  Job m_job;
  std::thread m_worker;
};

}  // namespace

std::span<const AUTOENHANCEENTRY> Entries() { return kEntries; }

// Null for an unknown id; otherwise a pointer into the constant table, which nobody has to free.
const AUTOENHANCEENTRY* FindEntry(int id) {
  for (const AUTOENHANCEENTRY& e : kEntries)
    if (e.id == id) return &e;
  return nullptr;
}

// Null when memory runs out. The caller gives the object back through Release.
IImgAutoEnhancer* CreateEnhancer(HINSTANCE resources, BitmapLoader bitmaps) {
  return new (std::nothrow) CImgAutoEnhancer(resources, std::move(bitmaps));
}

// Turns the corrections' differing answers into one bool. Only id 0 gets the palettes; for the
// others destinationPalette is left untouched.
bool RunEnhancement(int id, HBUF32 source, HPALETTE palette, HBUF32 mask, DWORD imageType, HBUF32* destination,
                    HPALETTE* destinationPalette, DSAIK32PCB* progress) {
  switch (id) {
    case 0:
      // The level correction answers 0 for success, unlike the others.
      return AdjustLevel(source, mask, palette, imageType, kAutoLevelClip, kAutoLevelClip, destination,
                         destinationPalette, progress) == 0;
    case 1: return AdjustHandS(source, mask, destination, imageType, progress) != 0;
    case 2: return AdjustBandC(source, mask, destination, imageType, progress) != 0;
    case 3: return AdjustC(source, mask, destination, imageType, progress) != 0;
    default: return false;
  }
}

}  // namespace autoenc
