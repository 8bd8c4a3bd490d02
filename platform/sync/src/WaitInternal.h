#pragma once
// Shared inside the synchronisation library only.

#include <condition_variable>

namespace platform {
// Signalled (notify_all) by NotifyWaiters.
std::condition_variable& WaitChanged();
}  // namespace platform
