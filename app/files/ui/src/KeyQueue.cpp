#include "filesui/KeyQueue.h"

#include <dlfcn.h>

#include <vector>

namespace files {

namespace {

// The toolkit's display library is already in the process (the windows run
// on it); its event queue is reached through its documented entries, looked
// up there, so that nothing of it is built against.
struct EventQueue {
  void* (*displayDefault)() = nullptr;
  void* (*get)() = nullptr;
  void (*put)(const void*) = nullptr;
  void (*release)(void*) = nullptr;
  int (*type)(const void*) = nullptr;
  int (*keyval)(const void*, unsigned*) = nullptr;

  EventQueue() {
    Find(displayDefault, "gdk_display_get_default");
    Find(get, "gdk_event_get");
    Find(put, "gdk_event_put");
    Find(release, "gdk_event_free");
    Find(type, "gdk_event_get_event_type");
    Find(keyval, "gdk_event_get_keyval");
  }
  bool Usable() const { return displayDefault && get && put && release && type && keyval && displayDefault(); }

 private:
  template <typename F>
  static void Find(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
  }
};

constexpr int kKeyPress = 8;        // GDK_KEY_PRESS
constexpr int kKeyRelease = 9;      // GDK_KEY_RELEASE
constexpr unsigned kEscape = 0xff1b;  // the Escape key's symbol

}  // namespace

BOOL IsEscapePending() {
  static const EventQueue queue;
  if (!queue.Usable()) return FALSE;
  bool escape = false;
  std::vector<void*> kept;
  // Taking every waiting event empties the queue, so putting the others
  // back keeps their order.
  while (void* event = queue.get()) {
    const int type = queue.type(event);
    if (type == kKeyPress || type == kKeyRelease) {
      unsigned key = 0;
      if (type == kKeyPress && queue.keyval(event, &key) && key == kEscape) escape = true;
      queue.release(event);
    } else {
      kept.push_back(event);
    }
  }
  for (void* event : kept) {
    queue.put(event);
    queue.release(event);
  }
  return escape ? TRUE : FALSE;
}

}  // namespace files
