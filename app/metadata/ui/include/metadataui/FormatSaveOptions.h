#pragma once
// The file-format library's save options of one format, shown over a
// window: the batch conversion, the RAW conversion and the file format
// dialog use it for their format's options button.

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

// Shows the options of format `formatId` for pictures of `colourMode`
// (-1: the first mode the format writes). Nothing for an unknown format;
// message 25030 when the options cannot be shown. The choice is kept by the
// file-format library where its writer reads it.
void ShowFormatSaveOptions(HWND owner, int formatId, int colourMode);

constexpr UINT kMsgNoSaveOptions = res::Vmb_Res::text::NoSaveOptions;
