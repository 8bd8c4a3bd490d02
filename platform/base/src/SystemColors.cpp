/*
 * Forwards colour lookups to a replaceable callback held in an atomic pointer.
 */
#include "platform/SystemColors.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<SystemColorSource> g_source{nullptr};
}

void SetSystemColorSource(SystemColorSource source) { g_source.store(source); }

COLORREF SystemColor(int index, COLORREF fallback) {
  // Loaded once, so test and call see the same pointer.
  const SystemColorSource source = g_source.load();
  return source ? source(index, fallback) : fallback;
}

}  // namespace platform
