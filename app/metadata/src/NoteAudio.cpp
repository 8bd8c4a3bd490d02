/*
 * Records, plays, loads and saves short voice notes as PCM WAV data, using ALSA for sound. A note
 * is loaded or started empty, then a worker thread moves blocks between the sample buffer and a
 * device made by the factory. The buffer and position are shared with that thread under one mutex,
 * while the state (0 idle, 1 recording, 2 playing) and the stop flag steer it. The format changes
 * only after the worker has been joined, so the worker reads it without the lock.
 */
#include "metadata/NoteAudio.h"

#include <alsa/asoundlib.h>

#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/SideFile.h"

namespace metadata {

namespace {
constexpr uint16_t kWavePcm = 1;
constexpr size_t kMaxNoteBytes = size_t{512} << 20;  // far beyond any voice note
constexpr size_t kBlockFrames = 1024;

class AlsaDevice : public INoteAudioDevice {
 public:
  ~AlsaDevice() override { Close(); }
  bool OpenCapture(const WavFormat& f) override { return Open(SND_PCM_STREAM_CAPTURE, f); }
  bool OpenPlayback(const WavFormat& f) override { return Open(SND_PCM_STREAM_PLAYBACK, f); }
  long Read(uint8_t* buffer, size_t bytes) override {
    if (!m_pcm) return -1;
    snd_pcm_sframes_t n = snd_pcm_readi(m_pcm, buffer, bytes / m_frame);
    // ALSA reports overruns and the like as negative codes. A successful recovery becomes 0 bytes,
    // which the recording loop takes as "try again"; only a failed recovery returns -1.
    if (n < 0) n = snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0 ? -1 : 0;
    return n < 0 ? -1 : static_cast<long>(n * m_frame);
  }
  long Write(const uint8_t* buffer, size_t bytes) override {
    if (!m_pcm) return -1;
    snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, buffer, bytes / m_frame);
    if (n < 0) n = snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0 ? -1 : 0;
    return n < 0 ? -1 : static_cast<long>(n * m_frame);
  }
  void Close() override {
    if (!m_pcm) return;
    // Draining lets samples already queued for playback finish sounding before the handle goes.
    snd_pcm_drain(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
  }

 private:
  bool Open(snd_pcm_stream_t stream, const WavFormat& f) {
    Close();
    const snd_pcm_format_t format = f.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_open(&m_pcm, "default", stream, 0) < 0) {
      m_pcm = nullptr;
      return false;
    }
    // The 1 allows ALSA to resample when the hardware lacks the note's rate; 200000 is the wanted
    // latency in microseconds.
    if (snd_pcm_set_params(m_pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels, f.rate, 1, 200000) < 0) {
      // Freeing the handle and clearing it here leaves the device closed, so later reads and
      // writes return -1.
      snd_pcm_close(m_pcm);
      m_pcm = nullptr;
      return false;
    }
    m_frame = f.BytesPerFrame();
    return true;
  }
  snd_pcm_t* m_pcm = nullptr;
  // Bytes per frame of the open stream: ALSA counts in frames, the callers in bytes.
  size_t m_frame = 2;
};
}  // namespace

std::unique_ptr<INoteAudioDevice> MakeSystemNoteAudioDevice() { return std::make_unique<AlsaDevice>(); }

bool ReadWavFile(const std::string& path, WavFormat& format, std::vector<uint8_t>& pcm) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(path, bytes, ec, kMaxNoteBytes)) return false;
  return ReadWavData({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, format, pcm);
}

