#include "platform/forms.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/component_stream.hpp"
#include "platform/resources.hpp"

bool RequireDerivedFormResource = false;

TSetPropertyResult TForm::SetProperty(std::string_view name, const TPropertyValue& value,
                                      TForm& form) {
  if (name == "ClientWidth") return AssignInteger(value, ClientWidth);
  if (name == "ClientHeight") return AssignInteger(value, ClientHeight);
  if (name == "LCLVersion") return AssignString(value, LCLVersion);
  const TSetPropertyResult result = TWinControl::SetProperty(name, value, form);
  if (result == TSetPropertyResult::kDone) {
    width_stored_ |= name == "Width";
    height_stored_ |= name == "Height";
  }
  return result;
}

void TForm::Loaded() {
  // A stored client size sizes the window only where the size itself was not stored.
  if (!width_stored_) Width = ClientWidth;
  if (!height_stored_) Height = ClientHeight;
  ClientWidth = Width;
  ClientHeight = Height;
}

TNotifyEvent TForm::MethodAddress(std::string_view name) {
  for (const TPublishedMethod& method : PublishedMethods()) {
    if (method.name == name) {
      return [this, call = method.call](TObject* sender) { call(*this, sender); };
    }
  }
  return {};
}

void TForm::InitInheritedComponent() {
  std::string resource(ClassName());
  std::transform(resource.begin(), resource.end(), resource.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const auto stream = FindResourceData(TResourceType::kRcData, resource);
  if (!stream) {
    if (RequireDerivedFormResource && ClassName() != "TForm") {
      throw EResNotFound("Form resource \"" + resource + "\" of class " +
                         std::string(ClassName()) + " not found.");
    }
    return;
  }
  ReadComponentStream(*stream, *this);
}
