#pragma once
// A render in progress, from a plan to its picture: drawn to the end at once (fern-render), or
// further round by round, read between rounds and cancelled from another thread (the explorer).
// The chains of a drawing taken in rounds are those of one drawing of the last round's points,
// so its picture is the same.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "fern/memory_canvas.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/points_picture.hpp"
#include "ifs/view.hpp"
#include "render/plan.hpp"
#include "render/round.hpp"

namespace render {

// What a drawing makes, before it is shaded: the program's fern as a press draws it, onto the
// one-byte canvas; the samples an entry's points visit; or the hit counts of either.
using Picture = std::variant<fern::IndexedCanvas, ifs::PointsPicture, ifs::DensityPicture>;

class Drawing {
 public:
  // The blank picture of the plan, the paint box cleared for the fern's points. A plan in a view
  // has its view, or the extent it is fitted to (HullExtent, MeasureExtent). Throws ifs::Error
  // for a picture the library refuses, std::bad_alloc when memory runs out.
  explicit Drawing(const Plan& plan);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // Draws on until the chains have drawn `points` in all (at most the plan's), on the plan's
  // threads. Returns false when cancelled, after which the drawing cannot go on. Throws the
  // ifs::Error of the first chain whose points leave the finite numbers.
  bool DrawTo(std::uint64_t points, const ProgressReport& report = nullptr);

  // From any thread: a DrawTo in progress, or the next one, stops within a few milliseconds.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

  // The picture so far; read it only between calls of DrawTo.
  const Picture& GetPicture() const;
  std::uint64_t PointsDrawn() const { return drawn_; }

  class Kind;  // how each kind of picture is drawn

 private:
  std::unique_ptr<Kind> kind_;
  std::uint64_t final_points_;
  std::atomic<bool> cancelled_{false};
  std::uint64_t drawn_ = 0;
  bool started_ = false;
};

// The extent of the attractor as shown, from the maps alone (the convex hull of the attractor of
// the entry, or of the fern, turned and in perspective where the plan says so), at almost no
// cost. nullopt where the hull cannot be found (a map that may not contract) or has no bounds as
// shown (a viewer within it): then MeasureExtent.
std::optional<ifs::Region> HullExtent(const Plan& plan);

// The extent of an entry's points as shown: the chains of the plan run once without a picture,
// so that a fitted view holds every point the drawing then plots.
ifs::Region MeasureExtent(const Plan& plan, const ProgressReport& report = nullptr);

}  // namespace render
