#pragma once
// The roots of the class layer: objects, components that own components, event handlers, and the
// tables of published properties through which a form is built from its stored description.

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_tree.hpp"

class TObject {
 public:
  virtual ~TObject() = default;
  // The class's own name as written in a form description, e.g. "TButton".
  virtual std::string_view ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// The class layer's names for the values of the form library.
using TPropertyValue = form::Value;
using TIdent = form::Identifier;

enum class TPropertyKind { kInteger, kString, kEvent };
enum class TSetPropertyResult { kDone, kUnknownProperty, kWrongType, kUnknownMethod };

class TComponent;
class TForm;

// A property that a form description may set by name. `set` is given a value of the property's
// kind and the form being built, through which an event's method name is bound.
struct TPublishedProperty {
  std::string_view name;
  TPropertyKind kind;
  std::function<TSetPropertyResult(TComponent& component, const TPropertyValue& value, TForm& form)>
      set;
};

class TComponent : public TObject {
 public:
  // `owner` is the component that will own this one, once given it with InsertComponent.
  explicit TComponent(TComponent* owner) : owner_(owner) {}
  // Destroys the components this one owns, the newest first.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string_view ClassName() const override { return "TComponent"; }
  // The properties of the class, inherited ones included (see InheritProperties).
  virtual std::span<const TPublishedProperty> PublishedProperties() const;
  TComponent* Owner() const { return owner_; }
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

  // Takes ownership of `component`, which was made with this one as its owner, and returns it.
  template <class Component>
  Component* InsertComponent(std::unique_ptr<Component> component) {
    Component* inserted = component.get();
    components_.push_back(std::move(component));
    return inserted;
  }

  std::string Name;

  // Called once all stored properties are set.
  virtual void Loaded() {}

 private:
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

// Sets the published property `name` of `component`; kUnknownProperty when its class has none.
TSetPropertyResult SetPublishedProperty(TComponent& component, std::string_view name,
                                        const TPropertyValue& value, TForm& form);

// A class's table: its base's entries, then its own; an own entry replaces an inherited one of
// the same name.
std::vector<TPublishedProperty> InheritProperties(std::span<const TPublishedProperty> inherited,
                                                  std::initializer_list<TPublishedProperty> own);

// The setters behind PublishedProperty: an integer out of the field's range is kWrongType, an
// event's method that the form does not publish is kUnknownMethod.
TSetPropertyResult AssignInteger(const TPropertyValue& value, int& field);
TSetPropertyResult AssignString(const TPropertyValue& value, std::string& field);
TSetPropertyResult BindEvent(const TPropertyValue& value, TForm& form, TNotifyEvent& event);

// The entry of a property stored in `field` of `Class`: an integer, a string or an event.
template <class Class>
TPublishedProperty PublishedProperty(std::string_view name, int Class::*field) {
  return {name, TPropertyKind::kInteger,
          [field](TComponent& component, const TPropertyValue& value, TForm&) {
            return AssignInteger(value, static_cast<Class&>(component).*field);
          }};
}
template <class Class>
TPublishedProperty PublishedProperty(std::string_view name, std::string Class::*field) {
  return {name, TPropertyKind::kString,
          [field](TComponent& component, const TPropertyValue& value, TForm&) {
            return AssignString(value, static_cast<Class&>(component).*field);
          }};
}
template <class Class>
TPublishedProperty PublishedProperty(std::string_view name, TNotifyEvent Class::*field) {
  return {name, TPropertyKind::kEvent,
          [field](TComponent& component, const TPropertyValue& value, TForm& form) {
            return BindEvent(value, form, static_cast<Class&>(component).*field);
          }};
}
