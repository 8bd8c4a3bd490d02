#pragma once
// Writing video files through the video library's save: a whole file into
// another format (conversion) or a frame range into a file of the same
// format (trim saves). The library asks for the frames and sound; the answers
// come from the source file, as segments the library reads itself where the
// output can take the source's frames as they are.

#include <functional>
#include <string>

#include "K32VIDEO/K32Video.h"

struct KVPROFILE;

namespace vmbvideo {

// Results of the save jobs.
constexpr int kSaveFailed = -1;
constexpr int kSaveCancelled = 10;
constexpr int kSaveDone = 11;

// Job modes.
constexpr int kModeConvert = 1;
constexpr int kModeNoCopy = 2;
constexpr int kModeRange = 3;

// Progress of a job: type 1 the range is known (range), type 2 a step
// (position; answer 0 to cancel), type 3 done. Answers 1 to go on.
using SaveProgress = std::function<int(int type, int position, int range)>;

// Writes frames rangeStart .. rangeStart + count - 1 of `source` into the file
// of `save`. -1 failure (error record set), 0 cancelled, 1 done.
int RunVideoSave(int mode, KVIDEOSAVEINFO& save, const KVIDEOFILEINFO& source, int rangeStart, int count,
                 const SaveProgress& progress);

// Fills a save record so that the output has the source's format, size,
// rate and sound.
void FillSaveFromSource(KVIDEOSAVEINFO& save, const KVIDEOFILEINFO& source);

// Frames first..last of `sourcePath` into `targetPath` (the same format).
// The target may be the source itself: the new file replaces it only once
// complete. kSaveDone, kSaveCancelled or kSaveFailed.
int TrimSave(const std::string& sourcePath, const std::string& targetPath, unsigned first, unsigned last,
             const SaveProgress& progress);

// The whole of `source` into the file and format of `save` (chosen in the
// save dialog). kSaveDone, kSaveCancelled or kSaveFailed.
int ConvertSave(const KVIDEOFILEINFO& source, KVIDEOSAVEINFO& save, const SaveProgress& progress);

// The writable video format whose main extension is `ext` (letter case
// ignored); -1 when there is none.
int WritableFormatOfExtension(const char* ext);
// Makes a conversion's save record follow an encoding profile: the format of
// the profile's extension (also put on the file name), its frame size, frame
// rate, bit rates and sound. False, the record unchanged, when the profile has
// no pictures or no writable format has its extension.
bool ApplyProfile(KVIDEOSAVEINFO& save, const KVPROFILE& profile);

// Whether the output of `save` may take the source's coded streams: answer
// KVIDEO_SETTINGS_DIFFERENT (2) when the formats differ or the library finds
// nothing copyable, KVIDEO_SETTINGS_SAME (1) when the settings are the
// source's own, KVIDEO_SETTINGS_NEAR (4) when they are close enough for one
// stream or both. False, with answer 2, when the settings cannot be compared.
bool MatchSaveSettings(const KVIDEOFILEINFO& source, const KVIDEOSAVEINFO& save, int& answer);

// Reads the file information of `path` into `info` (zeroed first); the
// library's answer.
int ReadFileInfo(const std::string& path, KVIDEOFILEINFO& info);

}  // namespace vmbvideo
