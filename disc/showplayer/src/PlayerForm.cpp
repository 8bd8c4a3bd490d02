/*
 * Moves the form's choices between the settings store and a plain struct, and turns them into
 * layout options and page counts for printing. Loading checks each value on its own, so one bad
 * entry leaves the others standing; saving writes what it is given without checks. Loading and
 * stepping share one lookup in the table of offered numbers.
 */
#include "showplayer/PlayerForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "print/PrintGeometry.h"
#include "settings/SettingsStore.h"

namespace showplayer {

namespace {

constexpr char kShowSection[] = "Show Setting";
constexpr char kPrintSection[] = "Print Setting";

int StepPosition(int value) {
  const auto it = std::find(kPerPageSteps.begin(), kPerPageSteps.end(), value);
  return static_cast<int>(it - kPerPageSteps.begin());  // size() when not offered
}

}  // namespace

PlayerForm LoadPlayerForm() {
  CSettingsStore store;
  PlayerForm form;
  form.repeat = store.GetInt(kShowSection, "Repeat Show", 0) != 0 ? 1 : 0;
  form.playAudio = store.GetInt(kShowSection, "Play Audio", 1) != 0 ? 1 : 0;
  form.perPage = store.GetInt(kPrintSection, "Number per Page", 1);
  if (StepPosition(form.perPage) == static_cast<int>(kPerPageSteps.size())) form.perPage = 1;
  form.printSize = store.GetInt(kPrintSection, "Print Size", kPrintFitted);
  if (form.printSize != kPrintFitted && form.printSize != kPrintPhotoSize) form.printSize = kPrintFitted;
  form.photoSize = store.GetInt(kPrintSection, "Photo Size", kDefaultPhotoSize);
  if (form.photoSize < 0 || form.photoSize >= printgeo::kPhotoSizeCount) form.photoSize = kDefaultPhotoSize;
  const std::string separation = store.GetString(kPrintSection, "Image Separation", "0.5");
  char* end = nullptr;
  const double value = std::strtod(separation.c_str(), &end);
  // Text after the number is ignored, so "0.25 in" reads as 0.25. Text without a number, a
  // negative value, NaN, or 100 and more give 0.5.
  form.separation = end != separation.c_str() && value >= 0 && value < 100 ? value : 0.5;
  return form;
}

void SavePlayerForm(const PlayerForm& form) {
  CSettingsStore store;
  store.WriteInt(kShowSection, "Repeat Show", form.repeat);
  store.WriteInt(kShowSection, "Play Audio", form.playAudio);
  store.WriteInt(kPrintSection, "Number per Page", form.perPage);
  store.WriteInt(kPrintSection, "Print Size", form.printSize);
  store.WriteInt(kPrintSection, "Photo Size", form.photoSize);
  char text[64];
  std::snprintf(text, sizeof text, "%f", form.separation);
  store.WriteString(kPrintSection, "Image Separation", text);
}

int StepPerPage(int current, int delta) {
  if (delta == 0) return current;
  const int steps = static_cast<int>(kPerPageSteps.size());
  // The step is subtracted, so +1 goes back through the table and -1 goes forward. Adding the size
  // before the second modulo wraps negative results: from 1 with +1, 0 - 1 = -1 becomes 3, which
  // is 6 a page. An unoffered 3 stands at position 4, so -1 gives 5 % 4 = 1, which is 2 a page.
  const int position = ((StepPosition(current) - delta) % steps + steps) % steps;
  return kPerPageSteps[static_cast<size_t>(position)];
}

ImageLayoutOptions PlayerPrintOptions(const PlayerForm& form) {
  ImageLayoutOptions options;
  options.perPage = form.perPage;
  options.copies = 1;
  options.position = 4;  // the cell's centre
  // The form counts its modes from 0, the layout options from 1: fitted 0 becomes 1, photo size 1
  // becomes 2.
  options.printSize = form.printSize == kPrintPhotoSize ? 2 : 1;
  options.photoSize = form.photoSize;
  options.separation = form.separation;
  options.metrics = 0;
  options.rotateToFit = true;
  return options;
}

int PrintPageCount(int pictures, int perPage) {
  if (pictures <= 0 || perPage <= 0) return 0;
  // Rounds up: 7 pictures at 4 a page give (7 + 3) / 4 = 2 pages.
  return (pictures + perPage - 1) / perPage;
}

}  // namespace showplayer
