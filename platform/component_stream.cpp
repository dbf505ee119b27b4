#include "platform/component_stream.hpp"

// Placeholder until the stream reader lands.
void ReadComponentStream(std::span<const std::uint8_t>, TForm&) {
  throw EReadError("The component stream reader is not built yet.");
}
