/*
 * Writes a picture's rows to a named file as a PNG and turns each failure it meets into a sentence
 * for the person.
 */
#include "explorer/png_saving.hpp"

#include <new>

#include "base/output_file.hpp"
#include "base/shown_text.hpp"

namespace explorer {

std::string SavePng(const std::string& path, const render::PixelRows& rows,
                    const std::vector<render::PngText>& texts) {
  const std::string name = base::Quoted(path);
  if (path.empty()) return "no file name was given.";
  // No streams: a file name typed in a dialog means a file.
  base::OutputFile output(path, {.temporary_prefix = ".fern-explorer-", .streams = false});
  if (!output.ok()) return "cannot write " + name + ": " + output.Reason() + ".";
  std::string error;
  try {
    error = render::WritePng(output.fd(), rows, texts, [](std::uint64_t) {});
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
  }
  if (!error.empty()) {
    output.Discard();
    return "cannot write " + name + ": " + error + ".";
  }
  // The commit can fail too, so success is reported only after it.
  if (!output.Commit()) return "cannot write " + name + ": " + output.Reason() + ".";
  return "";
}

}  // namespace explorer
