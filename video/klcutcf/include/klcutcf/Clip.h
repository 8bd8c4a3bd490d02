#pragma once
// The clip model under the trim dialog: a clip names a file source and a
// mark-in and mark-out within it; a source wraps one file on disk and, for
// video and sound files, what the video library knows of it. Clips and
// sources store themselves in a CArchive.
//
// Failures are recorded in the common library's error record (module 2)
// and the operation answers 0: 4007 file missing, 4020 not openable (the
// reason 1 to 5 as the record's place), 4019 a video clip given a source
// without pictures, 1001 out of memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "K32VIDEO/K32Video.h"
#include "klcutcf/Archive.h"
#include "platform/WinTypes.h"

namespace klcutcf {

constexpr int kErrMemory = 1001;
constexpr int kErrFileMissing = 4007;
constexpr int kErrNoVideo = 4019;
constexpr int kErrNotOpenable = 4020;

// Reasons of kErrNotOpenable.
constexpr int kOpenNoStream = 1;
constexpr int kOpenNoFrames = 2;
constexpr int kOpenNoSamples = 3;
constexpr int kOpenNoFormat = 4;
constexpr int kOpenNoLength = 5;

// Copy flags of CesClip::CopyFrom.
constexpr DWORD kCopyComment = 0x20;
constexpr DWORD kCopyMarkIn = 0x10000;
constexpr DWORD kCopyMarkOut = 0x20000;

// A 24-bit bottom-up packed DIB of one colour (0x00BBGGRR).
std::vector<uint8_t> MakeSolidDib(int width, int height, COLORREF colour);

class CesSourceFile {
 public:
  virtual ~CesSourceFile() = default;
  void AddRef() { ++m_refs; }
  // Drops a reference; the source deletes itself with the last one when
  // it was created to (DeleteWhenUnreferenced).
  void Release();
  void SetDeleteWhenUnreferenced(bool on) { m_deleteWhenUnreferenced = on; }

  // 1 unless the file still exists with the same size and time.
  virtual int IsInvalid(int flags) const;
  // Same file: same time (unless flags hold 1) and size (unless flags hold 2).
  virtual int IsSameFile(const CesSourceFile& other, int flags) const;
  virtual int Open(const std::string& path, int timeBase);
  virtual void Close();
  virtual void Serialize(CArchive& ar);

  const std::string& Path() const { return m_path; }
  const std::string& Title() const { return m_title; }
  const std::string& Extension() const { return m_extension; }
  bool IsOpen() const { return m_open; }

 protected:
  int m_refs = 0;
  bool m_deleteWhenUnreferenced = true;
  std::string m_path;
  std::string m_title;
  std::string m_extension;
  DWORD m_size = 0;
  int64_t m_writeTime = 0;
  bool m_open = false;
};

class CesAVSource : public CesSourceFile {
 public:
  CesAVSource();
  ~CesAVSource() override;
  int IsInvalid(int flags) const override;
  int IsSameFile(const CesSourceFile& other, int flags) const override;
  // Opens the file and reads what it holds; time base code as klCutCF's.
  int Open(const std::string& path, int timeBase) override;
  void Close() override;
  void Serialize(CArchive& ar) override;

  bool HasVideo() const { return m_hasVideo; }
  bool HasAudio() const { return m_hasAudio; }
  bool IsVideoReadable() const { return m_videoReadable; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Bits() const { return m_bits; }
  double FrameRate() const { return m_frameRate; }
  int FrameCount() const { return m_frames; }
  DWORD Compression() const { return m_compression; }
  int VideoFlagCode() const { return m_videoFlagCode; }
  // Length in frames of the time base it was opened with.
  int Length() const { return m_length; }
  int AudioLength() const { return m_audioLength; }
  KVIDEOFILEINFO* Info() { return &m_info.record; }
  // The 40-byte header that frame readers are asked for.
  BITMAPINFOHEADER OutputFormat() const;

 private:
  void Reset();

  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } m_info{};
  bool m_linkable = false;
  bool m_hasVideo = false;
  bool m_hasAudio = false;
  int m_width = 0;
  int m_height = 0;
  int m_bits = 0;
  int m_formatIndex = 0;
  int m_formatKind = 1;
  double m_frameRate = 0;
  int m_frames = 0;
  DWORD m_compression = 0;
  int m_videoFlagCode = 0;
  // format tag, channels, samples a second, bytes a second, block align,
  // bits a sample, extra size: 18 bytes as stored
  struct AudioFormat {
    WORD formatTag = 0;
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    DWORD avgBytesPerSec = 0;
    WORD blockAlign = 0;
    WORD bitsPerSample = 0;
    WORD extraSize = 0;
  } m_audio;
  int m_audioLength = 0;
  int m_length = 0;
  bool m_videoReadable = false;
  bool m_audioReadable = false;
};

class CesClip {
 public:
  virtual ~CesClip() = default;
  virtual int Kind() const { return 0; }
  virtual int CopyFrom(const CesClip& other, DWORD flags);
  virtual void SerializeBody(CArchive& ar);

