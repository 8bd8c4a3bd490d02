// One hold on the desktop's screen saver while any play runs: the first
// play takes it, the last one to end gives it back.

#include "VmbSlidePlayer/ScreenSaver.h"

#include <mutex>
#include <optional>

#include "platform/ScreenSaverInhibitor.h"

namespace {

std::mutex g_lock;
int g_holds = 0;
std::optional<platform::ScreenSaverInhibitor> g_awake;

}  // namespace

void InhibitScreenSaver(bool inhibit) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (inhibit) {
    if (g_holds++ == 0) g_awake.emplace("VMB", "A slideshow is playing");
    return;
  }
  if (g_holds == 0 || --g_holds > 0) return;
  g_awake.reset();
}

int ScreenSaverHolds() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_holds;
}
