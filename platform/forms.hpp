#pragma once
// Forms, their published fields and methods, and the application object that creates them from
// their stored descriptions and runs the message loop.

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.hpp"

// When true, creating a form of a class derived from TForm requires its stored description (the
// RCDATA resource named after the class in upper case); a missing one is an error.
extern bool RequireDerivedFormResource;

// Raised when a resource is not found.
class EResNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Raised when a stored form description cannot be read.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field of a form that the description fills in by component name.
struct TPublishedField {
  std::string_view name;
  // Stores `component` in the field; false when its class does not fit the field's type.
  std::function<bool(TForm& form, TComponent* component)> assign;
};
// A method of a form that the description binds to an event by name.
struct TPublishedMethod {
  std::string_view name;
  std::function<void(TForm& form, TObject* sender)> call;
};

template <class Form, class Component>
TPublishedField PublishedField(std::string_view name, Component* Form::*field) {
  return {name, [field](TForm& form, TComponent* component) {
            auto* typed = dynamic_cast<Component*>(component);
            if (typed == nullptr) return false;
            static_cast<Form&>(form).*field = typed;
            return true;
          }};
}
template <class Form>
TPublishedMethod PublishedMethod(std::string_view name, void (Form::*method)(TObject*)) {
  return {name,
          [method](TForm& form, TObject* sender) { (static_cast<Form&>(form).*method)(sender); }};
}
template <class Form>
TPublishedMethod PublishedMethod(std::string_view name, void (Form::*method)()) {
  return {name, [method](TForm& form, TObject*) { (static_cast<Form&>(form).*method)(); }};
}

// The window system's side of a form, made by the backend when the form is first shown.
class TFormHandle {
 public:
  virtual ~TFormHandle() = default;
};

// A top-level window. Its Width and Height are the client area's size, the frame and caption bar
// coming on top; Left and Top place the window as a whole on the screen.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner) : TWinControl(owner) {}
  std::string_view ClassName() const override { return "TForm"; }
  std::span<const TPublishedProperty> PublishedProperties() const override;
  // Sizes the window from a stored client size where its Width or Height was not stored.
  void Loaded() override;

  // The stored client size; once loaded, Width and Height.
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The version of the class library that wrote the description.
  std::string LibraryVersion;

  // The published parts of the class, looked up by name while the description is read.
  virtual std::span<const TPublishedField> PublishedFields() const { return {}; }
  virtual std::span<const TPublishedMethod> PublishedMethods() const { return {}; }
  // The handler bound to `name`, or an empty one when the class publishes no such method.
  TNotifyEvent MethodAddress(std::string_view name);

  // Builds the form's components and properties from its stored description.
  void InitInheritedComponent();

  // Shows the form's window, making it first if need be.
  void Show();
  // Asks the window to close; closing the main form ends the message loop.
  void Close();

  // The backend's window, or null before the form is first shown.
  TFormHandle* Handle() const { return handle_.get(); }
  void SetHandle(std::unique_ptr<TFormHandle> handle) { handle_ = std::move(handle); }

 private:
  bool width_stored_ = false;
  bool height_stored_ = false;
  std::unique_ptr<TFormHandle> handle_;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  std::string_view ClassName() const override { return "TApplication"; }

  void Initialize();
  // Creates a form of class Form from its stored description and stores it in `reference`; the
  // first form created becomes the main form. A failure is reported and ends the program.
  template <class Form>
  void CreateForm(Form*& reference) {
    CreateFormWith([&reference](TComponent* owner) -> std::unique_ptr<TForm> {
      auto form = std::make_unique<Form>(owner);
      reference = form.get();
      return form;
    });
  }
  // Shows the main form and dispatches messages until it is closed.
  void Run();

  TForm* MainForm() const { return main_form_; }

  struct Native;  // the backend's connection to the window system

 private:
  void CreateFormWith(const std::function<std::unique_ptr<TForm>(TComponent* owner)>& make);
  TForm* main_form_ = nullptr;
  std::unique_ptr<Native> native_;
};

extern TApplication* Application;
