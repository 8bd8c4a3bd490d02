/*
 * Holds the decisions of the preview panels as plain functions without windows: button states,
 * slider and play positions, the slide caption, opening a file in another program, and finding the
 * sound that belongs to a picture. They keep no state between calls. What they need from outside,
 * such as starting programs or testing for a file, mostly comes in as callbacks, so that a caller
 * can replace it.
 */
#include "preview/PanelRules.h"

#include <cstdio>

#include "platform/CommandLine.h"
#include "VmbExif/VmbExif.h"
#include "preview/MediaPlayer.h"
#include "viewer/ExifAudio.h"

namespace preview {

MediaButtons MediaButtonStates(const CMediaPlayer& player) {
  MediaButtons b;
  b.playChecked = player.IsPlaying();
  // Paused is the state that is neither stopped nor playing, so exactly one of play, pause and
  // stop is checked as long as the player never reports both playing and stopped.
  b.pauseChecked = !player.IsStopped() && !player.IsPlaying();
  b.pauseEnabled = !player.IsStopped();
  b.stopChecked = player.IsStopped();
  b.loopChecked = player.IsLooping();
  return b;
}

int SliderSeekTarget(int position, int range) {
  // In a long range of 250 the limit is 248, so 249 and 250 both become 248. In a short range of
  // 50 only position 50 or above is moved, to 48, and 49 stays. Ranges below 2 would give a
  // negative target, hence the floor of 0.
  const int limit = range > kLongRange ? range - 2 : range;
  if (position >= limit) position = range - 2;
  return position < 0 ? 0 : position;
}

// For range 250 this holds from position 248, where GoToEnd leaves a long file; CMediaPlayer::Play
// by itself starts over only from 249.
bool PlayRewindsFirst(int position, int range) { return range > kLongRange && position > range - 3; }

std::string SlideCaption(const std::string& format, int index, int count, const std::string& file) {
  if (index < 0 || index >= count) return {};
  // The format comes from the program's own texts; only %d, %d, %s in
  // that order are filled, anything else is shown as it stands.
  std::string out;
  // Counts the filled fields: 0 expects the slide number (index + 1), 1 the slide count, 2 the
  // file. A field out of turn is copied with its percent sign.
  int arg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char c = format[++i];
    if (c == '%') {
      out += '%';
    } else if (c == 'd' && arg < 2) {
      out += std::to_string(arg == 0 ? index + 1 : count);
      ++arg;
    } else if (c == 's' && arg == 2) {
      out += file;
      ++arg;
    } else {
      out += '%';
      out += c;
    }
  }
  return out;
}

bool SlidePreviousEnabled(int index) { return index > 0; }
bool SlideNextEnabled(int index, int count) { return index < count - 1; }

OpenResult OpenOtherFile(bool editorMode, const std::string& editorPath, const std::string& realPath,
                         const OpenFns& fns) {
  if (realPath.empty()) return kOpenFailed;
  // Editor mode without an editor path falls through to the shell verbs.
  if (editorMode && !editorPath.empty())
    return fns.runEditor && fns.runEditor(editorPath, realPath) ? kOpenStarted : kOpenFailed;
  const size_t slash = realPath.find_last_of('/');
  // The folder keeps its final slash: "/p/x.doc" gives "/p/".
  const std::string folder = slash == std::string::npos ? std::string() : realPath.substr(0, slash + 1);
  if (!fns.shellOpen) return kOpenFailed;
  for (const char* verb : {"open", "edit", "play"}) {
    const INT_PTR r = fns.shellOpen(verb, realPath, folder);
    // As with ShellExecute, a result above 32 means success. Only a missing association moves on
    // to the next verb; any other error ends the search at once.
    if (r > 32) return kOpenStarted;
    if (r != SE_ERR_NOASSOC) return kOpenFailed;
  }
  return kOpenNoProgram;
}

}  // namespace preview

namespace preview {

// Sources are tried in order: the sound file named in the picture's Exif data, then sound stored
// inside the picture, written to tempPath, and last a neighbour with the same stem, .MP3 before
// .WAV.
std::string FindSoundNote(const std::string& picture, const std::string& real, const std::string& tempPath,
                          bool associateSound, const std::function<bool(const std::string&)>& exists) {
  std::string note;
  CVmbExifObj exif;
  if (!real.empty() && exif.fnLoadFile(real.c_str(), 1)) {
    std::string name;
    if (exif.fnGetRelatedAudioFilename(name) && !name.empty()) {
      // The candidate is built from the picture's own path, not from the real local copy that the
      // Exif data was read from.
      const std::string candidate = viewer::RelatedAudioCandidate(picture, name);
      if (!candidate.empty() && exists(candidate)) note = candidate;
    }
    if (note.empty() && !tempPath.empty() && exif.fnGetAudioToFile(tempPath.c_str())) note = tempPath;
  }
  if (note.empty() && associateSound) {
    const size_t slash = picture.find_last_of('/');
    const size_t dot = picture.find_last_of('.');
    // The extension is cut only if the dot lies after the last slash, so a dot in a folder name
    // leaves the stem whole.
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? picture.substr(0, dot) : picture;
    for (const char* ext : {".MP3", ".WAV"}) {
      if (exists(stem + ext)) return stem + ext;
    }
  }
  return note;
}

}  // namespace preview
