// A press of the program's button on the screen: the real form built from its description,
// a click sent to the button through the X server, the handler of the program, and the time
// until the X server has processed the last point (XSync).
// Usage: fern_press PRESSES XSERVER_PID

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "app/Unit1.hpp"
#include "bench/screen/bench_clock.hpp"
#include "platform/forms.hpp"

namespace {

void SendClick(Window window, int x, int y) {
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(fl_display);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = 1024 + x;
  event.xbutton.y_root = 17 + y;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  XSendEvent(fl_display, window, True, ButtonPressMask, &event);
  event.xbutton.type = ButtonRelease;
  event.xbutton.state = Button1Mask;
  XSendEvent(fl_display, window, True, ButtonReleaseMask, &event);
  XFlush(fl_display);
}

// Lets the program handle whatever the window system has sent for a while.
void Settle() {
  const double until = bench::NowMs() + 300;
  while (bench::NowMs() < until) Fl::wait(0.02);
  XSync(fl_display, False);
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 10;
  const pid_t server = argc > 2 ? std::atoi(argv[2]) : 0;
  RequireDerivedFormResource = true;
  Application->Initialize();
  Application->CreateForm(Form1);
  Form1->Show();
  Fl_Window* window = Fl::first_window();
  window->size(640, 640);
  Settle();

  bool done = false;
  double finished = 0;
  const TNotifyEvent press = Form1->Fern->OnClick;
  Form1->Fern->OnClick = [&](TObject* sender) {
    press(sender);
    XSync(fl_display, False);
    finished = bench::NowMs();
    done = true;
  };
  const auto costs = bench::MeasurePresses(presses, server, [&](int) {
    done = false;
    const double start = bench::NowMs();
    SendClick(fl_xid(window), Form1->Fern->Left + 37, Form1->Fern->Top + 12);
    while (!done) Fl::wait(1.0);
    return finished - start;
  });
  bench::Report("fern", costs);
  return 0;
}