// Walks the chunks in file order and stops at the first "data" chunk that follows a "fmt " chunk;
// unknown chunks are skipped by their size. The format may already be partly filled in when false
// is returned, which is why the callers pass in locals.
bool ReadWavData(std::span<const uint8_t> bytes, WavFormat& format, std::vector<uint8_t>& pcm) {
  platform::ByteReader r(bytes);
  const uint32_t riff = r.U32();
  r.U32();
  const uint32_t wave = r.U32();
  if (!r.Ok() || riff != 0x46464952u || wave != 0x45564157u) return false;  // "RIFF", "WAVE"
  bool haveFormat = false;
  while (r.Has(8)) {
    const uint32_t id = r.U32(), size = r.U32();
    // A chunk that claims more bytes than remain rejects the whole file.
    if (!r.Has(size)) return false;
    platform::ByteReader chunk(r.Bytes(size));
    if (size & 1) r.Skip(1);  // chunks are padded to even sizes
    if (id == 0x20746d66u) {  // "fmt "
      const uint16_t tag = chunk.U16();
      format.channels = chunk.U16();
      format.rate = chunk.U32();
      chunk.U32();
      chunk.U16();
      format.bits = chunk.U16();
      if (!chunk.Ok() || tag != kWavePcm || format.channels == 0 || format.channels > 2 || format.rate == 0 ||
          (format.bits != 8 && format.bits != 16))
        return false;
      haveFormat = true;
    } else if (id == 0x61746164u && haveFormat) {  // "data"
      // An incomplete last frame is cut off: with 4-byte frames, a size of 10 yields 8 bytes.
      const std::span<const uint8_t> data = chunk.Bytes(size - size % format.BytesPerFrame());
      pcm.assign(data.begin(), data.end());
      return true;
    }
  }
  return false;
}

bool WriteWavFile(const std::string& path, const WavFormat& f, const std::vector<uint8_t>& pcm) {
  // The limit also keeps both size fields below within 32 bits.
  if (pcm.size() > kMaxNoteBytes) return false;
  std::vector<uint8_t> out;
  out.reserve(44 + pcm.size());
  const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 1000 bytes of samples give 1036 here and a
  // file of 1044.
  platform::AppendLE32(out, static_cast<uint32_t>(36 + pcm.size()));
  tag("WAVE");
  tag("fmt ");
  platform::AppendLE32(out, 16);
  platform::AppendLE16(out, kWavePcm);
  platform::AppendLE16(out, f.channels);
  platform::AppendLE32(out, f.rate);
  platform::AppendLE32(out, f.rate * f.BytesPerFrame());
  platform::AppendLE16(out, static_cast<uint16_t>(f.BytesPerFrame()));
  platform::AppendLE16(out, f.bits);
  tag("data");
  platform::AppendLE32(out, static_cast<uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  std::error_code ec;
  return platform::WriteSideFileAtomic(path, std::span<const uint8_t>(out), ec);
}

// Minutes are not wrapped into hours: 65000 of 125000 ms reads "01:05/02:05", and a full hour
// reads "60:00".
std::string NotePositionText(long positionMs, long lengthMs) {
  char text[96];
  std::snprintf(text, sizeof text, "%02ld:%02ld/%02ld:%02ld", positionMs / 60000, (positionMs / 1000) % 60,
                lengthMs / 60000, (lengthMs / 1000) % 60);
  return text;
}

CNoteAudio::CNoteAudio(NoteAudioDeviceFactory factory) : m_factory(std::move(factory)) {}

// A std::thread destroyed while still joinable ends the program, so the worker is joined here.
CNoteAudio::~CNoteAudio() { Close(); }

// Must be called without m_lock held: the worker takes that lock in its loop, and waiting for it
// while holding the lock would deadlock. The flag is lowered again afterwards so that the next
// worker doesn't quit at once.
void CNoteAudio::Join() {
  m_stop = true;
  if (m_worker.joinable()) m_worker.join();
  m_stop = false;
  m_state = 0;
}

void CNoteAudio::New() {
  Close();
  m_format = WavFormat{};
  m_open = true;
}

bool CNoteAudio::Open(const std::string& path) {
  // The old note is dropped before the new one is read, so a failed load leaves no note open.
  Close();
  WavFormat format;
  std::vector<uint8_t> pcm;
  if (!ReadWavFile(path, format, pcm)) return false;
  return Take(format, std::move(pcm));
}

bool CNoteAudio::OpenData(std::span<const uint8_t> wav) {
  Close();
  WavFormat format;
  std::vector<uint8_t> pcm;
  if (!ReadWavData(wav, format, pcm)) return false;
  return Take(format, std::move(pcm));
}

bool CNoteAudio::Take(const WavFormat& format, std::vector<uint8_t> pcm) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_format = format;
  m_pcm = std::move(pcm);
  m_open = true;
  return true;
}

