// The application object on X: the connection to the display and FLTK's event loop.

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.hpp"
#include "platform/fltk/point_batch.hpp"
#include "platform/forms.hpp"
#include "platform/graphics.hpp"

struct TApplication::Native {};

namespace {

// A display name from the environment, quoted for a message: a display name is plain ASCII, so
// every other byte (control characters, C1 raw or in UTF-8) is shown as \xHH rather than reaching
// the terminal.
std::string QuotedDisplayName(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    } else {
      quoted += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
  }
  return quoted + '"';
}

// FLTK's own fatal errors (a lost connection to the display, say) are reported as ours are.
void FatalFromFltk(const char* format, ...) {
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  platform::ReportFatalError(message);
  std::exit(EXIT_FAILURE);
}

// The display went away (the server ended or the connection broke): nothing more can be drawn or
// read, so the program ends at once with one sentence. Leaving by exit() would run destructors
// that talk to the display again; Xlib would end the program anyway if this returned.
int LostDisplay(Display* display) {
  platform::ReportFatalError("lost the connection to the display " +
                             QuotedDisplayName(DisplayString(display)) + ".");
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

void platform::ReportFatalError(std::string_view message) {
  std::fprintf(stderr, "fern: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

TApplication::TApplication() : TComponent(nullptr), native_(std::make_unique<Native>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  Fl::fatal = FatalFromFltk;
  // Opened here rather than by FLTK, which would end the program with a message of its own.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const std::string name = XDisplayName(nullptr);
    platform::ReportFatalError(name.empty()
                                   ? "cannot open display: DISPLAY is not set."
                                   : "cannot open display " + QuotedDisplayName(name) + ".");
    std::exit(EXIT_FAILURE);
  }
  fl_open_display(display);
  XSetIOErrorHandler(LostDisplay);
  // A write to a server that has gone away must fail and reach LostDisplay, not kill the
  // program silently with SIGPIPE; the display is the only peer the program writes to.
  std::signal(SIGPIPE, SIG_IGN);
  // Forms and buttons take the platform's face colour.
  Fl::background(clBtnFace & 0xFF, (clBtnFace >> 8) & 0xFF, (clBtnFace >> 16) & 0xFF);
  Fl::visible_focus(1);
  // What any handler drew goes out before FLTK draws its widgets or waits for the next event.
  Fl::add_check([](void*) { platform::fltk::SendPendingPoints(); });
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->Show();
  // Runs until the last window is closed; closing the main form closes the only one.
  Fl::run();
}
