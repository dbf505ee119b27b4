#pragma once
// A drawn picture shaded into the rows the PNG writer takes: the colour over the background, or
// over transparency, in 8 or 16 bits a channel, as the options ask.

#include <memory>

#include "tools/fern-render/options.hpp"
#include "tools/fern-render/picture.hpp"
#include "tools/fern-render/pixel_rows.hpp"

namespace fern_render {

// The picture must outlive the rows and not change meanwhile.
std::unique_ptr<PixelRows> RowsOf(const Picture& picture, const RenderOptions& options);

}  // namespace fern_render
