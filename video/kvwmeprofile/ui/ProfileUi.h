#pragma once
// The window part of the encoding profile library: the profile selection
// dialogs and the profile editor, loaded by the library when first needed so
// that the library itself needs no toolkit.

#include <string>

#include "platform/ResourceLibrary.h"
#include "platform/WinTypes.h"

extern "C" {
// The selection dialog (`full`: the list with description, details, import
// and the editor; otherwise the short drop-down selection) over the profiles
// that pass `flags`. Answers 1 for OK (the chosen profile made current), 2
// for Cancel and -1 when the dialog's template is missing.
int kvpUiSelectProfile(HWND owner, HINSTANCE resources, const char* helpPath, DWORD flags, int full);
// The profile editor over the profile files of `folder`: 1 when it was
// closed, -1 when its template is missing.
int kvpUiEditProfiles(HWND owner, HINSTANCE resources, const char* folder);
}

namespace kvp::ui {
// Answers of the dialogs (their OK and Cancel buttons' numbers).
constexpr int kOk = 1, kCancel = 2;
// Control numbers of the dialogs.
constexpr int kFolder = 12461, kDescription = 12462, kDetails = 12463, kList = 12464, kDetailsCaption = 12465,
              kManager = 12466, kImport = 12467, kMore = 12468, kLess = 12469, kCombo = 12470, kFrame = 12471,
              kHelp = 12500;
constexpr int kEditorList = 12480, kEditorNew = 12481, kEditorCopy = 12482, kEditorEdit = 12483,
              kEditorDelete = 12484;
constexpr int kFieldName = 12485, kFieldDescription = 12486, kFieldContainer = 12487, kFieldExtension = 12488,
              kFieldVideoCodec = 12489, kFieldWidth = 12490, kFieldHeight = 12491, kFieldVideoBitRate = 12492,
              kFieldAudioCodec = 12493, kFieldAudioBitRate = 12494, kFieldVbr = 12495;
constexpr int kHelpContext = 12500;
// The gap between the details box and what follows it.
constexpr int kDetailsGap = 9;

// A text of the resource library ("" without one).
inline std::string ResourceText(HINSTANCE resources, int id) {
  return resources ? platform::LoadResourceString(resources, static_cast<UINT>(id)) : std::string();
}
}  // namespace kvp::ui
