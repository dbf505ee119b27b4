#pragma once
// What a render draws, before it is shaded: the program's fern as a press draws it, onto the
// one-byte canvas, or the points or hit counts of an IFS entry, or the hit counts of the fern, in
// the samples of the picture.

#include <cstdint>
#include <variant>

#include "ifs/density_picture.hpp"
#include "ifs/entry.hpp"
#include "ifs/points_picture.hpp"
#include "tools/fern-render/indexed_canvas.hpp"
#include "tools/fern-render/options.hpp"
#include "tools/fern-render/progress.hpp"

namespace fern_render {

using Picture = std::variant<IndexedCanvas, ifs::PointsPicture, ifs::DensityPicture>;

// Draws the picture the options ask for: of `entry`, or of the program's fern when it is null.
// A fitted view first measures the same chain. Shows progress on a terminal. Throws ifs::Error
// when the entry's points leave the finite doubles, std::bad_alloc when memory runs out.
Picture DrawPicture(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed,
                    Progress::Clock::time_point start);

}  // namespace fern_render
