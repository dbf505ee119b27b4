#pragma once
// A drawn picture shaded into the rows the PNG writer takes: the colour over the background, or
// over transparency, in 8 or 16 bits a channel, as the shading asks.

#include <memory>

#include "ifs/shader.hpp"
#include "render/drawing.hpp"
#include "render/pixel_rows.hpp"

namespace render {

// The picture must outlive the rows and not change meanwhile. Throws ifs::Error for a depth or
// gamma out of range.
std::unique_ptr<PixelRows> RowsOf(const Picture& picture, const ifs::Shading& shading);

}  // namespace render
