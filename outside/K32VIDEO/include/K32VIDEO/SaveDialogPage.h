#pragma once
// A page of the caller's own below the video save dialog: a check box, a
// list of choices with a button of its own, and a help button, each shown
// only when it has a label. What the user sets
// comes back in the page when the dialog ends with a chosen file.

#include <functional>

#include "K32VIDEO/K32Video.h"

struct KVIDEOSAVEPAGE {
  const char* checkLabel;     // null: no check box
  int checked;                // in and out
  int checkEnabled;           // 0: shown greyed
  const char* listLabel;      // null: no list
  const char* const* items;   // the list's entries
  int itemCount;
  int selected;               // in and out: index into items
  const char* helpLabel;      // null: no help button
  void (*help)(void* context);
  void* helpContext;
  const char* listButtonLabel;  // null: no button for the list
  // Pressed: answers the entry of the list to select (-1 keeps the selection).
  int (*listButton)(void* context, int selected);
  void* listButtonContext;
};

extern "C" {
// kVideoGetSaveFileName with the caller's page (may be null).
int kVideoGetSaveFileNameWithPage(HWND owner, KVIDEOSAVEDLG* dialog, KVIDEOSAVEPAGE* page);
}

namespace k32video {

// Tests answer the save dialog in its place: the chooser fills the record's
// file name and format index (and the page) and answers as the dialog does.
// An empty chooser brings the dialog back; answers the previous one.
using SaveDialogChooser = std::function<int(KVIDEOSAVEDLG* dialog, KVIDEOSAVEPAGE* page)>;
SaveDialogChooser SetSaveDialogChooser(SaveDialogChooser chooser);

}  // namespace k32video
