#pragma once
// Keeping the desktop's screen saver away while a show plays.

// true: asks the desktop not to start its screen saver (counted, so nested
// plays hold it until the last one lets go); false: gives one hold back.
// Without a desktop session bus it does nothing.
void InhibitScreenSaver(bool inhibit);
// How many holds are taken (for tests).
int ScreenSaverHolds();
