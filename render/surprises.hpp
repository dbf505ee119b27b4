#pragma once
// What a picture holds that would surprise the one who asked for it, though it is drawn as asked:
// a view that no point fell in; an entry whose weights do not sum to 1 (what they leave goes to
// the last map; past 1, the maps beyond it are never chosen). One sentence each, without the
// program's name.

#include <string>
#include <vector>

#include "render/drawing.hpp"
#include "render/plan.hpp"

namespace render {

// Before the drawing: of the plan alone.
std::vector<std::string> SurprisesOfPlan(const Plan& plan);
// After it: of the picture drawn.
std::vector<std::string> SurprisesOfPicture(const Plan& plan, const Drawing& drawing);

}  // namespace render
