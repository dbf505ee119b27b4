// Any bytes either build a form or fail with an EReadError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/component_stream.hpp"
#include "tests/platform/form1_double.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TForm1Double form(nullptr);
  try {
    ReadComponentStream(std::span(data, size), form);
  } catch (const EReadError&) {
  }
  return 0;
}