void CNoteAudio::Close() {
  Join();
  std::lock_guard<std::mutex> hold(m_lock);
  m_pcm.clear();
  m_position = 0;
  m_open = false;
}

bool CNoteAudio::Record() {
  if (!m_open || m_state != 0 || !m_factory) return false;
  if (m_worker.joinable()) m_worker.join();  // a play that ended by itself
  std::unique_ptr<INoteAudioDevice> device = m_factory();
  if (!device || !device->OpenCapture(m_format)) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pcm.clear();
    m_position = 0;
  }
  // Set before the thread starts; otherwise a worker that ended at once could have its 0
  // overwritten and the note would look busy for good.
  m_state = 1;
  m_worker = std::thread([this, device = std::move(device)] {
    std::vector<uint8_t> block(kBlockFrames * m_format.BytesPerFrame());
    while (!m_stop) {
      const long n = device->Read(block.data(), block.size());
      if (n < 0) break;
      std::lock_guard<std::mutex> hold(m_lock);
      // A block that would pass the limit is dropped whole and recording ends, keeping what came
      // before.
      if (m_pcm.size() + static_cast<size_t>(n) > kMaxNoteBytes) break;
      m_pcm.insert(m_pcm.end(), block.begin(), block.begin() + n);
    }
    device->Close();
    m_state = 0;
  });
  return true;
}

bool CNoteAudio::Play() {
  if (!CanPlay() || m_state != 0 || !m_factory) return false;
  if (m_worker.joinable()) m_worker.join();
  std::unique_ptr<INoteAudioDevice> device = m_factory();
  if (!device || !device->OpenPlayback(m_format)) return false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A play that ran to its end leaves the position there, so the next one starts over.
    if (m_position >= m_pcm.size()) m_position = 0;
  }
  m_state = 2;
  m_worker = std::thread([this, device = std::move(device)] {
    const size_t blockBytes = kBlockFrames * m_format.BytesPerFrame();
    std::vector<uint8_t> block;
    while (!m_stop) {
      {
        // The block is copied out under the lock so that the blocking device write runs without it
        // and position queries needn't wait.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_position >= m_pcm.size()) break;
        const size_t n = std::min(blockBytes, m_pcm.size() - m_position);
        block.assign(m_pcm.begin() + static_cast<long>(m_position), m_pcm.begin() + static_cast<long>(m_position + n));
      }
      const long written = device->Write(block.data(), block.size());
      if (written <= 0) break;
      std::lock_guard<std::mutex> hold(m_lock);
      // Advances only by what the device accepted, so a short write resumes at the first unplayed
      // byte.
      m_position += static_cast<size_t>(written);
    }
    device->Close();
    m_state = 0;
  });
  return true;
}

bool CNoteAudio::Stop() {
  // State 0 with a joinable thread means that the worker ended by itself; it is still joined and
  // the note rewound.
  if (m_state == 0 && !m_worker.joinable()) return false;
  Join();
  std::lock_guard<std::mutex> hold(m_lock);
  m_position = 0;
  return true;
}

bool CNoteAudio::CanPlay() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_open && !m_pcm.empty();
}

// Expects m_lock to be held by the caller. At 16000 bytes a second, 40000 bytes give 2500 ms; the
// 64-bit product avoids overflow, and a zero rate gives 0.
long CNoteAudio::Ms(size_t bytes) const {
  const uint64_t perSecond = uint64_t{m_format.rate} * m_format.BytesPerFrame();
  return perSecond ? static_cast<long>(uint64_t{bytes} * 1000 / perSecond) : 0;
}

long CNoteAudio::PositionMs() const {
  std::lock_guard<std::mutex> hold(m_lock);
  // While recording, the position is the end of what has been captured, as m_position stays at 0.
  return Ms(m_state == 1 ? m_pcm.size() : m_position);
}

long CNoteAudio::LengthMs() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return Ms(m_pcm.size());
}

bool CNoteAudio::Save(const std::string& path) const {
  // Held for the whole write, so a running recording can't change the buffer meanwhile; its worker
  // waits.
  std::lock_guard<std::mutex> hold(m_lock);
  return m_open && WriteWavFile(path, m_format, m_pcm);
}

}  // namespace metadata
