/*
 * Holds the choices made in the explorer and turns them into a DrawingSetup when asked. The
 * setters only store, and those that can refuse a value throw ifs::Error before changing anything.
 * Setup goes through Effective, which settles conflicting options on a copy, so a choice that one
 * mode sets aside returns with another. The view is kept in options_, with earlier views in
 * history_ for Back. Without a definition file the list of entries is empty, which stands for the
 * built-in fern.
 */
#include "explorer/exploration.hpp"

#include <algorithm>
#include <cmath>

#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"
#include "render/plan_of_options.hpp"

namespace explorer {

namespace {

// The list is shared and constant: a DrawingSetup holds its own reference, so opening another file
// does not free the entries that a drawing still uses.
std::shared_ptr<const std::vector<ifs::Entry>> ReadEntries(const std::string& path) {
  return std::make_shared<const std::vector<ifs::Entry>>(
      ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(path), ifs::DefinitionFileName(path)));
}

const render::RenderOptions kDefaults;

}  // namespace

// entries_ starts as an empty list, not as null, so the other methods can ask for its size without
// a check. points_ is set only when a number of points was given; otherwise the budget follows the
// picture's size.
Exploration::Exploration(const render::RenderOptions& options, bool points_given,
                         std::uint32_t seed, const ifs::PaletteEnvironment& palettes)
    : entries_(std::make_shared<const std::vector<ifs::Entry>>()),
      options_(options),
      seed_(seed),
      palettes_(palettes) {
  if (options.ifs) {
    entries_ = ReadEntries(*options.ifs);
    if (entries_->empty()) {
      throw ifs::Error(std::string(ifs::DefinitionFileName(*options.ifs)) + " holds no entries");
    }
    // Without a name, the file's first entry, whatever else it holds.
    const ifs::Entry& chosen =
        options.name
            ? ifs::SelectEntry(*entries_, options.name, ifs::DefinitionFileName(*options.ifs))
            : entries_->front();
    // The index is the distance from the start of the list, 2 for the third entry. This needs
    // `chosen` to refer into the list itself, not to a copy.
    entry_index_ = static_cast<std::size_t>(&chosen - entries_->data());
    options_.name = chosen.name;
  }
  if (points_given) points_ = options.points;
  if (options.palette) SetPalette(options.palette);
  options_.seed = seed;
}

// Null stands for the fern. The pointer is good only as long as something holds the list it points
// into.
const ifs::Entry* Exploration::Entry() const {
  return entries_->empty() ? nullptr : &(*entries_)[entry_index_];
}

std::string Exploration::EntryName() const {
  return Entry() != nullptr ? Entry()->name : "fern";
}

bool Exploration::ThreeD() const {
  return Entry() != nullptr && Entry()->dimensions == ifs::Dimensions::k3D;
}

PixelSize Exploration::Size() const {
  return {static_cast<std::uint32_t>(options_.width), static_cast<std::uint32_t>(options_.height)};
}

// A given number of points wins; otherwise 2.5 points a pixel at 800 by 600 make 1,200,000. The
// clamp comes before the conversion because turning an out-of-range floating value into an integer
// is undefined.
std::uint64_t Exploration::Budget() const {
  if (points_) return *points_;
  const long double points = std::round(static_cast<long double>(per_pixel_) * options_.width *
                                        static_cast<long double>(options_.height));
  return static_cast<std::uint64_t>(std::clamp<long double>(points, 0, render::kMaxPoints));
}

// The reverse of Budget: 1,200,000 given points at 800 by 600 show as 2.5. The width is converted
// first so that the product is not formed in integers.
double Exploration::BudgetPerPixel() const {
  if (!points_) return per_pixel_;
  return static_cast<double>(*points_) / (static_cast<double>(options_.width) * options_.height);
}

render::RenderOptions Exploration::Effective() const {
  render::RenderOptions o = options_;
  o.points = Budget();
  const bool density = o.style == render::Style::kDensity;
  // What fern-render refuses together, settled the way the controls mean it: a palette or the
  // maps' colours take the place of the one colour, and the maps' fixed colours that of the
  // palette.
  o.palette = palette_text_;
  // With fixed map colours the palette goes, and the next test still resets the one colour because
  // the colouring is not kNone. palette_text_ itself is untouched, so leaving fixed colours brings
  // the palette back.
  if (density && o.color_by_map == render::MapColoring::kFixed) o.palette.reset();
  if (density && (o.palette || o.color_by_map != render::MapColoring::kNone))
    o.color = kDefaults.color;
  return o;
}

std::shared_ptr<const DrawingSetup> Exploration::Setup() const {
  const render::RenderOptions o = Effective();
  std::optional<render::PaletteOfOptions> palette;
  // Passed on only if Effective kept the palette, so that the options and the colours agree.
  if (o.style == render::Style::kDensity && o.palette) palette = palette_;
  return MakeSetup(entries_, Entry(), o, palette, seed_);
}

// The file is read and checked before any member changes, so one that fails leaves the present
// file open.
void Exploration::OpenFile(const std::string& path) {
  std::shared_ptr<const std::vector<ifs::Entry>> entries = ReadEntries(path);
  if (entries->empty()) {
    throw ifs::Error(std::string(ifs::DefinitionFileName(path)) + " holds no entries");
  }
  entries_ = std::move(entries);
  options_.ifs = path;
  // Cleared here as well as in ChooseEntry, which would keep the old views if the new file's first
  // entry had the same index and name as the current one.
  history_.clear();
  options_.view.reset();
  options_.fit = false;
  ChooseEntry(0);
}

