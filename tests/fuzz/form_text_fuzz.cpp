// Any text either parses into a tree the stream can hold, or fails with a TextError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/form_stream.hpp"
#include "form/form_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const form::Object root =
        form::ParseFormText(std::string_view(reinterpret_cast<const char*>(data), size));
    // What parses must encode and decode back without a fault.
    const form::Object back = form::DecodeFormStream(form::EncodeFormStream(root));
    if (back.name != root.name || back.children.size() != root.children.size()) __builtin_trap();
  } catch (const form::TextError&) {
  }
  return 0;
}
