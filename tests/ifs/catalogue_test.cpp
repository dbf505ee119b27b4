/*
 * Checks the listing of parsed entries and their selection by name. Successful selections are
 * compared by address, so SelectEntry must return a reference into the entries it was given, not a
 * copy. Failed ones go through SelectionError, which turns the thrown message into a string to
 * compare whole.
 */
#include "ifs/catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ifs/definition_file.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

// A 2D map takes seven numbers and a 3D map thirteen, the weight last, so Fern's fourteen make two
// maps.
const std::vector<Entry> kEntries = ParseDefinitionFile(
    "Fern { 1 0 0 1 0 0 0.5  0 0 0 0 0 0 0.5 }\n"
    "pyramid (3D) { 1 0 0 0 1 0 0 0 1 0 0 0 1 }\n"
    "tree { 0 0 0 0 0 0 1 }\n",
    "t.ifs");

// An unexpected success gives "no error", which matches no expected message; an exception other
// than Error escapes and fails the test.
std::string SelectionError(std::span<const Entry> entries, std::optional<std::string_view> name) {
  try {
    SelectEntry(entries, name, "t.ifs");
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

TEST(Catalogue, ListsNameMapsAndDimensionsByTabs) {
  EXPECT_EQ(ListEntries(kEntries), "Fern\t2\t2D\npyramid\t1\t3D\ntree\t1\t2D\n");
}

TEST(Catalogue, SelectsByNameWithoutRegardToCase) {
  EXPECT_EQ(&SelectEntry(kEntries, "PYRAMID", "t.ifs"), &kEntries[1]);
  EXPECT_EQ(&SelectEntry(kEntries, "fERN", "t.ifs"), &kEntries[0]);
  // One entry needs no name.
  EXPECT_EQ(&SelectEntry(std::span(kEntries).subspan(1, 1), std::nullopt, "t.ifs"), &kEntries[1]);
}

TEST(Catalogue, ComparesNamesBySimpleCaseFolding) {
  const std::vector<Entry> entries = ParseDefinitionFile(
      "fougère { 0 0 0 0 0 0 1 }\n"
      "Straße { 0 0 0 0 0 0 1 }\n"
      "ΣΠΕΙΡΑ { 0 0 0 0 0 0 1 }\n",
      "t.ifs");
  EXPECT_EQ(&SelectEntry(entries, "FOUGÈRE", "t.ifs"), &entries[0]);
  // Capital ẞ folds to the single character ß, so this matches where SS does not.
  EXPECT_EQ(&SelectEntry(entries, "STRAẞE", "t.ifs"), &entries[1]);
  EXPECT_EQ(&SelectEntry(entries, "σπειρα", "t.ifs"), &entries[2]);
  // ß is SS only by full case folding, which takes one character to two.
  EXPECT_EQ(SelectionError(entries, "STRASSE"),
            "t.ifs has no entry named 'STRASSE'; its entries are: fougère, Straße, ΣΠΕΙΡΑ");
}

TEST(Catalogue, AMissingNameListsTheNames) {
  EXPECT_EQ(SelectionError(kEntries, "dragon"),
            "t.ifs has no entry named 'dragon'; its entries are: Fern, pyramid, tree");
  // A prefix of Fern is not a match.
  EXPECT_EQ(SelectionError(kEntries, "fer"),
            "t.ifs has no entry named 'fer'; its entries are: Fern, pyramid, tree");
  EXPECT_EQ(SelectionError(kEntries, std::nullopt),
            "t.ifs holds 3 entries, so one must be named: Fern, pyramid, tree");
}

TEST(Catalogue, AMissingNameInAFileOfManyShowsTwentyNames) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "e" + std::to_string(i) + " { 0 0 0 0 0 0 1 }\n";
  const std::vector<Entry> entries = ParseDefinitionFile(text, "t.ifs");
  std::string names;
  // Names e0 to e19, each with its trailing comma, lead straight into the count of the rest: 25 -
  // 20 = 5.
  for (int i = 0; i < 20; ++i) names += "e" + std::to_string(i) + ", ";
  EXPECT_EQ(SelectionError(entries, "dragon"),
            "t.ifs has no entry named 'dragon'; its entries are: " + names +
                "and 5 more; --list shows them all");
}

}  // namespace
}  // namespace ifs
