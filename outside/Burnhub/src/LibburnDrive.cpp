#include "LibburnDrive.h"

#include <fcntl.h>
#include <libburn/libburn.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "SectorFeed.h"

namespace burnhub {

using namespace burn;  // the library's C calls live in this namespace under C++

namespace {

// The library's state is process-wide and not safe for calls from several
// threads on one drive at a time: every use goes through this lock, except
// the wait for a running burn or blank.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

bool Initialise() {
  static const bool ready = [] {
    if (burn_initialize() != 1) return false;
    char queue[] = "NEVER", print[] = "SORRY", id[] = "Burnhub: ";
    burn_msgs_set_severities(queue, print, id);
    return true;
  }();
  return ready;
}

// A drive taken from the library for one operation.
class Grab {
 public:
  explicit Grab(const std::string& address) {
    if (!Initialise() || address.size() >= BURN_DRIVE_ADR_LEN) return;
    std::string adr = address;
    if (burn_drive_scan_and_grab(&infos_, adr.data(), 1) == 1 && infos_) drive_ = infos_[0].drive;
  }
  ~Grab() {
    if (drive_) burn_drive_release(drive_, 0);
    if (infos_) burn_drive_info_free(infos_);
  }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;
  burn_drive* get() const { return drive_; }

 private:
  burn_drive_info* infos_ = nullptr;
  burn_drive* drive_ = nullptr;
};

}  // namespace

// The grab kept while the random-access view is open.
struct LibburnDrive::Held {
  explicit Held(const std::string& address) : grab(address) {}
  Grab grab;
};

namespace {

// The drive for one operation: the held one, else one taken for it.
class Use {
 public:
  Use(LibburnDrive::Held* held, const std::string& address) {
    if (held) {
      drive_ = held->grab.get();
    } else {
      own_ = std::make_unique<Grab>(address);
      drive_ = own_->get();
    }
  }
  burn_drive* get() const { return drive_; }

