#pragma once
// The transfer library's texts by their resource numbers, and its last-error
// text: a failing operation stores its message and answers its failure value;
// the entry point that called it shows the message and empties it.

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Cardwiz_Res.h"

namespace cardwiz {

enum TextId : unsigned {
  kTextGenericCamera = res::Cardwiz_Res::text::GenericCamera,
  kTextNoDestination = res::Cardwiz_Res::text::NoDestination,
  kTextFolderNotMade = res::Cardwiz_Res::text::FolderNotMade,     // %s: the folder
  kTextNoMediaOnCard = res::Cardwiz_Res::text::NoMediaOnCard,     // %s: the card
  kTextNoMediaOnCamera = res::Cardwiz_Res::text::NoMediaOnCamera,   // %s: the device
  kTextCopyFailed = res::Cardwiz_Res::text::CopyFailed,        // %s, %s: source and destination
  kTextNoFreeNumber = res::Cardwiz_Res::text::NoFreeNumber,
  kTextCancelled = res::Cardwiz_Res::text::Cancelled,
  kTextLargeDrive = res::Cardwiz_Res::text::LargeDrive,
  kTextNoSubFolderName = res::Cardwiz_Res::text::NoSubFolderName,
  kTextNoFolder = res::Cardwiz_Res::text::NoFolder,
  kTextNoClearFolder = res::Cardwiz_Res::text::NoClearFolder,
  kTextNoDcim = res::Cardwiz_Res::text::NoDcim,
  kTextManyOtherFiles = res::Cardwiz_Res::text::ManyOtherFiles,
  kTextNoSourceFolder = res::Cardwiz_Res::text::NoSourceFolder,   // %s: the folder
  kTextDriveNotReady = res::Cardwiz_Res::text::DriveNotReady,    // %s: the drive
  kTextDestinationInSource = res::Cardwiz_Res::text::DestinationInSource,
  kTextChooseOtherFolder = res::Cardwiz_Res::text::ChooseOtherFolder,
  kTextCardNotReady = res::Cardwiz_Res::text::CardNotReady,
  kTextCameraOpenFailed = res::Cardwiz_Res::text::CameraOpenFailed,
  kTextStatusFailed = res::Cardwiz_Res::text::StatusFailed,
  kTextOutOfMemory = res::Cardwiz_Res::text::OutOfMemory,
  kTextListFailed = res::Cardwiz_Res::text::ListFailed,
  kTextPictureInfoFailed = res::Cardwiz_Res::text::PictureInfoFailed,
  kTextWriteFailed = res::Cardwiz_Res::text::WriteFailed,      // %s: the file
  kTextTransferFailed = res::Cardwiz_Res::text::TransferFailed,
  kTextSubFolderName = res::Cardwiz_Res::text::SubFolderName,
  kTextNoRoomOnCard = res::Cardwiz_Res::text::NoRoomOnCard,
  kTextTransferDone = res::Cardwiz_Res::text::TransferDone,     // %d: files transferred
  kTextSomeNotCopied = res::Cardwiz_Res::text::SomeNotCopied,    // %d: files not copied
  kTextNoCard = res::Cardwiz_Res::text::NoCard,
  kTextNotThisCamera = res::Cardwiz_Res::text::NotThisCamera,   // %s: the camera
  kTextNamedByDate = res::Cardwiz_Res::text::NamedByDate,
  kTextNamedByDateTime = res::Cardwiz_Res::text::NamedByDateTime,
  kTextTransferCaption = res::Cardwiz_Res::text::TransferCaption,
  kTextClearCaption = res::Cardwiz_Res::text::ClearCaption,
  kTextOneTransferred = res::Cardwiz_Res::text::OneTransferred,   // the summary of 33 for one file
  kTextOneNotCopied = res::Cardwiz_Res::text::OneNotCopied,     // the summary of 34 for one file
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
