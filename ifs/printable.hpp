#pragma once
// Outside text made safe to show in a message: control bytes become \xNN, so a file name or a
// token from a file cannot drive the terminal that shows the message.

#include <string>
#include <string_view>

namespace ifs {

std::string Printable(std::string_view text);

}  // namespace ifs
