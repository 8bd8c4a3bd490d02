#pragma once
// Exported functions of the description library. Every function takes the
// caller's instance handle first (it names the program whose settings apply)
// and returns non-zero for success, 0 for failure.

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "vmbDesc/CvmbDescList.h"

int vmbLoadDescList(HINSTANCE host, const char* folder, CvmbDescList* list, emDescListMode mode);
int vmbLoadDescList(HINSTANCE host, const std::vector<std::string>& files, CvmbDescList* list,
                    emDescListMode mode);
int vmbSaveDescList(HINSTANCE host, const char* folder, CvmbDescList* list, emDescListMode mode);
int vmbSaveDescList(HINSTANCE host, CvmbDescList* list, emDescListMode mode);
int vmbDesc_LoadDesc(HINSTANCE host, const char* path, std::string& text);
int vmbDesc_SaveDesc(HINSTANCE host, const char* path, const char* text);
int vmbDesc_LoadRank(HINSTANCE host, const char* path, emDescRank& rank);
int vmbDesc_SaveRank(HINSTANCE host, const char* path, emDescRank rank);
