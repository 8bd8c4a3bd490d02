// Capture drivers: V4L2 capture nodes and their formats through libv4l2 (which
// also offers the converted formats of devices whose own ones FFmpeg cannot
// read), and the test pattern of the audio-video filter library.

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "Session.h"

namespace capmgr {
namespace {

namespace fs = std::filesystem;

// Repeats a request that a signal interrupted. Any other failure goes back to the caller, and the
// enumeration loops below take it as the end of the list. Going through libv4l2 is what makes its
// converted formats appear.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = v4l2_ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Closes the device on every way out of a function. Copying is forbidden because two copies would
// close the same descriptor twice. Opening can fail, so users test fd before the first request.
struct Fd {
  int fd;
  explicit Fd(const std::string& path) : fd(v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK)) {}
  ~Fd() {
    if (fd >= 0) v4l2_close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// The default of 16 fits the packed YUYV and UYVY. Compressed formats such as MJPEG land there
// too, where it is only a nominal figure.
int BitsOf(DWORD fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return 24;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12: return 12;
    case V4L2_PIX_FMT_GREY: return 8;
    default: return 16;
  }
}

// Largest frame rate (x 1000) a size offers, 0 when the device does not say.
int BestRate(int fd, DWORD fourcc, int width, int height) {
  v4l2_frmivalenum iv{};
  iv.pixel_format = fourcc;
  iv.width = static_cast<__u32>(width);
  iv.height = static_cast<__u32>(height);
  int best = 0;
  for (iv.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
    // The device gives the time per frame, so the smallest interval of a range is its highest
    // rate.
    const v4l2_fract f = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
    // Turns the interval over: 1/30 s gives 1000 x 30 / 1 = 30000, and 1001/30000 s gives 29970.
    // The 64-bit constant keeps the product from overflowing, and a zero numerator would divide by
    // zero.
    if (f.numerator != 0) best = std::max(best, static_cast<int>(1000ull * f.denominator / f.numerator));
    // A range is described completely by its first entry, so there is nothing further to ask.
    if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
  }
  return best;
}

KVC_VIDEOFORMAT MakeFormat(DWORD fourcc, int width, int height, int rate) {
  KVC_VIDEOFORMAT f{};
  f.fourcc = fourcc;
  f.width = width;
  f.height = height;
  f.bitCount = BitsOf(fourcc);
  f.frameRate = rate;
  // 640 x 480 at 12 bits is 460800 bytes. The product is formed in 64 bits because width x height
  // x bits can pass 32 bits before the division by 8.
  f.imageSize = static_cast<DWORD>(static_cast<uint64_t>(width) * height * f.bitCount / 8);
  return f;
}

}  // namespace

// Serves two ends: ListFormats leaves out the formats that get null here, and OpenVideoInput hands
// the name to FFmpeg's "input_format" option, which takes pixel format names as well as codec
// names.
const char* V4l2InputFormat(DWORD fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return "mjpeg";
    case V4L2_PIX_FMT_YUYV: return "yuyv422";
    case V4L2_PIX_FMT_UYVY: return "uyvy422";
    case V4L2_PIX_FMT_YUV420: return "yuv420p";
    case V4L2_PIX_FMT_YVU420: return "yuv420p";
    case V4L2_PIX_FMT_NV12: return "nv12";
    case V4L2_PIX_FMT_RGB24: return "rgb24";
    case V4L2_PIX_FMT_BGR24: return "bgr24";
    case V4L2_PIX_FMT_GREY: return "gray";
    case V4L2_PIX_FMT_H264: return "h264";
    default: return nullptr;
  }
}

std::vector<Driver> ListDrivers(bool withTestPattern) {
  std::vector<Driver> drivers;
  std::vector<std::string> nodes;
  std::error_code ec;
  // With the error code argument an unreadable /dev gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) == 0) nodes.push_back(entry.path().string());
  }
  // /dev/video2 before /dev/video10.
  std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const std::string& node : nodes) {
    Fd dev(node);
    // Nodes that cannot be opened or queried are passed over without an error, so one bad device
    // does not hide the others.
    if (dev.fd < 0) continue;
    v4l2_capability cap{};
    if (Ioctl(dev.fd, VIDIOC_QUERYCAP, &cap) != 0) continue;
    // With the device-caps flag set, `capabilities` covers the whole physical device and only
    // device_caps speaks for this node.
    const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // Metadata nodes of the same camera carry no pictures.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
    Driver d;
    // The driver's texts sit in arrays of fixed size, so the length is bounded by the array.
    d.name.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
    d.description = std::string(reinterpret_cast<const char*>(cap.driver), strnlen(reinterpret_cast<const char*>(cap.driver), sizeof cap.driver)) + " " + node;
    d.device = node;
    drivers.push_back(std::move(d));
  }
  if (withTestPattern) {
    Driver d;
    d.kind = DriverKind::TestPattern;
    d.name = "Test pattern";
    d.description = "Moving colour bars with a clock and a tone";
    drivers.push_back(std::move(d));
  }
  return drivers;
}