 private:
  std::unique_ptr<Grab> own_;
  burn_drive* drive_ = nullptr;
};

DWORD FlagsOf(burn_drive* d) {
  DWORD flags = 0;
  const burn_disc_status status = burn_disc_get_status(d);
  if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) return 0;
  flags |= kMediaPresent;
  if (status == BURN_DISC_APPENDABLE) flags |= kMediaWritten | kMediaAppendable;
  if (status == BURN_DISC_FULL) flags |= kMediaWritten;
  if (burn_disc_erasable(d)) flags |= kMediaErasable;
  int profile = 0;
  char name[80] = {};
  burn_disc_get_profile(d, &profile, name);
  if (profile >= 0x08 && profile <= 0x0a) flags |= kMediaCd;
  if ((profile >= 0x10 && profile <= 0x2b) || profile == 0x12) flags |= kMediaDvd;
  if (profile >= 0x40 && profile <= 0x43) flags |= kMediaBd;
  if (profile == 0x1a) flags |= kMediaDvdPlusRw;
  if (profile == 0x13) flags |= kMediaOverwritable;
  if (profile == 0x12 || profile == 0x43 || burn_drive_get_drive_role(d) == 2) flags |= kMediaRandomWrite;
  return flags;
}

// The source's sectors reach the library through a pipe that a feeder
// thread fills; the library reads it as a track of a fixed size.
struct Feeder {
  int fds[2] = {-1, -1};  // the read end belongs to the library's track source once it exists
  std::atomic<HRESULT> result{S_OK};
  std::thread thread;
  ~Feeder() {
    if (thread.joinable()) thread.join();
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

HRESULT WaitIdle(burn_drive* d, const std::atomic<bool>& abort, IKCDRProgress* progress, bool reportPercent) {
  // The drive leaves the idle state shortly after the call.
  while (burn_drive_get_status(d, nullptr) == BURN_DRIVE_SPAWNING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  burn_progress p{};
  bool cancelled = false;
  while (burn_drive_get_status(d, &p) != BURN_DRIVE_IDLE) {
    if (!cancelled && abort) {
      burn_drive_cancel(d);
      cancelled = true;
    }
    if (reportPercent && progress && p.sectors > 0) {
      LONG cancel = 0;
      progress->Progress(static_cast<LONG>(static_cast<int64_t>(p.sector) * 100 / p.sectors), &cancel);
      if (cancel && !cancelled) {
        burn_drive_cancel(d);
        cancelled = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return cancelled ? E_ABORT : S_OK;
}

}  // namespace

std::vector<FoundDrive> ScanLibburnDrives() {
  std::vector<FoundDrive> found;
  std::lock_guard lock(LibraryLock());
  if (!Initialise()) return found;
  burn_drive_info* infos = nullptr;
  unsigned int count = 0;
  while (burn_drive_scan(&infos, &count) == 0) {
  }
  for (unsigned int i = 0; i < count; ++i) {
    char adr[BURN_DRIVE_ADR_LEN] = {};
    if (burn_drive_get_adr(&infos[i], adr) <= 0) continue;
    found.push_back({adr, infos[i].vendor, infos[i].product, infos[i].buffer_size});
  }
  if (infos) {
    for (unsigned int i = 0; i < count; ++i) burn_drive_info_forget(&infos[i], 0);
    burn_drive_info_free(infos);
  }
  return found;
}

HRESULT LibburnDrive::GetMediaInfo(DWORD* flags, DWORD* capacity) {
  if (flags) *flags = 0;
  if (capacity) *capacity = 0;
  if (busy_) return BURN_E_BUSY;
  std::lock_guard lock(LibraryLock());
  Use grab(held_.get(), Address());
  if (!grab.get()) return BURN_E_NODEVICE;
  const DWORD f = FlagsOf(grab.get());
  if (flags) *flags = f;
  if (capacity && (f & kMediaPresent)) {
    const off_t bytes = burn_disc_available_space(grab.get(), nullptr);
    *capacity = bytes > 0 ? static_cast<DWORD>(bytes / kUserSector) : 0;
  }
  return S_OK;
}

HRESULT LibburnDrive::Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) {
  if (busy_.exchange(true)) return BURN_E_BUSY;
  struct Idle {
    std::atomic<bool>& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  abort_ = false;

  SourceShape shape;
  HRESULT hr = PrepareSource(source, &shape);
  if (FAILED(hr)) return hr;
  // A raw CD-XA source is recorded track by track as its header lays them
  // out; anything else is one data track.
  std::vector<DWORD> starts{0, shape.sectors};
  if (shape.mode == 1) {
    hr = ReadCdxaTracks(source, shape.sectors, &starts);
    if (FAILED(hr)) return hr;
  }

  std::unique_lock lock(LibraryLock());
  Use grab(held_.get(), Address());
  burn_drive* d = grab.get();
  if (!d) return BURN_E_NODEVICE;
  if (shape.mode == 1 && !(FlagsOf(d) & kMediaCd)) return BURN_E_NOMEDIA;  // raw sectors exist on CDs only
  if ((options & kBurnReformat) && !(options & kBurnTestWrite) && (FlagsOf(d) & kMediaDvdPlusRw)) {
    burn_disc_format(d, 0, 16);  // bit 4: format again a disc that is formatted already
    lock.unlock();
    hr = WaitIdle(d, abort_, progress, false);
    lock.lock();
    if (FAILED(hr)) return hr;
    if (burn_drive_wrote_well(d) != 1) return BURN_E_WRITE;
  }
  const burn_disc_status status = burn_disc_get_status(d);
  if (status != BURN_DISC_BLANK && status != BURN_DISC_APPENDABLE) return BURN_E_NOMEDIA;
  const off_t room = burn_disc_available_space(d, nullptr);
  if (room > 0 && static_cast<off_t>(shape.sectors) * kUserSector > room) return BURN_E_TOOLARGE;

  Feeder feeder;
  if (::pipe2(feeder.fds, O_CLOEXEC) != 0) return E_OUTOFMEMORY;
  const int readEnd = feeder.fds[0];
  burn_disc* disc = burn_disc_create();
  burn_session* session = burn_session_create();
  burn_disc_add_session(disc, session, BURN_POS_END);
  std::vector<burn_source*> trackSources;
  std::vector<burn_track*> tracks;
  burn_write_opts* opts = burn_write_opts_new(d);
  const auto cleanup = [&] {
    burn_write_opts_free(opts);
    for (burn_source* t : trackSources) burn_source_free(t);
    for (burn_track* t : tracks) burn_track_free(t);
    burn_session_free(session);
    burn_disc_free(disc);
  };
  // Each track reads its share of the pipe through a descriptor of its own,
  // which the library closes with the track's source.
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const int fd = ::fcntl(readEnd, F_DUPFD_CLOEXEC, 0);
    burn_source* trackSource =
        fd < 0 ? nullptr : burn_fd_source_new(fd, -1, static_cast<off_t>(starts[k + 1] - starts[k]) * shape.sectorSize);
    if (!trackSource) {
      if (fd >= 0) ::close(fd);
      cleanup();
      return E_OUTOFMEMORY;
    }
    trackSources.push_back(trackSource);
    burn_track* track = burn_track_create();
    tracks.push_back(track);
    burn_track_define_data(track, 0, 0, 1, shape.mode == 1 ? BURN_MODE_RAW : BURN_MODE1);
    // The gaps between tracks are sectors of the source itself.
    if (k > 0) burn_track_set_pregap_size(track, -1, 0);
    burn_track_set_source(track, trackSource);
    burn_session_add_track(session, track, BURN_POS_END);
  }
  if (shape.mode == 1) burn_write_opts_set_format(opts, BURN_CDXA);
  burn_write_opts_set_perform_opc(opts, 0);
  burn_write_opts_set_multi(opts, (options & kBurnLeaveOpen) ? 1 : 0);
  burn_write_opts_set_simulate(opts, (options & kBurnTestWrite) ? 1 : 0);
  burn_write_opts_set_underrun_proof(opts, (options & kBurnUnderrunFree) ? 1 : 0);
  if (speed_ > 0) burn_drive_set_speed(d, 0, speed_);
  char reasons[BURN_REASONS_LEN] = {};
  if (burn_write_opts_auto_write_type(opts, disc, reasons, 0) == BURN_WRITE_NONE) {
    cleanup();
    return BURN_E_NOMEDIA;
  }

  // The feeder writes the source into the pipe; the library reads the other
  // end while it records.
  std::atomic<bool> feedAbort{false};
  feeder.thread = std::thread([&] {
    feeder.result = FeedSource(source, shape, nullptr, feedAbort, [&](const BYTE* data, DWORD sectors) -> HRESULT {
      size_t left = static_cast<size_t>(sectors) * shape.sectorSize;
      while (left > 0) {
        const ssize_t n = ::write(feeder.fds[1], data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return BURN_E_WRITE;
        data += n;
        left -= static_cast<size_t>(n);
      }
      return S_OK;
    });
    ::close(feeder.fds[1]);  // the library sees the end (and pads a short track)
    feeder.fds[1] = -1;
  });
  burn_disc_write(opts, disc);
  lock.unlock();
  // A failing source is no reason to go on: the recording is cancelled.
  std::atomic<bool> stop{false};
  std::thread watch([&] {
    while (!stop) {
      if (FAILED(feeder.result) || abort_) {
        abort_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  hr = WaitIdle(d, abort_, progress, true);
  stop = true;
  watch.join();
  // A feeder still running (a cancelled or failed recording) stops at its
  // next run; what it still writes is drained until it closes its end.
  feedAbort = true;
  char drain[65536];
  while (true) {
    const ssize_t n = ::read(readEnd, drain, sizeof drain);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  if (feeder.thread.joinable()) feeder.thread.join();
  lock.lock();
  const bool wroteWell = burn_drive_wrote_well(d) == 1;
  cleanup();
  if (FAILED(feeder.result)) return feeder.result;
  if (FAILED(hr)) return hr;
  if (!wroteWell) return BURN_E_WRITE;
  if (progress) progress->Progress(100, nullptr);
  return S_OK;
}

HRESULT LibburnDrive::Erase(bool fast, IKCDRProgress* progress) {
  if (busy_.exchange(true)) return BURN_E_BUSY;
  struct Idle {
    std::atomic<bool>& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  abort_ = false;
  std::unique_lock lock(LibraryLock());
  Use grab(held_.get(), Address());
  burn_drive* d = grab.get();
  if (!d) return BURN_E_NODEVICE;
  if (!burn_disc_erasable(d)) return BURN_E_NOTERASABLE;
  burn_disc_erase(d, fast ? 1 : 0);
  lock.unlock();
  const HRESULT hr = WaitIdle(d, abort_, progress, false);
  lock.lock();
  if (FAILED(hr)) return hr;
  if (burn_drive_wrote_well(d) != 1) return BURN_E_WRITE;
  if (progress) progress->Progress(100, nullptr);
  return S_OK;
}

std::vector<LONG> LibburnDrive::Speeds() {
  std::vector<LONG> speeds;
  std::lock_guard lock(LibraryLock());
  Use grab(held_.get(), Address());
  if (!grab.get()) return speeds;
  burn_speed_descriptor* list = nullptr;
  if (burn_drive_get_speedlist(grab.get(), &list) > 0) {
    for (burn_speed_descriptor* s = list; s; s = s->next) {
      if (s->write_speed > 0) speeds.push_back(s->write_speed);
    }
    burn_drive_free_speedlist(&list);
  }
  return speeds;
}

DWORD LibburnDrive::SectorsOnMedium() {
  std::lock_guard lock(LibraryLock());
  Use grab(held_.get(), Address());
  int capacity = 0;
  if (!grab.get() || burn_get_read_capacity(grab.get(), &capacity, 0) <= 0 || capacity < 0) return 0;
  return static_cast<DWORD>(capacity);
}

HRESULT LibburnDrive::ReadSectors(DWORD first, DWORD count, BYTE* out, DWORD* read) {
  *read = 0;
  std::lock_guard lock(LibraryLock());
  int capacity = 0;
  {
    Use probe(held_.get(), Address());
    if (!probe.get()) return BURN_E_NODEVICE;
    if (burn_get_read_capacity(probe.get(), &capacity, 0) <= 0) capacity = 0;
  }
  // The library learns how far a file has grown only when it takes the
  // drive: a held drive whose in-place writes went past that is taken again.
  if (held_ && static_cast<uint64_t>(first) + count > static_cast<uint64_t>(capacity)) {
    held_.reset();
    held_ = std::make_unique<Held>(Address());
    if (!held_->grab.get()) {
      held_.reset();
      return BURN_E_NODEVICE;
    }
    if (burn_get_read_capacity(held_->grab.get(), &capacity, 0) <= 0) capacity = 0;
  }
  Use grab(held_.get(), Address());
  if (!grab.get()) return BURN_E_NODEVICE;
  const DWORD readable = capacity > 0 && first < static_cast<DWORD>(capacity)
                             ? std::min(count, static_cast<DWORD>(capacity) - first)
                             : 0;
  off_t got = 0;
  if (readable > 0 && burn_read_data(grab.get(), static_cast<off_t>(first) * kUserSector, reinterpret_cast<char*>(out),
                                     static_cast<off_t>(readable) * kUserSector, &got, 2) <= 0) {
    *read = static_cast<DWORD>(got / kUserSector);
    return *read > 0 ? S_OK : BURN_E_DRIVEREAD;
  }
  *read = static_cast<DWORD>(got / kUserSector);
  // Past the end of a file drive's data: sectors never written read as zeros,
  // as on a rewritable disc.
  if (*read == readable && readable < count && burn_drive_get_drive_role(grab.get()) == 2) {
    std::memset(out + static_cast<size_t>(readable) * kUserSector, 0, static_cast<size_t>(count - readable) * kUserSector);
    *read = count;
  }
  return S_OK;
}

LibburnDrive::~LibburnDrive() = default;

void LibburnDrive::Hold(bool hold) {
  std::lock_guard lock(LibraryLock());
  if (!hold) {
    if (holds_ > 0 && --holds_ == 0) held_.reset();
    return;
  }
  ++holds_;
  if (!held_ && Initialise()) {
    held_ = std::make_unique<Held>(Address());
    if (!held_->grab.get()) held_.reset();  // each operation takes the drive itself
  }
}

HRESULT LibburnDrive::WriteSectorsAt(DWORD first, DWORD count, const BYTE* data) {
  std::lock_guard lock(LibraryLock());
  Use grab(held_.get(), Address());
  if (!grab.get()) return BURN_E_NODEVICE;
  const int ok = burn_random_access_write(grab.get(), static_cast<off_t>(first) * kUserSector,
                                          reinterpret_cast<char*>(const_cast<BYTE*>(data)),
                                          static_cast<off_t>(count) * kUserSector, 1);
  return ok > 0 ? S_OK : BURN_E_WRITE;
}

}  // namespace burnhub
