/*
 * Connects a form to its stored description. InitInheritedComponent finds the resource by class
 * name and hands its bytes to the component reader together with the form. The property table
 * carries stored values into fields, and event names resolve through BindEvent and MethodAddress.
 * The Width and Height entries also raise flags, from which Loaded decides which stored size
 * counts.
 */
#include "platform/forms.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/component_stream.hpp"
#include "platform/resources.hpp"

bool RequireDerivedFormResource = false;

std::span<const TPublishedProperty> TForm::PublishedProperties() const {
  // Width and Height note that they were stored, for Loaded.
  const auto size = [](std::string_view name, int TForm::*field, bool TForm::*stored) {
    return TPublishedProperty{
        name, TPropertyKind::kInteger,
        [field, stored](TComponent& component, const TPropertyValue& value, TForm&) {
          auto& form = static_cast<TForm&>(component);
          const TSetPropertyResult result = AssignInteger(value, form.*field);
          // The flag is only ever raised: a value that AssignInteger turns down leaves it as it
          // was.
          form.*stored |= result == TSetPropertyResult::kDone;
          return result;
        }};
  };
  // Built on the first call and shared by every form, so entries hold member pointers and never a
  // particular form.
  static const auto properties =
      InheritProperties(TWinControl::PublishedProperties(),
                        {
                            size("Width", &TForm::Width, &TForm::width_stored_),
                            size("Height", &TForm::Height, &TForm::height_stored_),
                            PublishedProperty("ClientWidth", &TForm::ClientWidth),
                            PublishedProperty("ClientHeight", &TForm::ClientHeight),
                            PublishedProperty("LibraryVersion", &TForm::LibraryVersion),
                        });
  return properties;
}

void TForm::Loaded() {
  // The fallbacks must run before the copies back. With only ClientWidth = 400 stored, both end at
  // 400; with Width = 500 stored as well, both end at 500.
  if (!width_stored_) Width = ClientWidth;
  if (!height_stored_) Height = ClientHeight;
  ClientWidth = Width;
  ClientHeight = Height;
}

TSetPropertyResult BindEvent(const TPropertyValue& value, TForm& form, TNotifyEvent& event) {
  TNotifyEvent handler = form.MethodAddress(std::get<TIdent>(value).name);
  // An unknown name returns before the assignment, so the event keeps its previous handler.
  if (!handler) return TSetPropertyResult::kUnknownMethod;
  event = std::move(handler);
  return TSetPropertyResult::kDone;
}

TNotifyEvent TForm::MethodAddress(std::string_view name) {
  for (const TPublishedMethod& method : PublishedMethods()) {
    if (method.name == name) {
      // The handler holds this form's address and must not be called once the form is gone.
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
      throw EResNotFound("Form resource \"" + resource + "\" of class " + std::string(ClassName()) +
                         " not found.");
    }
    return;
  }
  ReadComponentStream(*stream, *this);
}
