/*
 * Supplies the library's user texts and keeps the last error message for whoever reports it. A
 * text comes from the resource library when that holds it and from the built-in table otherwise,
 * so messages still appear without the library. Failing functions elsewhere store a finished
 * sentence with SetLastErrorText before they return false. The resource handle and the error text
 * are shared by the whole process, each behind its own lock.
 */
#include "cardwiz/CardwizTexts.h"

#include <map>
#include <mutex>

#include "platform/ResourceLibrary.h"

namespace cardwiz {

namespace {

// Built once at first use and not changed afterwards, so it can be read without a lock.
const std::map<unsigned, const char*>& Texts() {
  static const std::map<unsigned, const char*> texts = {
      {kTextGenericCamera, "Generic Camera or Card Reader"},
      {2, "The destination folder has no name."},
      {3, "The folder %s cannot be created."},
      {4, "There are no pictures, videos or sounds on the card in %s."},
      {9, "The source is larger than 500 MB. Do you want to go on?"},
      {kTextNoSubFolderName, "Enter a name for the new folder."},
      {kTextNoFolder, "Enter a folder."},
      {kTextNoClearFolder, "Enter the folder to clear."},
      {kTextNamedByDate, "named by the date"},
      {kTextNamedByDateTime, "named by the date and time"},
      {13, "The card has no DCIM folder with pictures."},
      {14, "Most files in the folder are not pictures, videos or sounds. Do you want to go on?"},
      {15, "The folder %s does not exist."},
      {18, "Choose another destination folder in the wizard."},
      {19, "The card is not ready. Insert it and try again."},
      {32, "There is not enough room on the card for these files."},
      {35, "No memory card was found."},
      {36, "The card does not hold the folders of %s."},
      {kTextNoMediaOnCamera, "There are no pictures, videos or sounds on %s."},
      {kTextCopyFailed, "Could not copy %s to %s."},
      {kTextNoFreeNumber, "No free file number is left in the destination folder."},
      {kTextCancelled, "The transfer was cancelled."},
      {kTextLargeDrive, "The source is larger than 500 MB. Do you want to go on?"},
      {kTextDriveNotReady, "The drive %s is not ready."},
      {kTextDestinationInSource, "The destination folder lies inside the source folder."},
      {kTextCameraOpenFailed, "The camera cannot be opened."},
      {kTextStatusFailed, "The camera's status cannot be read."},
      {kTextOutOfMemory, "Not enough memory."},
      {kTextListFailed, "The list of pictures cannot be read."},
      {kTextPictureInfoFailed, "The picture cannot be read or deleted."},
      {kTextWriteFailed, "The file %s cannot be written."},
      {kTextTransferFailed, "The picture cannot be transferred."},
      {kTextSubFolderName, "Camera Pictures"},
      {kTextTransferDone, "%d files were transferred."},
      {kTextSomeNotCopied, "%d files were not copied."},
      {kTextOneTransferred, "1 file was transferred."},
      {kTextOneNotCopied, "1 file was not copied."},
  };
  return texts;
}

std::mutex g_errorLock;
std::string g_lastErrorText;

// The library's resource library, loaded at the first text (or when the
// library starts) and let go when it is unloaded; its texts come first, the
// built-in ones stand in while it is missing.
std::mutex g_resourceLock;
// Null means not loaded, either not yet or because loading failed.
HINSTANCE g_resources = nullptr;

// The lock keeps two threads from loading the library twice. A failed load is not remembered, so
// the next text tries again.
HINSTANCE Resources() {
  std::lock_guard lock(g_resourceLock);
  if (!g_resources) g_resources = LoadResourceLibrary(kResourceLibraryName);
  return g_resources;
}

}  // namespace

HINSTANCE ResourceInstance() { return Resources(); }

// The handle must no longer be in use by a caller of ResourceInstance. Clearing it lets a later
// text load the library anew.
void ReleaseResourceInstance() {
  std::lock_guard lock(g_resourceLock);
  if (g_resources) FreeResourceLibrary(g_resources);
  g_resources = nullptr;
}

// An empty text in the library counts as missing and falls through to the built-in one. An unknown
// id gives an empty string, not an error.
std::string LoadText(unsigned id) {
  if (HINSTANCE h = Resources()) {
    std::string text = platform::LoadResourceString(h, id);
    if (!text.empty()) return text;
  }
  auto it = Texts().find(id);
  return it == Texts().end() ? std::string() : it->second;
}

// Puts the arguments in for %s and %d in order, both taken as ready text. Too few arguments leave
// nothing in the gap and surplus ones are ignored, so a text may name fewer than the caller
// passes. Inserted text is not searched again: a path containing "%s" stays as it is.
std::string FormatText(unsigned id, const std::vector<std::string>& args) {
  const std::string format = LoadText(id);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (next < args.size()) out += args[next++];
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

// Replaces the previous message, whichever thread stored it.
void SetLastErrorText(const std::string& text) {
  std::lock_guard lock(g_errorLock);
  g_lastErrorText = text;
}

// Returns a copy made under the lock, so another thread's later message cannot change it in the
// caller's hands.
std::string GetLastErrorText() {
  std::lock_guard lock(g_errorLock);
  return g_lastErrorText;
}

void DiscardLastError() {
  std::lock_guard lock(g_errorLock);
  g_lastErrorText.clear();
}

}  // namespace cardwiz
