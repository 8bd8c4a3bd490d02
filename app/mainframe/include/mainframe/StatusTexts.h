#pragma once
// The texts of the main frame's status bar, without windows: the summary of
// the selection (or of the whole folder), the details of one item, media
// durations, and the safe filling of the resource library's text templates.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

struct BrowserItemFacts;

namespace status {

// Resource text numbers.
constexpr UINT kTextNothingSelected = res::Vmb_Res::text::NothingSelected;
constexpr UINT kTextSelected = res::Vmb_Res::text::Selected;
constexpr UINT kTextFreeSpace = res::Vmb_Res::text::FreeSpace;
constexpr UINT kTextKindImage = res::Vmb_Res::text::KindImage;
constexpr UINT kTextKindVideo = res::Vmb_Res::text::KindVideo;
constexpr UINT kTextKindAudio = res::Vmb_Res::text::AudioFilter;
constexpr UINT kTextHours = res::Vmb_Res::text::H;
constexpr UINT kTextMinutes = res::Vmb_Res::text::Min;
constexpr UINT kTextSeconds = res::Vmb_Res::text::S;
constexpr UINT kTextFraction = res::Vmb_Res::text::Fraction;
constexpr UINT kTextImageInfo = res::Vmb_Res::text::ImageInfo;
constexpr char kMissingTemplate[] = "Warning about resource string";

// File kinds.
constexpr int kKindImage = 1;
constexpr int kKindVideo = 2;
constexpr int kKindAudio = 4;
constexpr int kKindFolder = 8;

// The longest prompt a command's status text gives, in bytes.
constexpr size_t kMaxPromptBytes = 255;

// Fills a printf-style template (%d %i %u %s %f with flags, width and
// precision, and %%) from typed arguments in order. A conversion whose
// argument is missing gives nothing, an argument of another type is
// converted; nothing is ever read beyond the arguments given.
using FormatArg = std::variant<int64_t, double, std::string>;
std::string FormatTemplate(std::string_view tmpl, std::span<const FormatArg> args);

// The prompt part of a command's text: up to its first line feed, at most
// `maxBytes` bytes, never cutting a UTF-8 character.
std::string PromptPart(std::string_view text, size_t maxBytes = kMaxPromptBytes);
// `text` cut to at most `maxBytes` bytes at a character boundary.
std::string CutUtf8(std::string_view text, size_t maxBytes);

struct StatusItem {
  std::string name;
  uint64_t size = 0;
  int kind = 0;
  bool isParent = false;  // the ".." item
};

struct StatusSummary {
  int selectedCount = 0;  // 0 when only ".." is selected
  int count = 0;          // considered items, ".." excluded
  uint64_t total = 0;     // sizes of the considered items except folders
  int mediaCount = 0;
  uint64_t mediaTotal = 0;
  int firstMedia = -1;    // index into the considered items (only with a selection)
  bool usedSelection = false;
};

// An entry of the shown folder as the folder model holds it: the size and
// kind come from the model, so that folders of albums, searches, archives
// and the disc catalog, which have no files on disk, show theirs, and an
// archive listed as a folder counts as one.
StatusItem ItemOf(const BrowserItemFacts& item);

// Summarises the selection, or the whole folder when nothing (or only
// "..") is selected.
StatusSummary Summarise(std::span<const StatusItem> selected, std::span<const StatusItem> all);

// The length of a video or sound in seconds: frames x 1000 / frame rate in
// thousandths when there is a video stream, else audio length / audio rate;
// 0 when the divisor is 0.
double MediaSeconds(bool hasVideo, int64_t frameCount, int64_t frameRateMilli, int64_t audioLength,
                    int64_t audioRate);

// The duration part of a media text from the templates of hours, minutes,
// seconds (one number each) and of a fraction of a second (one floating
// number, at least 0.01).
struct DurationTemplates {
  std::string hours, minutes, seconds, fraction;
};
std::string DurationText(double seconds, const DurationTemplates& t);

// Where a double click on the status bar goes: the rank pane opens the
// rank dialog, elsewhere the preferences; in viewer mode the viewer view
// takes its own commands.
struct StatusClick {
  UINT command;
  bool toViewer;
};
StatusClick DoubleClickCommand(int pane, bool viewerMode);

// ", " when `spaced`, else ",".
void AppendListSeparator(std::string& text, bool spaced);

}  // namespace status
