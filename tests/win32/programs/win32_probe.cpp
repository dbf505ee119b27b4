// What a test on the build machine cannot see from X: the window system's own view of the
// program, asked from inside Wine.
//   win32-probe ticks           the millisecond tick count the program seeds its drawings from
//   win32-probe window CAPTION  the outer rectangle and the client area of that top-level window

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "ticks") == 0) {
    std::printf("%lu\n", static_cast<unsigned long>(GetTickCount()));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) {
    HWND window = FindWindowA(nullptr, argv[2]);
    if (window == nullptr) {
      std::fprintf(stderr, "No window \"%s\".\n", argv[2]);
      return 1;
    }
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    std::printf("outer %ld %ld %ld %ld client %ld %ld origin %ld %ld style %08lx\n", outer.left,
                outer.top, outer.right, outer.bottom, client.right, client.bottom, origin.x,
                origin.y, static_cast<unsigned long>(style));
    return 0;
  }
  std::fprintf(stderr, "usage: win32-probe ticks | window CAPTION\n");
  return 2;
}
