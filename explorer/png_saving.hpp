#pragma once
// A picture saved as fern-render saves it: the PNG written into a temporary file beside the
// target and renamed onto it once complete, so that a failure leaves no half-written file.

#include <string>
#include <vector>

#include "render/pixel_rows.hpp"
#include "render/png_writer.hpp"

namespace explorer {

// Empty on success, else the sentence saying why `path` could not be written.
std::string SavePng(const std::string& path, const render::PixelRows& rows,
                    const std::vector<render::PngText>& texts);

}  // namespace explorer
