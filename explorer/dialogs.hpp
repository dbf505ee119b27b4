#pragma once
// The explorer's dialogs: choosing a definition file to open, choosing where to save the picture
// and at what size, and a message that something could not be done.

#include <optional>
#include <string>

#include "explorer/view_rules.hpp"

namespace explorer {

// A file chosen in `folder`; none when the chooser was cancelled.
std::optional<std::string> ChooseDefinitionFile(const std::string& folder);

struct SaveChoice {
  std::string path;
  PixelSize size;
};
// Where to save and at what size, `path` and `size` offered; none when cancelled.
std::optional<SaveChoice> ChooseWhereToSave(const std::string& path, PixelSize size);

// One sentence in a dialog, waited on until it is closed.
void TellProblem(const std::string& sentence);

}  // namespace explorer
