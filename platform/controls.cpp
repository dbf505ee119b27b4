#include "platform/controls.hpp"

#include <algorithm>

#include "platform/forms.hpp"

TSetPropertyResult TControl::SetProperty(std::string_view name, const TPropertyValue& value,
                                         TForm& form) {
  if (name == "Left") return AssignInteger(value, Left);
  if (name == "Top") return AssignInteger(value, Top);
  if (name == "Width") return AssignInteger(value, Width);
  if (name == "Height") return AssignInteger(value, Height);
  if (name == "Caption") return AssignString(value, Caption);
  return TComponent::SetProperty(name, value, form);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

TSetPropertyResult TWinControl::SetProperty(std::string_view name, const TPropertyValue& value,
                                            TForm& form) {
  if (name == "TabOrder") return AssignInteger(value, TabOrder);
  return TControl::SetProperty(name, value, form);
}

TSetPropertyResult TButton::SetProperty(std::string_view name, const TPropertyValue& value,
                                        TForm& form) {
  if (name == "OnClick") {
    const auto* method = std::get_if<TIdent>(&value);
    if (method == nullptr) return TSetPropertyResult::kWrongType;
    TNotifyEvent handler = form.MethodAddress(method->name);
    if (!handler) return TSetPropertyResult::kUnknownMethod;
    OnClick = std::move(handler);
    return TSetPropertyResult::kDone;
  }
  return TWinControl::SetProperty(name, value, form);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}
