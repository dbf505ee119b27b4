// The floor of start-up: a bare FLTK program that maps one empty window and waits.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

int main() {
  Fl_Window window(1024, 17, 320, 240, "Form1");
  window.end();
  window.show();
  return Fl::run();
}
