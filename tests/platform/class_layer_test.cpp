// The class layer's own rules: the order of keyboard focus and the tables of published
// properties through which a description sets a component.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.hpp"
#include "platform/forms.hpp"

namespace {

// Compares the focus order that ControlsInTabOrder reports with a table of expected child indices,
// then checks the published property tables by listing their names and by setting values through
// SetPublishedProperty. The components are built directly in code, and each refused setting is
// told apart by its result value.
TEST(TabOrder, VisitsWindowedChildrenByTabOrderThoseWithoutOneLast) {
  struct Case {
    const char* what;
    std::vector<int> tab_orders;  // of the buttons, in child order; kPaintBox for a paint box
    std::vector<int> expected;    // child indices in focus order
  };
  // A marker rather than a tab order: the loop tests for it first, so it must differ from every
  // order used in the cases, -1 for unset included.
  constexpr int kPaintBox = -100;
  // In {-1, 3, -1, 1}, child 3 has order 1 and child 1 has order 3, so they lead; children 0 and 2
  // are unset and follow in child order, giving {3, 1, 0, 2}.
  const Case cases[] = {
      {"child order when equal", {0, 0, 0}, {0, 1, 2}},
      {"by tab order", {2, 0, 1}, {1, 2, 0}},
      {"unset after set", {-1, 0}, {1, 0}},
      {"unset keep child order", {-1, 3, -1, 1}, {3, 1, 0, 2}},
      {"paint boxes take no focus", {kPaintBox, 1, kPaintBox, 0}, {3, 1}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so that no children of an earlier case are counted.
    TForm form(nullptr);
    std::vector<TControl*> children;
    for (const int tab_order : c.tab_orders) {
      TControl* child = nullptr;
      if (tab_order == kPaintBox) {
        child = form.InsertComponent(std::make_unique<TPaintBox>(&form));
      } else {
        auto* button = form.InsertComponent(std::make_unique<TButton>(&form));
        button->TabOrder = tab_order;
        child = button;
      }
      child->SetParent(&form);
      children.push_back(child);
    }
    std::vector<int> order;
    for (const TWinControl* control : ControlsInTabOrder(form)) {
      // A control that is not among the children would give children.size(), an index no case
      // expects, so it fails the comparison.
      order.push_back(static_cast<int>(std::find(children.begin(), children.end(), control) -
                                       children.begin()));
    }
    EXPECT_EQ(order, c.expected);
  }
}

// Keeps the order of the table, so the comparisons below check the sequence as well as the names.
std::vector<std::string> Names(const TComponent& component) {
  std::vector<std::string> names;
  for (const TPublishedProperty& property : component.PublishedProperties()) {
    names.emplace_back(property.name);
  }
  return names;
}

TEST(PublishedProperties, EachClassAddsItsOwnToWhatItInherits) {
  TForm form(nullptr);
  TButton button(nullptr);
  TPaintBox box(nullptr);
  using Names_ = std::vector<std::string>;
  EXPECT_EQ(Names(box), (Names_{"Name", "Left", "Top", "Width", "Height", "Caption"}));
  EXPECT_EQ(Names(button),
            (Names_{"Name", "Left", "Top", "Width", "Height", "Caption", "TabOrder", "OnClick"}));
  // The form's own Width and Height take the place of the inherited ones.
  EXPECT_EQ(Names(form), (Names_{"Name", "Left", "Top", "Width", "Height", "Caption", "TabOrder",
                                 "ClientWidth", "ClientHeight", "LibraryVersion"}));
}

TEST(PublishedProperties, SetByNameCheckingKindAndRange) {
  TForm form(nullptr);
  TButton button(nullptr);
  struct Case {
    const char* name;
    TPropertyValue value;
    TSetPropertyResult result;
  };
  // 1 << 31 is 2147483648, one past the largest 32-bit signed integer, and is refused as a wrong
  // type. OnClick tells a string from an identifier: only the identifier gets as far as the
  // unknown method. LibraryVersion is published by the form, not by a button.
  const Case cases[] = {
      {"Left", std::int64_t{-7}, TSetPropertyResult::kDone},
      {"Caption", std::string("Go"), TSetPropertyResult::kDone},
      {"TabOrder", std::int64_t{3}, TSetPropertyResult::kDone},
      {"Width", std::int64_t{1} << 31, TSetPropertyResult::kWrongType},
      {"Top", std::string("1"), TSetPropertyResult::kWrongType},
      {"Caption", true, TSetPropertyResult::kWrongType},
      {"OnClick", std::string("Handler"), TSetPropertyResult::kWrongType},
      {"OnClick", TIdent{"Handler"}, TSetPropertyResult::kUnknownMethod},
      {"Colour", std::int64_t{1}, TSetPropertyResult::kUnknownProperty},
      {"LibraryVersion", std::string("1"), TSetPropertyResult::kUnknownProperty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetPublishedProperty(button, c.name, c.value, form), c.result);
  }
  // The cases share one button, so "Go" also shows that the later refused boolean left the caption
  // alone.
  EXPECT_EQ(button.Left, -7);
  EXPECT_EQ(button.Caption, "Go");
  EXPECT_EQ(button.TabOrder, 3);
  EXPECT_EQ(button.Width, 0) << "an out-of-range value changed the field";
  EXPECT_FALSE(button.OnClick);
}

}  // namespace
