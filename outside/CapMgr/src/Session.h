#pragma once
// A capture session: its settings, drivers, the connected driver's formats
// and the sound format of the next recording.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CapMgr/CapMgr.h"

namespace capmgr {

enum class DriverKind { V4l2, TestPattern };

struct Driver {
  DriverKind kind = DriverKind::V4l2;
  std::string name;
  std::string description;
  std::string device;  // device node of a V4L2 driver
};

struct Session {
  std::string iniPath;
  HWND hwnd = nullptr;
  DWORD style = 0;
  KVC_NOTIFY_PROC notify = nullptr;
  std::vector<Driver> drivers;
  int connected = -1;
  std::vector<KVC_VIDEOFORMAT> formats;
  KVC_VIDEOFORMAT current{};
  // The connected driver's inputs and the one it reads (-1: the device's own
  // choice, left alone).
  std::vector<std::string> inputs;
  int input = -1;
  WAVEFORMATEX audio{};
  int mode = 0;
  bool recording = false;
  // The preview thread reads the driver while no recording or still frame
  // has it; it reads `current` and the connected driver, which change only
  // while it is stopped.
  std::thread preview;
  std::atomic<bool> previewStop{false};

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Driver* ConnectedDriver() const {
    return connected >= 0 && connected < static_cast<int>(drivers.size()) ? &drivers[connected] : nullptr;
  }
  std::string Setting(const char* key, const char* fallback) const;
  int SettingInt(const char* key, int fallback) const;
  // The ALSA device, or an audio-video filter source ("lavfi:<graph>"), that
  // the connected driver records sound from.
  std::string AudioSource() const;
};

// Records an error of the manager and answers FALSE.
BOOL Fail(int code, int place, const std::string& text = {});

// The drivers of the machine (V4L2 capture nodes by name), then the test
// pattern when asked for.
std::vector<Driver> ListDrivers(bool withTestPattern);
// The formats of a driver: every frame size of every pixel format, the first
// entry of a size preferred; and the format it delivers now.
bool ListFormats(const Driver& driver, std::vector<KVC_VIDEOFORMAT>& formats,
                 KVC_VIDEOFORMAT& current);

// The inputs of a driver by name and the one it reads now (a V4L2 device's
// inputs; the test pattern has one).
bool ListInputs(const Driver& driver, std::vector<std::string>& inputs, int& current);

// FFmpeg's input format name and options for the pixel format of a V4L2 code.
const char* V4l2InputFormat(DWORD fourcc);

}  // namespace capmgr
