#pragma once
// Threads kept for the viewer's short parallel work (copying and fitting a
// picture while the user waits for it): started once and woken for each
// piece of work, since a thread started anew queues behind every thread
// already running on a busy machine. The caller works too and never waits
// for a helper that has not started yet: when it has done the work, the
// helpers not yet started are called off.

#include <functional>

namespace inview {

// Runs `work` on the calling thread and on up to `helpers` kept threads at
// once, and returns when every run that started has ended. `work` shares
// the work out itself (each run takes pieces until none are left), so that
// it is done whatever number of helpers join in.
void RunShared(int helpers, const std::function<void()>& work);

// How many helpers to ask for work of `pieces` pieces: one a piece beyond
// the caller's, at most one a core this process may run on (at most 8).
int HelpersFor(int pieces);

}  // namespace inview
