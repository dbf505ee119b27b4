#pragma once
// The main window as designed: the one expectation of every test of its description, whether it
// checks a decoded stream (the program's, the Windows executable's) or a form built from one.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_tree.hpp"
#include "platform/controls.hpp"
#include "platform/forms.hpp"
#include "tests/platform/form1_double.hpp"

namespace designed {

struct StoredProperty {
  std::string name;
  form::Value value;
};
struct StoredComponent {
  std::string name;
  std::string class_name;
  std::vector<StoredProperty> properties;  // in the order they are stored
};

// Form1, then its children in order, each with every property it stores.
inline const std::vector<StoredComponent>& Form1() {
  using I = std::int64_t;
  static const std::vector<StoredComponent> components = {
      {"Form1",
       "TForm1",
       {{"Left", I{1024}},
        {"Top", I{17}},
        {"Width", I{320}},
        {"Height", I{240}},
        {"Caption", std::string("Form1")},
        {"ClientWidth", I{0}},
        {"ClientHeight", I{0}},
        {"LibraryVersion", std::string("1.2.6.0")}}},
      {"Fern",
       "TButton",
       {{"Left", I{288}},
        {"Top", I{600}},
        {"Width", I{75}},
        {"Height", I{25}},
        {"Caption", std::string("Fern")},
        {"OnClick", form::Identifier{"FernClick"}},
        {"TabOrder", I{0}}}},
      {"PaintBox1",
       "TPaintBox",
       {{"Left", I{8}}, {"Top", I{8}}, {"Width", I{624}}, {"Height", I{592}}}},
  };
  return components;
}

inline void ExpectStored(const form::Object& object, const StoredComponent& expected) {
  SCOPED_TRACE(expected.name);
  EXPECT_EQ(object.name, expected.name);
  EXPECT_EQ(object.class_name, expected.class_name);
  ASSERT_EQ(object.properties.size(), expected.properties.size());
  for (std::size_t i = 0; i < expected.properties.size(); ++i) {
    EXPECT_EQ(object.properties[i].name, expected.properties[i].name);
    EXPECT_EQ(object.properties[i].value, expected.properties[i].value)
        << expected.properties[i].name;
  }
}

// A decoded description holds Form1 with exactly its two children and nothing more.
inline void ExpectDesignedTree(const form::Object& root) {
  const auto& components = Form1();
  ExpectStored(root, components[0]);
  ASSERT_EQ(root.children.size(), components.size() - 1);
  for (std::size_t i = 1; i < components.size(); ++i) {
    ExpectStored(root.children[i - 1], components[i]);
    EXPECT_TRUE(root.children[i - 1].children.empty());
  }
}

// The value a built component holds for a stored property.
inline form::Value BuiltValue(const TComponent& component, const std::string& property) {
  const auto& control = dynamic_cast<const TControl&>(component);
  const std::map<std::string, std::function<form::Value()>> read = {
      {"Left", [&] { return form::Value{std::int64_t{control.Left}}; }},
      {"Top", [&] { return form::Value{std::int64_t{control.Top}}; }},
      {"Width", [&] { return form::Value{std::int64_t{control.Width}}; }},
      {"Height", [&] { return form::Value{std::int64_t{control.Height}}; }},
      {"Caption", [&] { return form::Value{control.Caption}; }},
      {"TabOrder",
       [&] {
         return form::Value{std::int64_t{dynamic_cast<const TWinControl&>(control).TabOrder}};
       }},
      {"ClientWidth",
       [&] { return form::Value{std::int64_t{dynamic_cast<const TForm&>(control).ClientWidth}}; }},
      {"ClientHeight",
       [&] { return form::Value{std::int64_t{dynamic_cast<const TForm&>(control).ClientHeight}}; }},
      {"LibraryVersion",
       [&] { return form::Value{dynamic_cast<const TForm&>(control).LibraryVersion}; }},
  };
  const auto found = read.find(property);
  if (found == read.end()) {
    ADD_FAILURE() << "no reading of " << property;
    return {};
  }
  return found->second();
}

// A form built from the description: every stored value in place, the children in order and
// owned by the form, the button bound to FernClick. The stored client size of 0 x 0 resized
// nothing, and reads back as the client area's.
inline void ExpectDesignedForm(TForm1Double& form) {
  const auto& components = Form1();
  ASSERT_NE(form.Fern, nullptr);
  ASSERT_NE(form.PaintBox1, nullptr);
  const TComponent* built[] = {&form, form.Fern, form.PaintBox1};
  for (std::size_t i = 0; i < components.size(); ++i) {
    SCOPED_TRACE(components[i].name);
    EXPECT_EQ(built[i]->Name, components[i].name);
    EXPECT_EQ(built[i]->ClassName(), components[i].class_name);
    for (const StoredProperty& property : components[i].properties) {
      if (property.name == "OnClick") continue;
      form::Value expected = property.value;
      if (property.name == "ClientWidth") expected = BuiltValue(form, "Width");
      if (property.name == "ClientHeight") expected = BuiltValue(form, "Height");
      EXPECT_EQ(BuiltValue(*built[i], property.name), expected) << property.name;
    }
  }
  const std::vector<TControl*> controls = {form.Fern, form.PaintBox1};
  EXPECT_EQ(form.Controls(), controls);
  ASSERT_EQ(form.Components().size(), 2u);
  EXPECT_EQ(form.Components()[0].get(), form.Fern);
  EXPECT_EQ(form.Components()[1].get(), form.PaintBox1);
  const int clicks = form.clicks;
  form.Fern->Click();
  EXPECT_EQ(form.clicks, clicks + 1);
}

}  // namespace designed
