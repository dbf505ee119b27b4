#pragma once
// The command line's settings turned into a render's plan, once: everything decided here (the
// threads among them), so that no step of the drawing looks at the options again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ifs/entry.hpp"
#include "ifs/palette_choice.hpp"
#include "ifs/rgb.hpp"
#include "render/options.hpp"
#include "render/plan.hpp"

namespace render {

// The palette that --palette names, and how the picture's command line names it again.
struct PaletteOfOptions {
  std::array<ifs::Rgb, 256> colors;
  std::string option_text;  // the number in the collection, or FILE:NUMBER
  std::string name;
};

// None without --palette. Throws ifs::ReadError when the file it needs (FILE, or the collection)
// cannot be read, and ifs::Error when no palette matches or the file is malformed.
std::optional<PaletteOfOptions> ChoosePaletteOf(const RenderOptions& options,
                                                const ifs::PaletteEnvironment& environment);

// `entry` is the entry chosen from the definition file, or null for the program's fern;
// `palette` the colours of --palette, once chosen. Throws ifs::Error for a turn or a perspective
// asked of an entry that is not 3D.
Plan PlanOf(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed,
            const std::optional<std::array<ifs::Rgb, 256>>& palette = std::nullopt);

}  // namespace render
