#pragma once
// Recording and playing a voice note: 16-bit PCM WAV files, a sound device
// (the system's through ALSA, or another given by the caller), and the
// player and recorder behind the voice-note dialog's record, stop and play
// buttons, with the position and length it shows.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace metadata {

struct WavFormat {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t BytesPerFrame() const { return channels * ((bits + 7u) / 8u); }
};

// A PCM WAV file's format and samples; false for anything else (compressed
// formats, a damaged or cut file).
bool ReadWavFile(const std::string& path, WavFormat& format, std::vector<uint8_t>& pcm);
// The same from a WAV file's bytes in memory.
bool ReadWavData(std::span<const uint8_t> bytes, WavFormat& format, std::vector<uint8_t>& pcm);
// Writes a PCM WAV file (a temporary file in the same folder, then renamed).
bool WriteWavFile(const std::string& path, const WavFormat& format, const std::vector<uint8_t>& pcm);

// A sound device for one recording or playing at a time. Read and Write
// block for about one block of sound and answer the bytes moved, or -1.
class INoteAudioDevice {
 public:
  virtual ~INoteAudioDevice() = default;
  virtual bool OpenCapture(const WavFormat& format) = 0;
  virtual bool OpenPlayback(const WavFormat& format) = 0;
  virtual long Read(uint8_t* buffer, size_t bytes) = 0;
  virtual long Write(const uint8_t* buffer, size_t bytes) = 0;
  virtual void Close() = 0;
};
using NoteAudioDeviceFactory = std::function<std::unique_ptr<INoteAudioDevice>()>;
// The system's default sound device (ALSA "default").
std::unique_ptr<INoteAudioDevice> MakeSystemNoteAudioDevice();

// "mm:ss/mm:ss" of a position and a length in milliseconds.
std::string NotePositionText(long positionMs, long lengthMs);

// The sound of the dialog: an opened file or a new recording, played or
// recorded on a worker thread. States: 0 idle, 1 recording, 2 playing.
class CNoteAudio {
 public:
  explicit CNoteAudio(NoteAudioDeviceFactory factory = MakeSystemNoteAudioDevice);
  ~CNoteAudio();
  CNoteAudio(const CNoteAudio&) = delete;
  CNoteAudio& operator=(const CNoteAudio&) = delete;

  // An empty sound to record into.
  void New();
  // A WAV file's sound; false (and nothing open) when it cannot be read.
  bool Open(const std::string& path);
  // A WAV file's sound from its bytes (a sound of a resource library).
  bool OpenData(std::span<const uint8_t> wav);
  void Close();
  bool IsOpen() const { return m_open; }

  bool Record();
  bool Play();
  // Ends recording or playing and goes back to the start.
  bool Stop();
  int State() const { return m_state.load(); }
  bool CanPlay() const;
  long PositionMs() const;
  long LengthMs() const;
  // Writes the sound as a WAV file.
  bool Save(const std::string& path) const;

 private:
  void Join();
  bool Take(const WavFormat& format, std::vector<uint8_t> pcm);
  long Ms(size_t bytes) const;

  NoteAudioDeviceFactory m_factory;
  WavFormat m_format;
  mutable std::mutex m_lock;
  std::vector<uint8_t> m_pcm;
  size_t m_position = 0;  // bytes played
  bool m_open = false;
  std::atomic<int> m_state{0};
  std::atomic<bool> m_stop{false};
  std::thread m_worker;
};

}  // namespace metadata
