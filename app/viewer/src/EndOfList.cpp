/*
 * Maps the stored choice for reaching either end of a folder to an action, a preselected answer
 * and a bitmap number, and writes the user's answer back.
 */
#include "viewer/EndOfList.h"

#include "appcore/Preferences.h"

namespace viewer {

namespace {
constexpr int kEndBitmaps = 187;
constexpr int kStartBitmaps = 182;
constexpr int kStayChoice = 3;
}  // namespace

EndAction ActionOfChoice(int choice) {
  switch (choice) {
    case 0: return EndAction::kWrapAround;
    case 1: return EndAction::kClose;
    case 2: return EndAction::kNeighbourFolder;
    case 3: return EndAction::kStay;
    default: return EndAction::kNothing;
  }
}

int StoredChoice(const appcore::CPreferences& prefs, bool atEnd) {
  return atEnd ? prefs.ActionWhenEndOfFolder : prefs.ActionWhenBeginOfFolder;
}

bool AskAtEnd(const appcore::CPreferences& prefs) { return prefs.ConfirmWhenEndOfFolder != 0; }

// A stored value outside the offered range preselects choice 3, whereas ActionOfChoice turns such
// a value into kNothing.
int PreselectedChoice(int stored) { return stored >= 0 && stored < kChoiceCount ? stored : kStayChoice; }

int ChoiceBitmap(bool atEnd, int choice) { return (atEnd ? kEndBitmaps : kStartBitmaps) + choice; }

bool StoreAnswer(appcore::CPreferences& prefs, bool atEnd, int choice, bool dontAskAgain) {
  // One confirm flag serves both ends of the folder, while the action is kept separately for each
  // end.
  prefs.ConfirmWhenEndOfFolder = dontAskAgain ? 0 : 1;
  (atEnd ? prefs.ActionWhenEndOfFolder : prefs.ActionWhenBeginOfFolder) = choice;
  return dontAskAgain;
}

}  // namespace viewer
