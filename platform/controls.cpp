/*
 * Gives controls their published properties, their place in a parent's child list and their
 * keyboard order. SetParent keeps parent_ and the parent's controls_ in step, and
 * ControlsInTabOrder later reads that list. Each property table is built once, on first use, from
 * the base class's table.
 */
#include "platform/controls.hpp"

#include <algorithm>
#include <limits>

std::span<const TPublishedProperty> TControl::PublishedProperties() const {
  static const auto properties = InheritProperties(
      TComponent::PublishedProperties(), {
                                             PublishedProperty("Left", &TControl::Left),
                                             PublishedProperty("Top", &TControl::Top),
                                             PublishedProperty("Width", &TControl::Width),
                                             PublishedProperty("Height", &TControl::Height),
                                             PublishedProperty("Caption", &TControl::Caption),
                                         });
  return properties;
}

void TControl::SetParent(TWinControl* parent) {
  // Leaving the old list first means that setting the same parent again moves the control to the
  // end instead of listing it twice. A null parent just detaches it.
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

std::span<const TPublishedProperty> TWinControl::PublishedProperties() const {
  static const auto properties = InheritProperties(
      TControl::PublishedProperties(), {PublishedProperty("TabOrder", &TWinControl::TabOrder)});
  return properties;
}

std::vector<TWinControl*> ControlsInTabOrder(const TWinControl& parent) {
  std::vector<TWinControl*> windowed;
  for (TControl* control : parent.Controls()) {
    if (auto* child = dynamic_cast<TWinControl*>(control)) windowed.push_back(child);
  }
  // Negative orders sort as the largest int: 2, -1, 0 are visited as 0, 2, -1.
  const auto key = [](const TWinControl* c) {
    return c->TabOrder < 0 ? std::numeric_limits<int>::max() : c->TabOrder;
  };
  std::ranges::stable_sort(windowed, {}, key);
  return windowed;
}

std::span<const TPublishedProperty> TButton::PublishedProperties() const {
  static const auto properties = InheritProperties(
      TWinControl::PublishedProperties(), {PublishedProperty("OnClick", &TButton::OnClick)});
  return properties;
}

void TButton::Click() {
  // Calling an empty std::function throws, so a button without a handler must skip the call.
  if (OnClick) OnClick(this);
}