  const std::string& Name() const { return m_name; }
  const std::string& Comment() const { return m_comment; }
  const std::string& Title() const { return m_title; }
  void SetComment(const std::string& comment) { m_comment = comment; }
  void SetName(const std::string& name) { m_name = name; }
  virtual void SetTitle(const std::string& title) { m_title = title; }

 protected:
  std::string m_name;
  std::string m_comment;
  std::string m_title;
};

class CesFileClip : public CesClip {
 public:
  ~CesFileClip() override;
  CesSourceFile* Source() const { return m_source; }
  // Releases the old source and takes a reference on the new one.
  virtual int SetSource(CesSourceFile* source);
  int IsSourceInvalid(int flags) const { return m_source ? m_source->IsInvalid(flags) : 1; }

 protected:
  CesSourceFile* m_source = nullptr;
};

class CesAVClip : public CesFileClip {
 public:
  int GetMarkIn() const { return m_markIn; }
  int GetMarkOut() const { return m_markOut; }
  int GetDuration() const { return m_duration; }
  void SetMarkIn(int m);
  void SetMarkOut(int m);
  void SetMarks(int in, int out);
  void SerializeBody(CArchive& ar) override;

 protected:
  int m_duration = 0;
  int m_markIn = 0;
  int m_markOut = 0;
  int m_word1 = 0;
  int m_word2 = 0;
};

// Frame reader state of a video clip (one reader at a time per state).
struct CesFrameReader {
  HANDLE reader = nullptr;
  bool fallback = false;
  COLORREF fill = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> solid;
  int sourceInvalid = 0;
  // Set when the last read answered a solid frame instead of a real one.
  bool lastWasSolid = false;
};

class CesVideoClip : public CesAVClip {
 public:
  CesVideoClip() { m_word2 = -1; }
  ~CesVideoClip() override { ClosePlayback(); }
  int Kind() const override { return 1; }
  // A new empty video clip.
  static std::unique_ptr<CesVideoClip> New();
  int CopyFrom(const CesClip& other, DWORD flags) override;
  // Refuses a source without pictures; a first source sets the duration to
  // its number of frames.
  int SetSource(CesSourceFile* source) override;
  // Names follow titles: title plus the source's extension.
  void SetTitle(const std::string& title) override;
  // Two new clips split at frame f, strictly between the marks; false (and
  // both empty) otherwise.
  bool Split(int f, std::unique_ptr<CesVideoClip>& first, std::unique_ptr<CesVideoClip>& second) const;

  // Frame reading. Begin answers null when no reader can be made; with a
  // fill colour a source that cannot be read gives solid frames of it.
  std::unique_ptr<CesFrameReader> ReadBegin(const BITMAPINFOHEADER* format, const COLORREF* fill);
  // Frame f (clamped to the last frame) as a packed DIB that stays the
  // reader's until the next read, at width x height when both are given;
  // null when nothing can be answered.
  const BITMAPINFOHEADER* ReadFrame(CesFrameReader& state, int f, int width = 0, int height = 0);
  void ReadEnd(std::unique_ptr<CesFrameReader> state);

  // Playback through the source (user-interface thread). The mode is 1
  // for a video, 2 for a sound file, 0 while nothing is open. Positions are
  // file frames (samples for sound).
  int OpenPlayback(HWND video, HWND notify);
  int Play(int start, int first, int last);
  int Stop();
  int Pause();
  int ModeZeroAction();
  int ShowFrame(int frame);
  // The position, clamped to the file's frames (samples); -1 on failure.
  int GetPosition();
  int Refresh();
  int SetAudio(int on);
  void ClosePlayback();
  int PlayMode() const { return m_playMode; }
  bool IsPlaying() const { return m_playing; }

  CBuf& Picture() { return m_picture; }
  void SerializeBody(CArchive& ar) override;

 private:
  int PlayAction(int action, INT_PTR a, int b, int c);
  HANDLE m_player = nullptr;
  int m_playMode = 0;
  bool m_playing = false;
  int m_audioSwitch = 1;

  CesAVSource* AVSource() const { return static_cast<CesAVSource*>(m_source); }
  CBuf m_picture;
};

// The clips of a list, each a video clip; the list owns them.
class CesClips {
 public:
  std::vector<std::unique_ptr<CesVideoClip>>& Clips() { return m_clips; }
  void Serialize(CArchive& ar);

 private:
  std::vector<std::unique_ptr<CesVideoClip>> m_clips;
};

}  // namespace klcutcf
