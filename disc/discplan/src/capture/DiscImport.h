#pragma once
// The programmes of an opened DVD copied into a project as on-disc titles,
// in the disc's play order, each registered with the recorder that is to
// keep them.

#include <array>
#include <functional>

#include "discplan/DiscRead.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace discplan {

// Where the recorder placed the titles: titles per title set and chapters
// per title, indexed by the 1-based numbers it answers.
struct TitlePlacement {
  static constexpr int kSets = 100;
  static constexpr int kTitles = 100;
  DWORD setCount = 0;
  std::array<DWORD, kSets> titlesPerSet{};
  DWORD chapters[kSets][kTitles] = {};
  // A title placed at (set, title) with its chapter count (at least 1).
  HRESULT Add(LONG set, LONG title, LONG chapterCount);
};

struct DiscImportOptions {
  LONG programCount = 0;            // programmes the disc holds
  bool firstPlay = false;           // the first of the play order becomes the first-play item
  bool skipMissing = false;         // a programme without a title is skipped instead of failing
  TitlePlacement* placement = nullptr;  // updated with every title the recorder places
};

// Makes the reader of a capture class (by default the KLXDVDVRDiscReader
// class) and opens the disc with it: a disc without a recordable sector
// count gives 0x80040C24. The reader is handed out also when the open fails.
using DiscReaderFactory = std::function<HRESULT(IKLXDiscRead**)>;
HRESULT OpenRecordableDisc(const DiscReaderFactory& factory, const char* path, IKLXDiscRead** reader);

// A new project for a capture class, its option set to the open's value.
HRESULT NewCaptureProject(DWORD value, IKXContentCenterEdit** project);

// A title's information (flag J, values G and H, time stamp, texts and
// blocks) copied into another title.
HRESULT CopyTitleInfo(IKXTitleInfo* from, IKXTitleInfoEdit* to);

// Copies programme names, texts, values, time stamp, blocks and chapters
// into new on-disc titles of `project`; `recorder` (when given) places each
// with AddOnDiscTitle and the title takes the set and title number as its
// settings A and B. The first failure ends the import.
HRESULT ImportDiscPrograms(IKLXDiscRead* reader, IKXContentCenterEdit* project, kdvdrec::IKdvdAuthoring* recorder,
                           const DiscImportOptions& options);

}  // namespace discplan
