#pragma once
// The roots of the class layer: objects, components that own components, event handlers, and the
// by-name property setting through which a form is built from its stored description.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
  // The class's own name as written in a form description, e.g. "TButton".
  virtual std::string_view ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A value as a form description stores it. An identifier names a method or an enumeration value.
struct TIdent {
  std::string name;
  friend bool operator==(const TIdent&, const TIdent&) = default;
};
using TPropertyValue = std::variant<std::int64_t, std::string, TIdent, bool>;

enum class TSetPropertyResult { kDone, kUnknownProperty, kWrongType, kUnknownMethod };

class TForm;

class TComponent : public TObject {
 public:
  // The owner, if any, takes ownership and destroys this component with itself.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string_view ClassName() const override { return "TComponent"; }
  TComponent* Owner() const { return owner_; }
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

  std::string Name;

  // Sets a stored property by name. `form` is the form being built, through which method
  // names are bound. Subclasses handle their own properties and pass the rest on.
  virtual TSetPropertyResult SetProperty(std::string_view name, const TPropertyValue& value,
                                         TForm& form);
  // Called once all stored properties are set.
  virtual void Loaded() {}

 private:
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

// Helpers for SetProperty overrides: assign when the value has the property's type.
TSetPropertyResult AssignInteger(const TPropertyValue& value, int& field);
TSetPropertyResult AssignString(const TPropertyValue& value, std::string& field);
