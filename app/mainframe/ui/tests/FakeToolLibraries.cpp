// Stand-ins of the stamp, slideshow disc and video front end libraries: each records its
// call as a line in the file named by VMB_FAKE_TOOL_LOG.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace {

void Record(const std::string& line) {
  if (const char* log = std::getenv("VMB_FAKE_TOOL_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
}

}  // namespace

#ifdef FAKE_STAMPER
extern "C" VMB_EXPORT int ksStampers(HINSTANCE, std::vector<std::string>* files, int mode,
                                                                 HWND) {
  std::string line = "ksStampers " + std::to_string(mode);
  for (const std::string& f : *files) line += " " + f;
  Record(line);
  return 0;
}
#elif !defined(FAKE_VMBVIDEO)
extern "C" VMB_EXPORT int WritdOridiVCD2(HWND, const char* package) {
  std::ifstream in(package, std::ios::binary);
  const bool readable = in.good() && in.peek() != EOF;
  Record(std::string("WritdOridiVCD2 ") + package + (readable ? " readable" : " missing"));
  return 1;
}
#endif

#if !defined(FAKE_STAMPER) && !defined(FAKE_VMBVIDEO)
extern "C" VMB_EXPORT int WritePCDisc(HWND, const char* package) {
  std::ifstream in(package, std::ios::binary);
  const bool readable = in.good() && in.peek() != EOF;
  Record(std::string("WritePCDisc ") + package + (readable ? " readable" : " missing"));
  return 1;
}
#endif

#ifdef FAKE_VMBVIDEO
// The video front end's dialogs: each records its arguments.
extern "C" VMB_EXPORT int kfnShowVideoCaptureDB(HWND, const char* folder) {
  Record(std::string("kfnShowVideoCaptureDB ") + folder);
  return 1;
}
extern "C" VMB_EXPORT int kfnShowImageCaptureDB(HWND, const char* folder) {
  Record(std::string("kfnShowImageCaptureDB ") + folder);
  return 1;
}
extern "C" VMB_EXPORT int kfnShowSwitchPluginDB(HWND) {
  Record("kfnShowSwitchPluginDB");
  return 1;
}
extern "C" VMB_EXPORT int kfnShowConvertVideoDB(HWND, const char* path, int mail) {
  Record(std::string("kfnShowConvertVideoDB ") + path + " " + std::to_string(mail));
  return 1;
}
extern "C" VMB_EXPORT int kfnShowTrimVideoDB(HWND, const char* path) {
  Record(std::string("kfnShowTrimVideoDB ") + path);
  return 0;
}
extern "C" VMB_EXPORT int kfnShowTrimVideoDBEx(HWND, const char* path) {
  Record(std::string("kfnShowTrimVideoDBEx ") + path);
  // Asked to, it saves a clip beside the video, as the trim dialog does.
  if (std::getenv("VMB_FAKE_TRIM_SAVES")) {
    std::string clip = path;
    clip.insert(clip.rfind('.'), " clip 1");
    std::ofstream(clip, std::ios::binary) << std::ifstream(path, std::ios::binary).rdbuf();
    return 1;
  }
  return 0;
}
#endif
