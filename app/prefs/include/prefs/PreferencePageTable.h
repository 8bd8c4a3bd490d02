#pragma once
// The page table of the preferences dialog: ten entries in the order the
// tree shows them, eight program pages and the file-format library's
// association and display pages.

#include <string>
#include <vector>

#include "k32File/TreePreference.h"

namespace prefs {

constexpr int kPreferencePageCount = 10;

// The page procedures, in table order (null for the library's pages).
struct PageProcedures {
  DLGPROC general, browser, editor, cache, thumbnailSize, viewer, colorScheme, camera;
};

// Builds the table: titles from `titles` (the '@'-separated page names),
// program pages from `module` with `record` as their parameter, the
// association page with `association`. `helpFile` is the program's help
// file. Empty when the titles text has too few names.
std::vector<PAGEENTRY> BuildPreferencePageTable(HINSTANCE module, const std::string& titles,
                                                const PageProcedures& procs, LPARAM record, LPARAM association,
                                                const std::string& helpFile);

}  // namespace prefs
