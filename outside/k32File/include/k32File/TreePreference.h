#pragma once
// The tree preference dialog: page titles in a tree beside the selected page.
//
// Each page is described by one PAGEENTRY. A program page (procedure set) is
// dialog template `templateId` of the resource library `module`, driven by
// the entry's dialog procedure:
//   WM_INITDIALOG            lParam = the entry's parameter
//   WM_COMMAND, KTP_VALIDATE validate: the answer is 0 when all fields are
//                            good, else the number of the first bad control
//   WM_COMMAND, IDOK         apply
//   WM_COMMAND, other        notifications of the page's own controls
//                            (low word the control, high word the code)
// A procedure answers a message by storing the result with k32SetPageResult
// (the dialog's message result) and returning nonzero.
//
// OK asks every page to validate, in order; the first page that refuses is
// selected and the dialog stays open. When every page agrees, every page is
// applied once and the dialog ends with IDOK. Cancel applies nothing.
//
// A library page (procedure null) is one of this library's own pages, by
// its number in `templateId`: KTP_PAGE_ASSOCIATION or KTP_PAGE_DISPLAY.

#include <cstddef>

#include "platform/WinTypes.h"

using DLGPROC = INT_PTR (*)(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// Control number of the validate request.
constexpr WORD KTP_VALIDATE = 10;
// The library's own pages.
constexpr int KTP_PAGE_DISPLAY = 2;
constexpr int KTP_PAGE_ASSOCIATION = 16;
// `kind` of an entry: 4, or KTP_KIND_ASSOCIATION for the association page.
constexpr int KTP_KIND_PAGE = 4;
constexpr int KTP_KIND_ASSOCIATION = 412;

struct PAGEENTRY {
  int kind;
  HINSTANCE module;  // resource library of a program page; null for library pages
  int templateId;    // dialog template number, or the library's page number
  char title[64];
  char title2[64];   // the same title
  DLGPROC procedure; // null for the library's pages
  LPARAM parameter;  // handed to WM_INITDIALOG
  char helpFile[260];
  int helpContext;
};
// Native layout: 412 bytes on 32-bit builds.
static_assert(sizeof(void*) != 8 || sizeof(PAGEENTRY) == 432, "PAGEENTRY layout");
static_assert(sizeof(void*) != 4 || sizeof(PAGEENTRY) == 412, "PAGEENTRY layout");

// The association page's parameter: the program's name, the ProgID of its
// pictures (which names the program's desktop entry) and three help entries.
// A null parameter shows the page with nothing to change.
struct KTP_ASSOCIATIONENTRY {
  HINSTANCE instance;
  int id;
  const char* helpFile;
  int helpId;
};
struct KTP_ASSOCIATIONRECORD {
  char appName[64];
  char progId[64];
  KTP_ASSOCIATIONENTRY entries[3];
};

// Runs the dialog modal over `parent` with `count` pages; IDOK when the
// pages were applied, IDCANCEL when cancelled, -1 when a page cannot be made
// (no entries, a missing template or an unknown library page).
extern "C" int k32ShowTreePreference(HWND parent, int count, PAGEENTRY* entries);

// Stores a page procedure's answer to the message it is handling.
extern "C" void k32SetPageResult(HWND page, LRESULT result);
