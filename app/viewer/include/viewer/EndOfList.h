#pragma once
// What the viewer does when it is asked to move past the last picture (or
// before the first) of a list that does not wrap: the stored choice, the
// question that may ask for it, and the answer written back.

#include "res/Vmb_Res.h"

namespace appcore {
class CPreferences;
}

namespace viewer {

// Dialogs: after next at the end, after previous at the start.
constexpr unsigned kEndOfListDialog = res::Vmb_Res::dialog::EndOfListDialog;
constexpr unsigned kStartOfListDialog = res::Vmb_Res::dialog::StartOfListDialog;
// Controls: the four choice buttons (choice 0 is the first) and the
// do-not-ask-again box.
constexpr int kFirstChoiceButton = res::Vmb_Res::EndOfListDialog::FirstChoiceButton;
constexpr int kChoiceCount = 4;
constexpr int kDontAskAgainBox = res::Vmb_Res::EndOfListDialog::DontAskAgainBox;
// Shown once the user asked not to be asked again.
constexpr int kDontAskAgainText = 28204;

enum class EndAction {
  kNothing,          // a stored value out of range
  kWrapAround,       // the first (at the end) or the last (at the start) picture
  kClose,            // leave the viewer
  kNeighbourFolder,  // the next (or previous) folder with pictures
  kStay,
};

EndAction ActionOfChoice(int choice);
// The stored choice and whether to ask first, for the end or the start.
int StoredChoice(const appcore::CPreferences& prefs, bool atEnd);
bool AskAtEnd(const appcore::CPreferences& prefs);
// The button the dialog starts on: the stored choice when valid, else stay.
int PreselectedChoice(int stored);
// Bitmap of a choice button.
int ChoiceBitmap(bool atEnd, int choice);
// A button was pressed: keeps the choice and the ask flag. Answers whether
// the do-not-ask-again text is to be shown.
bool StoreAnswer(appcore::CPreferences& prefs, bool atEnd, int choice, bool dontAskAgain);

}  // namespace viewer
