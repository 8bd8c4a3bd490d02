#pragma once
// The flat entry points of the web site downloader library ("download.dll"),
// which the main program binds by name when the user asks for a download.

#include "platform/WinTypes.h"
#include "platform/ui/WinMessages.h"

// Posted to the host window given to StartDownload: wParam a code, lParam
// its value (see CMainFrame::OnDownloadNotify). With code 1 lParam is a
// 260-byte buffer from malloc holding a saved file's path; the receiver
// frees it.
constexpr UINT WM_DOWNLOADNOTIFY = WM_USER + 202;
// A request thread's result, posted to the progress window.
constexpr UINT WM_REQUESTDONE = WM_USER + 201;

extern "C" {
using StartDownloadFn = int (*)(HINSTANCE instance, HWND host);
using StopDownloadFn = void (*)();
using GetDownloadFolderFn = int (*)(char* buffer);
using GetDownloadFileNumFn = int (*)();

int StartDownload(HINSTANCE instance, HWND host);
void StopDownload();
int GetDownloadFolder(char* buffer);
int GetDownloadFileNum();
}
