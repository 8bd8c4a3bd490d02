#include <atomic>

#include "K32VIDEO/K32Video.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
std::atomic<int> g_users{0};
}

extern "C" {

BOOL kVideoInit() {
  // FFmpeg needs no registration; only its chatter about damaged files is
  // kept off the program's output.
  if (g_users++ == 0) av_log_set_level(AV_LOG_ERROR);
  return TRUE;
}

BOOL kVideoExit() {
  int users = g_users.load();
  while (users > 0 && !g_users.compare_exchange_weak(users, users - 1)) {
  }
  return TRUE;
}
}
