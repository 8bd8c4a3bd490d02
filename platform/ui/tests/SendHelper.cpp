// A second process for the gui tests: finds the first process's window by
// its class, asks and posts the way a second start of the program does, and
// hands over a command line with WM_COPYDATA.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/Messages.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  HWND h = FindWindow(argv[1], nullptr);
  if (!h) return 2;
  std::printf("visible=%d\n", IsWindowVisible(h));
  std::printf("front=%d\n", SetForegroundWindow(h));
  std::printf("post1131=%d\n", PostMessage(h, 1131, 5, 6));
  std::printf("post1145=%d\n", PostMessage(h, 1145, 0, 0xdead));
  std::string text = argv[2];
  LRESULT r = platform::ui::SendCopyData(
      h, nullptr, 0, {reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1});
  std::printf("copydata=%ld\n", static_cast<long>(r));
  return r == 1 ? 0 : 3;
}
