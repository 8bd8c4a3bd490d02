#pragma once
// What the order pane's model asks of the program around it: questions and
// messages, the file dialogs, previews and icons, the virtual file system,
// and the look-ups of a file's kind, caption and narration. The window layer
// gives the real ones; tests give their own.

#include <string>

#include "platform/WinTypes.h"

namespace slideshow {

struct SLIDEENTRY;

class COrderPaneHost {
 public:
  virtual ~COrderPaneHost() = default;

  // --- Questions and messages ---
  // Asks text `id` with the MB_* buttons; answers IDYES, IDNO or IDCANCEL.
  virtual int Ask(UINT id, UINT style) = 0;
  // Shows text `id`, formatted with `arg` when it takes one.
  virtual void ShowMessage(UINT id, const std::string& arg) = 0;

  // --- Dialogs ---
  // The save dialog of a package. False when it was cancelled.
  virtual bool ChooseSaveName(std::string& path) = 0;
  // The locate dialog for a missing slide file: IDOK with `path` set to the
  // chosen file, IDCANCEL, or kLocateSkip.
  virtual int LocateFile(std::string& path) = 0;

  // --- Previews ---
  // Makes the slide's preview for a box of width x height; false when the
  // file cannot give one.
  virtual bool MakePreview(SLIDEENTRY& slide, int width, int height) = 0;
  // Gives an audio slide its file's shell icon; false when there is none.
  virtual bool TakeAudioIcon(SLIDEENTRY& slide) { return false; }
  virtual void ProgressBegin(UINT textId, int count, bool shown) {}
  virtual void ProgressStep() {}
  virtual void ProgressEnd() {}

  // --- Files ---
  // A local copy of a path of the virtual file system (a path that exists
  // on disk is its own copy). False when none can be had.
  virtual bool MakeLocal(const std::string& path, std::string& local) = 0;
  virtual void ReleaseLocal(const std::string& path) {}
  // The virtual file system's temporary folder ("" for none).
  virtual std::string VfsTempFolder() { return {}; }
  virtual void AddRecentPackage(const std::string& path) {}
  // The FILEKIND of a path (a folder is FILEKIND_FOLDER), flag bits ORed
  // into *flags.
  virtual int FileKind(const std::string& path, DWORD* flags) = 0;
  // The target of a shortcut (a ".lnk" file or a symbolic link).
  virtual bool ShortcutTarget(const std::string& path, std::string& target) = 0;
  // A picture's audio note file beside it.
  virtual bool FindAudioNote(const std::string& picture, std::string& note) { return false; }
  // Whether the picture's EXIF data carries embedded audio.
  virtual bool HasExifAudio(const std::string& picture);
  // The name of the sound file the picture's EXIF data names, as it stands
  // there (the model decides whether to take it).
  virtual bool RelatedAudioName(const std::string& picture, std::string& name);
  // Whether the Ctrl key is down (adding music appends to a section).
  virtual bool CtrlDown() { return false; }
};

}  // namespace slideshow
