/*
 * Opens a disc through a reader object and rebuilds its programmes as on-disc titles in a project.
 * The import walks the disc's play order; for each entry it makes a title, copies the information,
 * then the chapters, and last lets the recorder assign a set and title number. Those numbers go
 * into the title's settings and, when asked for, into a TitlePlacement table that a later compile
 * can read. Errors travel as HRESULTs, and titles made before a failure stay in the project.
 */
#include "capture/DiscImport.h"

#include <vector>

#include "ContentCenter.h"
#include "ContentObject.h"
#include "discplan/DiscplanIds.h"
#include "kdvdrec/area/DiscReader.h"

namespace discplan {

// Both numbers must lie in 1 to 99; index 0 of the tables stays unused. setCount keeps the highest
// set number seen, not how many sets were added. On an empty table, Add(3, 2, 0) gives setCount 3,
// titlesPerSet[3] 1 and chapters[3][2] 1, because a chapter count below 1 is raised to 1.
HRESULT TitlePlacement::Add(LONG set, LONG title, LONG chapterCount) {
  if (set < 1 || set >= kSets || title < 1 || title >= kTitles) return E_FAIL;
  if (static_cast<DWORD>(set) > setCount) setCount = static_cast<DWORD>(set);
  ++titlesPerSet[static_cast<size_t>(set)];
  chapters[set][title] = static_cast<DWORD>(chapterCount > 0 ? chapterCount : 1);
  return S_OK;
}

HRESULT OpenRecordableDisc(const DiscReaderFactory& factory, const char* path, IKLXDiscRead** reader) {
  *reader = nullptr;
  HRESULT hr = factory ? factory(reader)
                       : CoCreateInstance(CLSID_KLXDVDVRDiscReader, nullptr, CLSCTX_INPROC_SERVER, IID_IKLXDiscRead,
                                          reinterpret_cast<void**>(reader));
  // A factory may succeed and still hand out nothing; that case becomes E_NOINTERFACE so that
  // success implies a usable reader.
  if (FAILED(hr) || *reader == nullptr) {
    *reader = nullptr;
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  // From here on the caller owns the reader even if this function fails, and has to release it.
  if (FAILED(hr = (*reader)->Open(path, 0, 0))) return hr;
  DWORD capabilities = 0;
  if (FAILED(hr = (*reader)->GetDiscCapabilities(&capabilities))) return hr;
  return (capabilities & kDiscRecordable) != 0 ? S_OK : KLX_E_NOT_RECORDABLE;
}

HRESULT NewCaptureProject(DWORD value, IKXContentCenterEdit** project) {
  auto* center = new (std::nothrow) KXContentCenter;
  if (center == nullptr) return E_NOINTERFACE;
  center->AddRef();
  // Only the low 16 bits of the value reach the option: 0x12345 arrives as 0x2345.
  center->SetOption(static_cast<WORD>(value));
  *project = center;
  return S_OK;
}

// Texts and blocks are copied only when the source has them.
HRESULT CopyTitleInfo(IKXTitleInfo* from, IKXTitleInfoEdit* to) {
  to->SetJ(from->GetJ());
  to->SetG(from->GetG());
  to->SetH(from->GetH());
  WORD stamp[10] = {};
  // A source without a time stamp is no error; the target's stamp is then left as it is.
  if (SUCCEEDED(from->GetInfoTimeStamp(stamp))) to->SetInfoTimeStamp(stamp);
  // Reads in two passes: a null buffer asks for the length, then a buffer of that size takes the
  // bytes. The extra byte is zeroed by the vector and is not counted in the length handed to the
  // setter. An empty text ends with S_OK and leaves the target's text alone.
  auto text = [](auto get, auto set) -> HRESULT {
    LONG length = 0;
    DWORD code = 0;
    if (HRESULT hr = get(nullptr, &length, &code); FAILED(hr)) return hr;
    if (length <= 0) return S_OK;
    std::vector<BYTE> bytes(static_cast<size_t>(length) + 1);
    if (HRESULT hr = get(bytes.data(), &length, &code); FAILED(hr)) return hr;
    return set(bytes.data(), length, code);
  };
  HRESULT hr = text([&](BYTE* b, LONG* n, DWORD* c) { return from->GetInfoName(b, n, c); },
                    [&](const BYTE* b, LONG n, DWORD c) { return to->SetInfoName(b, n, c); });
  if (SUCCEEDED(hr)) {
    hr = text([&](BYTE* b, LONG* n, DWORD* c) { return from->GetInfoName2(b, n, c); },
              [&](const BYTE* b, LONG n, DWORD c) { return to->SetInfoName2(b, n, c); });
  }
  // Same two passes as for the texts, but these getters take the length first and carry no code.
  auto block = [](auto get, auto set) -> HRESULT {
    LONG length = 0;
    if (HRESULT hr = get(&length, nullptr); FAILED(hr)) return hr;
    if (length <= 0) return S_OK;
    std::vector<BYTE> bytes(static_cast<size_t>(length) + 1);
    if (HRESULT hr = get(&length, bytes.data()); FAILED(hr)) return hr;
    return set(length, bytes.data());
  };
  if (SUCCEEDED(hr)) {
    hr = block([&](LONG* n, BYTE* b) { return from->GetBlock2(n, b); },
               [&](LONG n, const BYTE* b) { return to->SetBlock2(n, b); });
  }
  if (SUCCEEDED(hr)) {
    hr = block([&](LONG* n, BYTE* b) { return from->GetBlock1(n, b); },
               [&](LONG n, const BYTE* b) { return to->SetBlock1(n, b); });
  }
  return hr;
}

namespace {

HRESULT CopyChapters(IKLXDiscRead* reader, LONG program, LONG count, IKXOnDiscTitle* title) {
  auto* add = AskRaw<IKXChapterAdd>(title, IID_IKXChapterAdd);
  if (add == nullptr) return E_NOINTERFACE;
  for (LONG c = 1; c <= count; ++c) {
    IKXChapter* chapter = nullptr;
    HRESULT hr = reader->GetChapter(program, c, &chapter);
    if (FAILED(hr)) return hr;
    LONG frame = 0, value = 0;
    DWORD flags = 0;
    chapter->GetInfo(&frame, &value, &flags);
    // The chapter has to exist in the title before its name can be set by index below.
    hr = add->AddChapterEx(frame, chapter->GetW(), kChapterVisible, nullptr);
    LONG length = 0;
    if (SUCCEEDED(hr)) hr = chapter->GetName(nullptr, &length);
    if (SUCCEEDED(hr) && length > 0) {
      std::vector<BYTE> name(static_cast<size_t>(length) + 1);
      hr = chapter->GetName(name.data(), &length);
      // The reader counts chapters from 1, the title's names from 0, so chapter 1 names index 0.
      if (SUCCEEDED(hr)) hr = title->SetChapterName(c - 1, name.data(), length);
    }
    chapter->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT ImportDiscPrograms(IKLXDiscRead* reader, IKXContentCenterEdit* project, kdvdrec::IKdvdAuthoring* recorder,
                           const DiscImportOptions& options) {
  if (reader == nullptr || project == nullptr) return E_POINTER;
  // programCount only decides whether to import at all; how many titles are made follows from the
  // length of the play order.
  if (options.programCount <= 0) return S_OK;
  LONG positions = 0;
  HRESULT hr = reader->GetTitleOrder(&positions, nullptr);
  if (FAILED(hr)) return hr;
  // The added element keeps the buffer non-empty, so data() is a real address even when the order
  // has no positions.
  std::vector<BYTE> order(static_cast<size_t>(positions > 0 ? positions : 0) + 1);
  if (FAILED(hr = reader->GetTitleOrder(&positions, order.data()))) return hr;
  for (LONG i = 0; i < positions; ++i) {
    const LONG p = order[static_cast<size_t>(i)];
    IKXTitleInfo* disc = nullptr;
    hr = reader->GetTitle(p, &disc);
    // The test is on the pointer, so with skipMissing a failing GetTitle without a title is passed
    // over as well.
    if (disc == nullptr) {
      if (options.skipMissing) continue;
      return FAILED(hr) ? hr : E_FAIL;
    }
    IKXOnDiscTitle* title = nullptr;
    hr = options.firstPlay && i == 0 ? project->NewFirstPlayOnDiscTitle(&title, nullptr)
                                     : project->NewOnDiscTitle(&title, nullptr);
    if (SUCCEEDED(hr) && title == nullptr) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = title->SetOnDiscValue(p);
    if (SUCCEEDED(hr)) {
      auto* edit = AskRaw<IKXTitleInfoEdit>(title, IID_IKXTitleInfoEdit);
      hr = edit != nullptr ? CopyTitleInfo(disc, edit) : E_NOINTERFACE;
    }
    disc->Release();
    kdvdrec::DiscProgramInfo program{};
    if (SUCCEEDED(hr)) hr = reader->GetTitleInfo(p, &program);
    if (SUCCEEDED(hr)) hr = CopyChapters(reader, p, program.chapterCount, title);
    if (SUCCEEDED(hr) && recorder != nullptr) {
      kdvdrec::KdvdOnDiscTitleRecord record{};
      record.titleIndex = static_cast<std::uint32_t>(p);
      DWORD set = 0, number = 0;
      hr = recorder->AddOnDiscTitle(&record, &set, &number);
      IKXTitle* settings = SUCCEEDED(hr) ? AskRaw<IKXTitle>(title, IID_IKXContentItem2) : nullptr;
      if (SUCCEEDED(hr) && settings == nullptr) hr = E_NOINTERFACE;
      if (settings != nullptr) {
        settings->SetA(static_cast<LONG>(set));
        settings->SetB(static_cast<LONG>(number));
        settings->Release();
      }
      // Placement is noted only after the recorder has answered, as set and number come from its
      // reply.
      if (SUCCEEDED(hr) && options.placement != nullptr) {
        hr = options.placement->Add(static_cast<LONG>(set), static_cast<LONG>(number), program.chapterCount);
      }
    }
    if (title != nullptr) title->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace discplan
