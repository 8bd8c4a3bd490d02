#pragma once
// The show and print options of the player's form, kept in the settings
// store under the program's product key, and the rules of its controls.

#include <array>

#include "print/PrintOptions.h"

namespace showplayer {

// Where the player keeps its page setup (margins, header, footer).
inline constexpr char kPlayerPageSetupSection[] = "PageSetup";

// The pictures a page can hold, in the order the spin steps through them.
inline constexpr std::array<int, 4> kPerPageSteps{1, 2, 4, 6};

// The print size modes.
inline constexpr int kPrintFitted = 0;
inline constexpr int kPrintPhotoSize = 1;

inline constexpr int kDefaultPhotoSize = 3;

struct PlayerForm {
  int repeat = 0;
  int playAudio = 1;
  int perPage = 1;
  int printSize = kPrintFitted;
  int photoSize = kDefaultPhotoSize;  // index into the photo size table, 0..14
  double separation = 0.5;            // gap between cells, inches
};

// Reads the six settings. A print size other than the two modes reads as
// fitted, a photo size outside the table as the default, a number per page
// that the spin does not offer as 1 and a separation that is no number or
// negative as the default.
PlayerForm LoadPlayerForm();
void SavePlayerForm(const PlayerForm& form);

// The number per page after the spin reports `delta` (0: unchanged; a value
// the spin does not offer counts as one past its last step).
int StepPerPage(int current, int delta);

// The picture layout that prints the form's choice: centred in each cell,
// turned to the cell's orientation, fitted or with the shorter side at the
// photo size.
ImageLayoutOptions PlayerPrintOptions(const PlayerForm& form);

// Pages for `pictures` at `perPage` a page.
int PrintPageCount(int pictures, int perPage);

}  // namespace showplayer
