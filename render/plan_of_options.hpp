#pragma once
// The command line's settings turned into a render's plan, once: everything decided here (the
// threads among them), so that no step of the drawing looks at the options again.

#include <cstdint>

#include "ifs/entry.hpp"
#include "render/options.hpp"
#include "render/plan.hpp"

namespace render {

// `entry` is the entry chosen from the definition file, or null for the program's fern.
render::Plan PlanOf(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed);

}  // namespace render
