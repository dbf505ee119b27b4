/*
 * Carries a stored value from a property's name to the C++ field behind it, and takes component
 * trees down. SetPublishedProperty finds the entry in the component's own table, checks the
 * value's kind and calls the entry's setter, which for integers and strings ends in AssignInteger
 * or AssignString. InheritProperties builds the tables of derived classes, so one lookup covers
 * inherited properties too.
 */
#include "platform/classes.hpp"

#include <algorithm>
#include <limits>
#include <variant>

TComponent::~TComponent() {
  // Each child leaves the list and loses its owner before it is destroyed, so its destructor
  // cannot reach this half-destroyed component through Owner().
  while (!components_.empty()) {
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last->owner_ = nullptr;
  }
}

std::span<const TPublishedProperty> TComponent::PublishedProperties() const {
  static const TPublishedProperty properties[] = {PublishedProperty("Name", &TComponent::Name)};
  return properties;
}

TSetPropertyResult SetPublishedProperty(TComponent& component, std::string_view name,
                                        const TPropertyValue& value, TForm& form) {
  const auto properties = component.PublishedProperties();
  const auto property = std::ranges::find(properties, name, &TPublishedProperty::name);
  if (property == properties.end()) return TSetPropertyResult::kUnknownProperty;
  // The setters read the value with std::get, which throws on any other alternative, so the kinds
  // must match here first.
  const bool fits =
      (property->kind == TPropertyKind::kInteger && std::holds_alternative<std::int64_t>(value)) ||
      (property->kind == TPropertyKind::kString && std::holds_alternative<std::string>(value)) ||
      (property->kind == TPropertyKind::kEvent && std::holds_alternative<TIdent>(value));
  if (!fits) return TSetPropertyResult::kWrongType;
  return property->set(component, value, form);
}

std::vector<TPublishedProperty> InheritProperties(std::span<const TPublishedProperty> inherited,
                                                  std::initializer_list<TPublishedProperty> own) {
  std::vector<TPublishedProperty> properties(inherited.begin(), inherited.end());
  for (const TPublishedProperty& property : own) {
    const auto same = std::ranges::find(properties, property.name, &TPublishedProperty::name);
    // Replacing in place keeps names unique: inherited {A, B} with own {B, C} gives {A, own B, C}.
    if (same != properties.end()) {
      *same = property;
    } else {
      properties.push_back(property);
    }
  }
  return properties;
}

TSetPropertyResult AssignInteger(const TPropertyValue& value, int& field) {
  const std::int64_t integer = std::get<std::int64_t>(value);
  if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max()) {
    return TSetPropertyResult::kWrongType;
  }
  field = static_cast<int>(integer);
  return TSetPropertyResult::kDone;
}

TSetPropertyResult AssignString(const TPropertyValue& value, std::string& field) {
  field = std::get<std::string>(value);
  return TSetPropertyResult::kDone;
}
