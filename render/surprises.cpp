/*
 * Tells in plain sentences what may surprise about a drawing, at two moments: from the plan's
 * weights and chain tables alone, and from the finished picture's values. Each function only reads
 * its arguments and returns at most one sentence, or an empty list when there is nothing to tell.
 */
#include "render/surprises.hpp"

#include <algorithm>
#include <cmath>

#include "ifs/chain_tables.hpp"
#include "render/option_values.hpp"

namespace render {

std::vector<std::string> SurprisesOfPlan(const Plan& plan) {
  std::vector<std::string> surprises;
  // A plan without an entry has no weights to check.
  if (plan.entry == nullptr) return surprises;
  const ifs::Entry& entry = *plan.entry;
  long double sum = 0;
  for (const ifs::AffineMap& map : entry.maps) sum += map.weight;
  const ifs::ChainTables tables(entry);
  std::vector<std::size_t> never;
  for (std::size_t map = 0; map < tables.Maps(); ++map) {
    // Kept counting from 1, as the sentence names them: index 0 is told as map 1.
    if (!tables.Cuts().CanChoose(map)) never.push_back(map + 1);
  }
  // Weights written to a few places sum to 1 but for their rounding, which is no surprise.
  if (never.empty() && std::fabs(sum - 1) <= 1e-9L) return surprises;
  std::string sentence = "the weights of the entry '" + entry.name + "' sum to " +
                         NumberText(static_cast<double>(sum)) + ", not 1";
  if (never.empty()) {
    // A sum of 0.9 gets this remark; one of 1.1 ends at "not 1".
    sentence += sum < 1 ? "; the last map takes what they leave" : "";
  } else {
    sentence += never.size() == 1 ? "; map " : "; maps ";
    for (std::size_t i = 0; i < never.size(); ++i) {
      // Maps 2, 4 and 5 read "2, 4 and 5": a comma at i = 1, "and" at the last.
      if (i > 0) sentence += i + 1 == never.size() ? " and " : ", ";
      sentence += std::to_string(never[i]);
    }
    sentence += never.size() == 1 ? " is never chosen" : " are never chosen";
  }
  surprises.push_back(sentence + ".");
  return surprises;
}

std::vector<std::string> SurprisesOfPicture(const Plan& plan, const Drawing& drawing) {
  std::vector<std::string> surprises;
  // The press's geometry is the window's; only a view can miss the attractor.
  if (!plan.InView() || drawing.PointsDrawn() == 0) return surprises;
  const Picture& picture = drawing.GetPicture();
  bool lit = false;
  if (const auto* points = std::get_if<ifs::PointsPicture>(&picture)) {
    lit = std::ranges::any_of(points->Lit(), [](std::uint8_t v) { return v != 0; });
  } else if (const auto* density = std::get_if<ifs::DensityPicture>(&picture)) {
    lit = std::ranges::any_of(density->Counts(), [](std::uint32_t n) { return n != 0; });
  }
  // Points were drawn, or the function would have returned above, so an all-zero picture means
  // they missed the view.
  if (!lit) surprises.push_back("no point fell inside the view; the picture is empty.");
  return surprises;
}

}  // namespace render
