/*
 * Fills and clears the caller's about record. The product and version pointers lead into one
 * static copy of the product record, filled on the first call, so they stay valid afterwards and
 * the caller frees nothing.
 */
#include "k32Cfg/AboutInfo.h"

#include <cstring>

#include "k32Cfg/ProductInfo.h"

namespace {

constexpr char kCompany[] = "Kavlo Systems";
constexpr char kCopyright[] = "Copyright (C) Kavlo Systems. All rights reserved.";

}  // namespace

extern "C" {

BOOL InitAboutDlgInfo(HINSTANCE instance, ABOUTDLGINFO* info) {
  if (!info) return FALSE;
  // The texts live in the product record, which stays as long as the library.
  static const PRODUCTINFO product = [] {
    PRODUCTINFO p{};
    klcGetInfo(0, KLC_INFO_PRODUCT, &p);
    return p;
  }();
  std::memset(info, 0, sizeof *info);
  info->cbSize = sizeof *info;
  info->hInstance = instance;
  info->pszProduct = product.szProductKey;
  info->pszVersion = product.szVersionKey;
  info->pszCompany = kCompany;
  info->pszCopyright = kCopyright;
  return TRUE;
}

void DestoryAboutDlgInfo(ABOUTDLGINFO* info) {
  // A record whose size field does not match, such as one already cleared to 0, is left untouched.
  if (!info || info->cbSize != sizeof *info) return;
  std::memset(info, 0, sizeof *info);
}
}
