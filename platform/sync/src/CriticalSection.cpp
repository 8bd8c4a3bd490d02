#include "platform/CriticalSection.h"

// The lock is ready from construction, so initialising is only a marker of
// the owner's intent and deleting frees nothing.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->lock.lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->lock.unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->lock.try_lock() ? TRUE : FALSE; }
