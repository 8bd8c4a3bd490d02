/*
 * Answers the task wizard's yes-or-no questions about the chosen items, using only their kind,
 * flags and RAW mark. AnswerForSelection picks the rule by query number, and an unknown query gets
 * FALSE.
 */
#include "mainframe/TaskWizardRules.h"

#include <algorithm>

#include "vmbwizard/WizardLogic.h"

namespace taskwizard {
namespace {

constexpr DWORD kKindImage = 1;
constexpr DWORD kKindVideo = 2;
constexpr DWORD kKindFolder = 8;

bool PlainPicture(const ChosenItem& item) {
  return item.kind == kKindImage && !(item.flags & (kFlagMultiFrame | kFlagShortcut));
}

// A picture the picture tasks take: plain, and when its content disagrees
// with its name, a RAW file (whose maker's extension often hides a TIFF).
bool TaskPicture(const ChosenItem& item) { return PlainPicture(item) && (!(item.flags & kFlagTypeMismatch) || item.raw); }

}  // namespace

BOOL AnswerForSelection(int query, std::span<const ChosenItem> chosen, bool mailClient) {
  const bool one = chosen.size() == 1;
  switch (query) {
    case wizard::kQueryPictures:
      // all_of is true for an empty range, so emptiness is tested separately.
      return !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), TaskPicture);
    case wizard::kQueryDiscFiles:
      return std::any_of(chosen.begin(), chosen.end(),
                         [](const ChosenItem& i) { return i.kind == kKindImage || i.kind == kKindVideo; });
    case wizard::kQuerySinglePicture:
      return one && PlainPicture(chosen.front());
    case wizard::kQuerySingleVideo:
      // `one` is tested first, as front() needs an item. Unlike TaskPicture, a type mismatch has
      // no RAW exception here.
      return one && chosen.front().kind == kKindVideo &&
             !(chosen.front().flags & (kFlagMultiFrame | kFlagShortcut | kFlagTypeMismatch));
    case wizard::kQueryMailFiles: {
      const auto folders = std::count_if(chosen.begin(), chosen.end(), [](const ChosenItem& i) { return i.kind == kKindFolder; });
      // One file among the folders is enough: two folders and a file give 2 != 3. Folders alone do
      // not qualify.
      return !chosen.empty() && mailClient && static_cast<size_t>(folders) != chosen.size();
    }
    case wizard::kQueryRawFile:
      return one && chosen.front().raw;
    default:
      return FALSE;
  }
}

}  // namespace taskwizard