// Answers true with an empty list when the device offers none but reports its present format; that
// format then becomes `current`, which need not be one of `formats`.
bool ListFormats(const Driver& driver, std::vector<KVC_VIDEOFORMAT>& formats,
                 KVC_VIDEOFORMAT& current) {
  formats.clear();
  if (driver.kind == DriverKind::TestPattern) {
    static constexpr int kSizes[][2] = {{160, 120}, {320, 240}, {640, 480}, {1280, 720}};
    for (const auto& s : kSizes) {
      KVC_VIDEOFORMAT f = MakeFormat(V4L2_PIX_FMT_YUV420, s[0], s[1], 30000);
      f.preference = 1;
      formats.push_back(f);
    }
    // The test pattern starts at 320 x 240.
    current = formats[1];
    return true;
  }
  Fd dev(driver.device);
  if (dev.fd < 0) return false;
  // Remembers the sizes already listed. The first pixel format to offer a size gets preference 1
  // for it: if YUYV brings 640 x 480 before MJPEG does, the MJPEG entry gets 0.
  std::map<std::pair<int, int>, bool> seen;
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; Ioctl(dev.fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    if (!V4l2InputFormat(desc.pixelformat)) continue;
    v4l2_frmsizeenum fs{};
    fs.pixel_format = desc.pixelformat;
    for (fs.index = 0; Ioctl(dev.fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
      if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
        // A range: offer its largest size and its smallest.
        for (auto wh : {std::pair{fs.stepwise.max_width, fs.stepwise.max_height},
                        std::pair{fs.stepwise.min_width, fs.stepwise.min_height}}) {
          const int w = static_cast<int>(wh.first), h = static_cast<int>(wh.second);
          KVC_VIDEOFORMAT f = MakeFormat(desc.pixelformat, w, h, BestRate(dev.fd, desc.pixelformat, w, h));
          f.preference = seen.emplace(std::pair{w, h}, true).second ? 1 : 0;
          formats.push_back(f);
        }
        // One entry describes the whole range, so the enumeration ends here.
        break;
      }
      const int w = static_cast<int>(fs.discrete.width), h = static_cast<int>(fs.discrete.height);
      KVC_VIDEOFORMAT f = MakeFormat(desc.pixelformat, w, h, BestRate(dev.fd, desc.pixelformat, w, h));
      f.preference = seen.emplace(std::pair{w, h}, true).second ? 1 : 0;
      formats.push_back(f);
    }
  }
  v4l2_format now{};
  now.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(dev.fd, VIDIOC_G_FMT, &now) == 0) {
    const auto w = static_cast<int>(now.fmt.pix.width), h = static_cast<int>(now.fmt.pix.height);
    current = MakeFormat(now.fmt.pix.pixelformat, w, h, BestRate(dev.fd, now.fmt.pix.pixelformat, w, h));
    current.preference = 1;
  } else if (!formats.empty()) {
    current = formats.front();
  } else {
    return false;
  }
  return true;
}

bool ListInputs(const Driver& driver, std::vector<std::string>& inputs, int& current) {
  inputs.clear();
  current = 0;
  if (driver.kind == DriverKind::TestPattern) {
    inputs.push_back(driver.name);
    return true;
  }
  Fd dev(driver.device);
  if (dev.fd < 0) return false;
  v4l2_input in{};
  for (in.index = 0; Ioctl(dev.fd, VIDIOC_ENUMINPUT, &in) == 0; ++in.index)
    inputs.emplace_back(reinterpret_cast<const char*>(in.name), strnlen(reinterpret_cast<const char*>(in.name), sizeof in.name));
  int now = 0;
  // The reported input counts only if it lies within the list; otherwise 0 stands.
  if (Ioctl(dev.fd, VIDIOC_G_INPUT, &now) == 0 && now >= 0 && now < static_cast<int>(inputs.size())) current = now;
  // A device without inputs counts as a failure, which also makes kvcConnectDriver refuse it.
  return !inputs.empty();
}

}  // namespace capmgr
