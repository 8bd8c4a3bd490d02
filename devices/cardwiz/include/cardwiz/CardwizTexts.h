#pragma once
// The transfer library's texts by their resource numbers, and its last-error
// text: a failing operation stores its message and answers its failure value;
// the entry point that called it shows the message and empties it.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace cardwiz {

enum TextId : unsigned {
  kTextGenericCamera = 1,
  kTextNoDestination = 2,
  kTextFolderNotMade = 3,     // %s: the folder
  kTextNoMediaOnCard = 4,     // %s: the card
  kTextNoMediaOnCamera = 5,   // %s: the device
  kTextCopyFailed = 6,        // %s, %s: source and destination
  kTextNoFreeNumber = 7,
  kTextCancelled = 8,
  kTextLargeDrive = 9,
  kTextNoSubFolderName = 10,
  kTextNoFolder = 11,
  kTextNoClearFolder = 12,
  kTextNoDcim = 13,
  kTextManyOtherFiles = 14,
  kTextNoSourceFolder = 15,   // %s: the folder
  kTextDriveNotReady = 16,    // %s: the drive
  kTextDestinationInSource = 17,
  kTextChooseOtherFolder = 18,
  kTextCardNotReady = 19,
  kTextCameraOpenFailed = 20,
  kTextStatusFailed = 21,
  kTextOutOfMemory = 22,
  kTextListFailed = 23,
  kTextPictureInfoFailed = 24,
  kTextWriteFailed = 25,      // %s: the file
  kTextTransferFailed = 26,
  kTextSubFolderName = 28,
  kTextNoRoomOnCard = 32,
  kTextTransferDone = 33,     // %d: files transferred
  kTextSomeNotCopied = 34,    // %d: files not copied
  kTextNoCard = 35,
  kTextNotThisCamera = 36,   // %s: the camera
  kTextNamedByDate = 37,
  kTextNamedByDateTime = 38,
  kTextTransferCaption = 40,
  kTextClearCaption = 41,
  kTextOneTransferred = 42,   // the summary of 33 for one file
  kTextOneNotCopied = 43,     // the summary of 34 for one file
};

constexpr char kResourceLibraryName[] = "Cardwiz_Res";
// The library's resource library (null when it cannot be loaded).
HINSTANCE ResourceInstance();
// Lets the resource library go (when the library is unloaded).
void ReleaseResourceInstance();

// The text of a number, from the resource library; empty for an unknown one.
std::string LoadText(unsigned id);
// The text with each "%s" or "%d" replaced by the next argument in turn
// (never a printf format: the arguments are plain text).
std::string FormatText(unsigned id, const std::vector<std::string>& args);

void SetLastErrorText(const std::string& text);
std::string GetLastErrorText();
void DiscardLastError();

}  // namespace cardwiz
