#pragma once
// The explorer's settings, as a person changes them: the definition file and its entry, the
// drawing options with fern-render's meanings, the seed, the budget of points and the views
// gone through. Each change keeps the options a command line that fern-render takes; a change
// the library refuses throws ifs::Error and leaves the exploration as it was, when made on a copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "explorer/drawing_setup.hpp"
#include "explorer/view_rules.hpp"
#include "ifs/entry.hpp"
#include "ifs/palette_choice.hpp"
#include "render/options.hpp"

namespace explorer {

// Where a picture's view comes from: a region, the attractor fitted, or neither (the press).
struct ViewChoice {
  std::optional<ifs::Region> view;
  bool fit = false;
  friend bool operator==(const ViewChoice&, const ViewChoice&) = default;
};

class Exploration {
 public:
  // The options of the explorer's command line, `points_given` when --points was among them.
  // Reads the definition file they name; throws ifs::Error (ifs::ReadError) when it cannot be
  // read, is malformed or has no such entry.
  Exploration(const render::RenderOptions& options, bool points_given, std::uint32_t seed,
              const ifs::PaletteEnvironment& palettes);

  const std::optional<std::string>& File() const { return options_.ifs; }
  // The entries of the file; empty for the program's fern.
  const std::vector<ifs::Entry>& Entries() const { return *entries_; }
  std::size_t EntryIndex() const { return entry_index_; }
  const ifs::Entry* Entry() const;
  // The entry's name as the file has it, or "fern".
  std::string EntryName() const;
  bool ThreeD() const;
  const render::RenderOptions& Options() const { return options_; }
  std::uint32_t Seed() const { return seed_; }
  PixelSize Size() const;
  // The points of a drawing: --points, or the points a pixel times the pixels.
  std::uint64_t Budget() const;
  double BudgetPerPixel() const;
  // The palette's number or FILE:NUMBER, as --palette takes it; none without a palette.
  const std::optional<std::string>& PaletteText() const { return palette_text_; }

  // The settings of the next drawing.
  std::shared_ptr<const DrawingSetup> Setup() const;

  // A definition file read anew, on its first entry; the view fitted and the views gone.
  void OpenFile(const std::string& path);
  void ChooseEntry(std::size_t index);
  // A view, remembered for Back; the one before it too.
  void SetView(const ifs::Region& region);
  void Fit();
  // Back to the view before the last; false when there is none.
  bool Back();
  // A new size for the picture; the view is the caller's to keep.
  void SetSize(PixelSize size);
  void SetViewKeepingHistory(const ifs::Region& region);
  void SetStyle(render::Style style);
  void SetColoring(render::MapColoring coloring);
  // The palette that --palette would name by `text`; none for no palette.
  void SetPalette(const std::optional<std::string>& text);
  void SetGamma(double gamma);
  void SetExposure(double exposure);
  void SetSupersample(std::uint32_t supersample);
  void SetRotation(const std::optional<render::Rotation>& rotation);
  void SetPerspective(const std::optional<double>& distance);
  void SetBudgetPerPixel(double points);

 private:
  ViewChoice CurrentView() const { return {options_.view, options_.fit}; }
  void Apply(const ViewChoice& choice);
  // The options fern-render takes for what the settings mean.
  render::RenderOptions Effective() const;

  std::shared_ptr<const std::vector<ifs::Entry>> entries_;
  std::size_t entry_index_ = 0;
  render::RenderOptions options_;
  std::uint32_t seed_;
  ifs::PaletteEnvironment palettes_;
  std::optional<std::string> palette_text_;
  std::optional<render::PaletteOfOptions> palette_;
  std::optional<std::uint64_t> points_;  // --points as given, until the budget is changed
  double per_pixel_ = 100;
  std::vector<ViewChoice> history_;
};

}  // namespace explorer
