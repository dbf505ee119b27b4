/*
 * Turns a stored form description into live components on an existing form. ReadComponentStream
 * decodes the bytes into a tree, and FormBuilder then walks it depth first, creating each
 * component through the class registry and setting its properties before going down to its
 * children. Loaded runs only after the whole tree is built. The first fault ends the work with
 * EReadError, and what was set or created until then stays on the form.
 */
#include "platform/component_stream.hpp"

#include <set>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "platform/class_registry.hpp"

namespace {

std::string Label(const form::Object& object) {
  return object.name.empty() ? "a " + object.class_name : "component " + object.name;
}

// Builds the form from the decoded tree; every fault names its place in the stream.
class FormBuilder {
 public:
  // Holds only a reference, so the form must outlive the builder.
  explicit FormBuilder(TForm& form) : form_(form) {}

  void Build(const form::Object& root) {
    if (root.class_name != form_.ClassName()) {
      Fail(Label(root), "", root.origin.offset,
           "the stream describes a " + root.class_name + ", not a " +
               std::string(form_.ClassName()));
    }
    form_.Name = root.name;
    SetProperties(form_, root);
    CreateChildren(form_, root);
    // Creation order puts a parent before its children, and the form comes last, so its Loaded can
    // count on every component being complete.
    for (TComponent* component : created_) component->Loaded();
    form_.Loaded();
  }

 private:
  [[noreturn]] static void Fail(const std::string& component, std::string_view property,
                                std::size_t offset, const std::string& problem) {
    throw EReadError(form::DescribeStreamFault(component, property, offset, problem));
  }

  void SetProperties(TComponent& component, const form::Object& object) {
    for (const form::Property& property : object.properties) {
      switch (SetPublishedProperty(component, property.name, property.value, form_)) {
        case TSetPropertyResult::kDone:
          break;
        case TSetPropertyResult::kUnknownProperty:
          Fail(Label(object), property.name, property.name_origin.offset,
               object.class_name + " has no such property");
        case TSetPropertyResult::kWrongType:
          Fail(Label(object), property.name, property.value_origin.offset,
               std::string("the value, ") + form::ValueKindName(property.value) +
                   ", is of the wrong type or out of range for it");
        case TSetPropertyResult::kUnknownMethod:
          Fail(Label(object), property.name, property.value_origin.offset,
               std::string(form_.ClassName()) + " has no published method " +
                   std::get<TIdent>(property.value).name);
      }
    }
  }

  void CreateChildren(TComponent& parent, const form::Object& object) {
    if (object.children.empty()) return;
    // Null for a parent that is not windowed. That is a fault only if a child turns out to be a
    // control; other components may be nested there.
    auto* container = dynamic_cast<TWinControl*>(&parent);
    for (const form::Object& child : object.children) {
      const TComponentFactory factory = FindClass(child.class_name);
      // The form owns components of every depth; nesting in the stream decides only the visual
      // parent.
      std::unique_ptr<TComponent> made = factory ? factory(&form_) : nullptr;
      if (made == nullptr) {
        Fail(Label(child), "", child.origin.offset,
             "the class " + child.class_name + " is not registered");
      }
      // Ownership passes before the checks below, so a component refused by one of them is still
      // freed with the form.
      TComponent* component = form_.InsertComponent(std::move(made));
      created_.push_back(component);
      if (!child.name.empty()) {
        // The set is shared by all levels of the recursion, so a name must be unique in the whole
        // form, not just among siblings. Unnamed components skip this check.
        if (!names_.insert(child.name).second) {
          Fail(Label(child), "", child.name_origin.offset,
               "the form already has a component of that name");
        }
        component->Name = child.name;
        Store(*component, child);
      }
      if (auto* control = dynamic_cast<TControl*>(component)) {
        if (container == nullptr) {
          Fail(Label(child), "", child.origin.offset,
               "its parent, " + Label(object) + ", cannot hold controls");
        }
        control->SetParent(container);
      }
      SetProperties(*component, child);
      CreateChildren(*component, child);
    }
  }

  // A component whose name matches a published field goes into that field.
  void Store(TComponent& component, const form::Object& child) {
    // A name that matches no field is no fault: the component is then reachable only through the
    // form's lists.
    for (const TPublishedField& field : form_.PublishedFields()) {
      if (field.name != child.name) continue;
      if (!field.assign(form_, &component)) {
        Fail(Label(child), "", child.origin.offset,
             "the field " + child.name + " of " + std::string(form_.ClassName()) +
                 " cannot hold a " + child.class_name);
      }
      return;
    }
  }

  TForm& form_;
  std::vector<TComponent*> created_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace

void ReadComponentStream(std::span<const std::uint8_t> stream, TForm& form) {
  form::Object root;
  try {
    root = form::DecodeFormStream(stream);
  } catch (const form::StreamError& error) {
    // Callers have one exception type to catch, whether decoding or building failed.
    throw EReadError(error.what());
  }
  FormBuilder(form).Build(root);
}
