#pragma once
// The encoder's own settings: the codec settings block of an options record
// shown field by field (video kind, picture structure, rates, size, frame
// rate, field order, effort and sound), behind the options page's Advanced
// button.

class wxWindow;

namespace kvmpeg2 {

class MpegOptions;

// True when the user confirmed; the block of `record` then holds the edits.
// Only the codec settings block changes; the page follows it afterwards.
bool RunCodecSettingsDialog(wxWindow* parent, MpegOptions& record);

}  // namespace kvmpeg2
