#pragma once
// The about-box record (104 bytes), filled by InitAboutDlgInfo for a
// program, shown by KAboutbox's ShowAboutBox and released by
// DestoryAboutDlgInfo.

#include "platform/WinTypes.h"

struct ABOUTDLGINFO {
  DWORD cbSize;              // 0: size of this record once filled
  DWORD dwFlags;             // 4
  HINSTANCE hInstance;       // 8: the program's instance
  const char* pszProduct;    // 16: product name
  const char* pszVersion;    // 24: version text
  const char* pszCompany;    // 32
  const char* pszCopyright;  // 40
  BYTE reserved[56];         // up to byte 104
};
static_assert(sizeof(ABOUTDLGINFO) == 104);

extern "C" {

// Fills `info` for the program `instance`; non-zero on success, 0 for a null
// record. The texts stay valid until DestoryAboutDlgInfo.
BOOL InitAboutDlgInfo(HINSTANCE instance, ABOUTDLGINFO* info);

// Releases what InitAboutDlgInfo put into the record and zeroes it; a
// record that was never filled (or is null) is left alone.
void DestoryAboutDlgInfo(ABOUTDLGINFO* info);
}
