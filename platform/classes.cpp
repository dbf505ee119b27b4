#include "platform/classes.hpp"

#include <algorithm>
#include <limits>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner != nullptr) owner->components_.emplace_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, newest first, each leaving its owner's list as it goes.
  while (!components_.empty()) {
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last->owner_ = nullptr;
  }
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    const auto self = std::find_if(siblings.begin(), siblings.end(),
                                   [this](const auto& c) { return c.get() == this; });
    if (self != siblings.end()) {
      self->release();  // being destroyed already, by someone other than the owner
      siblings.erase(self);
    }
  }
}

TSetPropertyResult TComponent::SetProperty(std::string_view name, const TPropertyValue& value,
                                           TForm&) {
  if (name == "Name") return AssignString(value, Name);
  return TSetPropertyResult::kUnknownProperty;
}

TSetPropertyResult AssignInteger(const TPropertyValue& value, int& field) {
  const auto* integer = std::get_if<std::int64_t>(&value);
  if (integer == nullptr || *integer < std::numeric_limits<int>::min() ||
      *integer > std::numeric_limits<int>::max()) {
    return TSetPropertyResult::kWrongType;
  }
  field = static_cast<int>(*integer);
  return TSetPropertyResult::kDone;
}

TSetPropertyResult AssignString(const TPropertyValue& value, std::string& field) {
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return TSetPropertyResult::kWrongType;
  field = *text;
  return TSetPropertyResult::kDone;
}
