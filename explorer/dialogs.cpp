#include "explorer/dialogs.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstdlib>

namespace explorer {

namespace {

// Waits while `window` is shown, the rest of the program running on meanwhile.
void WaitWhileShown(Fl_Window& window) {
  while (window.shown()) Fl::wait();
}

std::optional<std::uint32_t> Side(const char* text) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 65535) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

}  // namespace

std::optional<std::string> ChooseDefinitionFile(const std::string& folder) {
  Fl_File_Chooser chooser(folder.empty() ? "." : folder.c_str(),
                          "Definition files (*.ifs)\tAll files (*)", Fl_File_Chooser::SINGLE,
                          "fern-explorer: open a definition file");
  chooser.preview(0);
  chooser.show();
  while (chooser.shown()) Fl::wait();
  if (chooser.value() == nullptr || chooser.count() == 0) return std::nullopt;
  return std::string(chooser.value());
}

std::optional<SaveChoice> ChooseWhereToSave(const std::string& path, PixelSize size) {
  Fl_Window window(460, 150, "fern-explorer: save PNG");
  Fl_Input name(90, 15, 275, 25, "File");
  name.value(path.c_str());
  Fl_Button browse(370, 15, 80, 25, "&Browse...");
  Fl_Int_Input width(90, 50, 80, 25, "Width");
  width.value(std::to_string(size.width).c_str());
  Fl_Int_Input height(250, 50, 80, 25, "Height");
  height.value(std::to_string(size.height).c_str());
  Fl_Box note(10, 80, 440, 20, "A size other than the picture's draws it anew at that size.");
  note.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  note.labelsize(12);
  Fl_Return_Button save(260, 112, 90, 25, "Save");
  Fl_Button cancel(360, 112, 90, 25, "Cancel");
  window.end();
  window.set_modal();
  bool chosen = false;
  struct Calls {
    Fl_Window* window;
    Fl_Input* name;
    bool* chosen;
  } calls{&window, &name, &chosen};
  save.callback(
      [](Fl_Widget*, void* c) {
        auto* calls = static_cast<Calls*>(c);
        *calls->chosen = true;
        calls->window->hide();
      },
      &calls);
  cancel.callback([](Fl_Widget*, void* c) { static_cast<Calls*>(c)->window->hide(); }, &calls);
  browse.callback(
      [](Fl_Widget*, void* c) {
        auto* calls = static_cast<Calls*>(c);
        const char* picked = fl_file_chooser("fern-explorer: save PNG as", "PNG pictures (*.png)",
                                             calls->name->value(), 0);
        if (picked != nullptr) calls->name->value(picked);
      },
      &calls);
  window.show();
  name.take_focus();
  name.position(name.size(), 0);
  for (;;) {
    chosen = false;
    WaitWhileShown(window);
    if (!chosen) return std::nullopt;
    const std::optional<std::uint32_t> w = Side(width.value()), h = Side(height.value());
    if (w && h) return SaveChoice{name.value(), {*w, *h}};
    TellProblem("The width and the height must be whole numbers from 1 to 65535.");
    window.show();
  }
}

void TellProblem(const std::string& sentence) {
  fl_message_title("fern-explorer: problem");
  fl_alert("%s", sentence.c_str());
}

}  // namespace explorer