// An index past the end is ignored. Choosing the current entry again keeps its view and history.
void Exploration::ChooseEntry(std::size_t index) {
  if (index >= entries_->size()) return;
  // The name is compared too, because after another file is opened the same index can mean a
  // different entry.
  if (index != entry_index_ || options_.name != (*entries_)[index].name) {
    history_.clear();
    options_.view.reset();
  }
  entry_index_ = index;
  options_.name = (*entries_)[index].name;
  // A turn or perspective left from a 3D entry must not stay with a flat one, for which
  // SetRotation and SetPerspective refuse them.
  if (!ThreeD()) {
    options_.rotate.reset();
    options_.perspective.reset();
  }
}

void Exploration::Apply(const ViewChoice& choice) {
  options_.view = choice.view;
  options_.fit = choice.fit;
}

void Exploration::SetView(const ifs::Region& region) {
  // Saved before Apply overwrites it.
  history_.push_back(CurrentView());
  Apply({region, false});
}

// Replaces the view without a step for Back, which then returns to the view before the last one
// recorded.
void Exploration::SetViewKeepingHistory(const ifs::Region& region) {
  Apply({region, false});
}

void Exploration::Fit() {
  // Fitting means no view of its own; the fern also needs the fit flag set, an entry does not.
  const ViewChoice fitted{std::nullopt, Entry() == nullptr};
  // Fitting twice must not leave a step in the history that changes nothing.
  if (CurrentView() == fitted) return;
  history_.push_back(CurrentView());
  Apply(fitted);
}

bool Exploration::Back() {
  if (history_.empty()) return false;
  // Applied before it is removed, since back() refers to the element that pop_back destroys.
  Apply(history_.back());
  history_.pop_back();
  return true;
}

void Exploration::SetSize(PixelSize size) {
  options_.width = static_cast<std::int32_t>(size.width);
  options_.height = static_cast<std::int32_t>(size.height);
}

void Exploration::SetStyle(render::Style style) {
  options_.style = style;
}

// The colouring is stored last, so if no palette can be found the old one stays.
void Exploration::SetColoring(render::MapColoring coloring) {
  if (coloring == render::MapColoring::kBlend && !palette_text_) {
    // Blending needs a palette: the collection's first, until another is chosen.
    const ifs::PaletteCollection collection = ifs::ReadPaletteCollection(palettes_);
    if (collection.gradients.empty()) throw ifs::Error("the palette collection holds no palettes");
    SetPalette(std::to_string(collection.gradients.front().number));
  }
  options_.color_by_map = coloring;
}

void Exploration::SetPalette(const std::optional<std::string>& text) {
  if (!text) {
    // Keeps the rule that blending has a palette; SetColoring holds the other side of it.
    if (options_.color_by_map == render::MapColoring::kBlend) {
      throw ifs::Error("blending the maps' colours needs a palette");
    }
    palette_text_.reset();
    palette_.reset();
    return;
  }
  render::RenderOptions asked = options_;
  // The density style is set on a copy so that a palette can be chosen while points are shown,
  // ready for a change of style.
  asked.style = render::Style::kDensity;
  asked.palette = *text;
  palette_ = render::ChoosePaletteOf(asked, palettes_);
  // Takes the text from the palette found, not the one passed in, so that text and colours belong
  // together.
  palette_text_ = palette_->option_text;
}

void Exploration::SetGamma(double gamma) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(gamma >= ifs::kMinGamma && gamma <= ifs::kMaxGamma)) {
    throw ifs::Error("the gamma must be from 0.1 to 10");
  }
  options_.gamma = gamma;
}

void Exploration::SetExposure(double exposure) {
  if (!(exposure >= ifs::kMinExposure && exposure <= ifs::kMaxExposure)) {
    throw ifs::Error("the exposure must be from 0.01 to 100");
  }
  options_.exposure = exposure;
}

void Exploration::SetSupersample(std::uint32_t supersample) {
  if (supersample < 1 || supersample > ifs::kMaxSupersample) {
    throw ifs::Error("the supersampling must be from 1 to 8");
  }
  options_.supersample = supersample;
}

void Exploration::SetRotation(const std::optional<render::Rotation>& rotation) {
  if (rotation && !ThreeD()) throw ifs::Error("only a 3D entry can be turned");
  if (rotation) {
    // Angles kept within a turn, so that dragging round and round keeps short numbers.
    auto wrap = [](double a) { return std::remainder(a, 360.0); };
    // remainder gives an angle from -180 to 180: 370 becomes 10 and 350 becomes -10.
    options_.rotate = render::Rotation{wrap(rotation->x), wrap(rotation->y), wrap(rotation->z)};
  } else {
    options_.rotate.reset();
  }
}

// None is accepted for any entry. A distance of 0 is refused, so a caller that means no
// perspective has to pass none.
void Exploration::SetPerspective(const std::optional<double>& distance) {
  if (distance && !ThreeD()) throw ifs::Error("only a 3D entry is seen in perspective");
  if (distance && !(*distance > 0 && std::isfinite(*distance))) {
    throw ifs::Error("the perspective's distance must be greater than 0");
  }
  options_.perspective = distance;
}

void Exploration::SetBudgetPerPixel(double points) {
  if (!(points >= 0 && std::isfinite(points))) {
    throw ifs::Error("the points a pixel must be a number from 0 up");
  }
  // Drops a given number of points, which would otherwise go on overruling the points a pixel in
  // Budget.
  points_.reset();
  per_pixel_ = points;
}

}  // namespace explorer
