/*
 * Runs each dialog as a plain function call: the window and its widgets live on the stack, and
 * events are handled until the window is hidden. The callbacks capture nothing and reach those
 * locals through a pointer to a small struct given as user data. Hiding the window is what ends
 * the wait, and a choice is recorded before it, so a window closed in another way counts as
 * cancelled.
 */
#include "explorer/dialogs.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstdlib>
#include <filesystem>

namespace explorer {

namespace {

// Waits while `window` is shown, the rest of the program running on meanwhile.
void WaitWhileShown(Fl_Window& window) {
  while (window.shown()) Fl::wait();
}

// Reads one side of a picture, or nothing unless the whole text is a number from 1 to 65535. "640"
// gives 640; "640x" is refused because reading stops at the x, and an empty text because no digit
// was read. strtoul turns "-5" into a huge number, which the upper bound refuses.
std::optional<std::uint32_t> Side(const char* text) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 65535) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// The chooser's state: the folder listed, the path typed, and the choice once made.
struct FileChoosing {
  Fl_Window* window;
  Fl_Input* path;
  Fl_File_Browser* files;
  std::string folder;
  std::optional<std::string> chosen;

  // Keeps the folder absolute and without a closing slash, since the callbacks add one before a
  // file's name: "/home/a/../b/" becomes "/home/b". The root stays "/". If no absolute path can be
  // made, the given one is used.
  void List(const std::string& to) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(to, error);
    folder = (error ? std::filesystem::path(to) : absolute).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    files->load(folder.c_str());
    path->value(folder == "/" ? "/" : (folder + "/").c_str());
    // The cursor goes to the end, so that a name can be typed straight after the folder.
    path->position(path->size());
  }
  // A folder is entered, a file chosen.
  void Take(const std::string& name) {
    if (std::filesystem::is_directory(name)) return List(name);
    chosen = name;
    window->hide();
  }
};

}  // namespace

std::optional<std::string> ChooseDefinitionFile(const std::string& folder) {
  Fl_Window window(460, 360, "fern-explorer: open a definition file");
  Fl_Input path(60, 10, 390, 25, "File");
  Fl_File_Browser files(10, 45, 440, 265);
  files.filter("*.ifs");
  files.type(FL_HOLD_BROWSER);
  Fl_Return_Button open(260, 322, 90, 25, "Open");
  Fl_Button cancel(360, 322, 90, 25, "Cancel");
  window.end();
  window.resizable(files);
  window.set_modal();
  // Points at the widgets above, which stay alive because this function does not return until the
  // window is hidden.
  FileChoosing choosing{&window, &path, &files, "", std::nullopt};
  choosing.List(folder.empty() ? "." : folder);
  // Enter in the field, or Open: the path typed, or the line picked; a double click: the line.
  open.callback(
      [](Fl_Widget*, void* c) {
        auto* choosing = static_cast<FileChoosing*>(c);
        const int line = choosing->files->value();
        const std::string typed = choosing->path->value();
        // A field that still reads as the folder and a slash has had no name typed, so the picked
        // line is meant. Otherwise the typed text wins, even with a line picked.
        if (line > 0 && typed == choosing->folder + "/") {
          choosing->Take(choosing->folder + "/" + choosing->files->text(line));
        } else if (!typed.empty()) {
          choosing->Take(typed);
        }
      },
      &choosing);
  files.callback(
      [](Fl_Widget*, void* c) {
        auto* choosing = static_cast<FileChoosing*>(c);
        const int line = choosing->files->value();
        // event_clicks() is 0 for a single click, which therefore only picks the line and leaves
        // it for Open.
        if (line > 0 && Fl::event_clicks() > 0) {
          choosing->Take(choosing->folder + "/" + choosing->files->text(line));
        }
      },
      &choosing);
  cancel.callback([](Fl_Widget*, void* c) { static_cast<FileChoosing*>(c)->window->hide(); },
                  &choosing);
  window.show();
  path.take_focus();
  WaitWhileShown(window);
  return choosing.chosen;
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
        // Cancelling the browser gives null and leaves the name as it was.
        if (picked != nullptr) calls->name->value(picked);
      },
      &calls);
  window.show();
  name.take_focus();
  // Selects the whole name, so that typing replaces it.
  name.position(name.size(), 0);
  // Each turn shows the same window, whose fields keep their text, so a refused size can be
  // corrected. The flag is cleared every time because Save set it in the turn before; otherwise
  // Cancel would then count as Save.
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

// The sentence is passed as an argument, not as the format, so a percent sign in a file's name is
// shown as it is. The title is set each time because FLTK uses it for the next message only.
void TellProblem(const std::string& sentence) {
  fl_message_title("fern-explorer: problem");
  fl_alert("%s", sentence.c_str());
}

}  // namespace explorer
