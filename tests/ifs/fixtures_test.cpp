// The classic entries of the fixtures, drawn end to end as a command line would draw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/palette.hpp"
#include "ifs/shader.hpp"

namespace ifs {
namespace {

// The path is passed to the parser as well, so a fault in a fixture is reported with its file and
// line. IFS_FIXTURES has to be defined by the build as the directory of the fixtures.
std::vector<Entry> Fixture(const std::string& name) {
  const std::string path = std::string(IFS_FIXTURES) + "/" + name;
  return ParseDefinitionFile(ReadDefinitionFile(path), path);
}

// Measures the extent on `chains` chains and draws them again into `picture`.
template <class Picture>
View FitAndDraw(const Entry& entry, const SampleGrid& grid, std::uint64_t points,
                std::uint32_t chains, auto make_picture, std::optional<Picture>& picture) {
  // Both passes use the same seed, number of points and chains, so the second visits the very
  // points that were measured. With other values, points could land outside the fitted view.
  ExtentSink extent;
  PlotChains(entry, {1, points, chains}, extent);
  const View view = View::Fitting(extent.Extent(), grid);
  // The picture needs the view, which exists only after the first pass; that is why the caller
  // hands over an empty optional and a function to fill it.
  picture.emplace(make_picture(view));
  PlotChains(entry, {1, points, chains}, *picture);
  return view;
}

TEST(Fixtures, ListTheClassicEntries) {
  EXPECT_EQ(ListEntries(Fixture("classic.ifs")),
            "fern\t4\t2D\nbinary\t3\t2D\ncoral\t4\t2D\ncrystal\t7\t2D\ndragon\t2\t2D\n"
            "floor\t8\t2D\nkoch\t4\t2D\nspiral\t2\t2D\nswirl\t2\t2D\ntree\t4\t2D\n"
            "triangle\t3\t2D\nzigzag\t2\t2D\n");
  EXPECT_EQ(ListEntries(Fixture("pyramid.ifs")), "pyramid\t4\t3D\n");
}

TEST(Fixtures, EveryEntryFillsItsFittedViewCentred) {
  std::vector<Entry> entries = Fixture("classic.ifs");
  entries.push_back(Fixture("pyramid.ifs")[0]);
  const SampleGrid grid(300, 200, 1);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    std::optional<PointsPicture> picture;
    FitAndDraw(
        entry, grid, 50'000, 3, [](const View& v) { return PointsPicture(v); }, picture);
    // The bounds start inverted, so the first lit sample sets all four. A blank picture would
    // leave them as they are, and the sums below would even come out at 299 and 199; the check
    // that one axis is filled is what catches it.
    int left = 300, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (!picture->Lit()[grid.SampleIndex(x, y)]) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    // The extent spans columns 6 to 294 or rows 4 to 196 of the picture plane, 2 % of each side
    // left out; its last points fall in the samples that start there, or just before.
    EXPECT_GE(left, 5);
    EXPECT_LE(right, 294);
    EXPECT_GE(top, 3);
    EXPECT_LE(bottom, 196);
    // One filled axis is enough: an entry's shape seldom matches 3 to 2, so the other axis may
    // have wider margins.
    EXPECT_TRUE((left >= 5 && left <= 6 && right >= 293) || (top >= 3 && top <= 4 && bottom >= 195))
        << left << " " << right << " " << top << " " << bottom;
    // Columns run from 0 to 299, so a centred picture has bounds that add up to 299, such as 6 and
    // 293. The tolerance lets the sum be off by one.
    EXPECT_NEAR(left + right, 299, 1.5);
    EXPECT_NEAR(top + bottom, 199, 1.5);
  }
}

TEST(Fixtures, TheSameBytesEveryRun) {
  // The fixture spells the name in lower case, so this also relies on selection ignoring case.
  const Entry fern = SelectEntry(Fixture("classic.ifs"), "FERN", "classic.ifs");
  // Each call measures, draws and shades from scratch, so the second result cannot borrow anything
  // from the first.
  auto draw = [&] {
    std::optional<DensityPicture> picture;
    FitAndDraw(
        fern, SampleGrid(200, 150, 2), 200'000, 2,
        [&](const View& v) { return DensityPicture(v, MapColors(fern.maps.size())); }, picture);
    const Shader shader(*picture, Shading{.depth = 16, .gamma = 2.2});
    std::vector<std::uint8_t> bytes(shader.RowBytes() * shader.Height());
    for (std::uint32_t y = 0; y < shader.Height(); ++y) {
      shader.Row(y, std::span(bytes).subspan(y * shader.RowBytes()));
    }
    return bytes;
  };
  const std::vector<std::uint8_t> first = draw();
  EXPECT_EQ(draw(), first);
  // Two black pictures would be equal too, so this makes sure that something was drawn.
  EXPECT_GT(std::ranges::count_if(first, [](std::uint8_t b) { return b != 0; }), 1000);
}

}  // namespace
}  // namespace ifs
