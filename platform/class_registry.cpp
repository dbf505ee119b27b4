/*
 * Holds one map from class name to factory for the whole program, which RegisterClass writes and
 * FindClass reads.
 */
#include "platform/class_registry.hpp"

#include <map>
#include <string>

#include "platform/controls.hpp"

namespace {
std::map<std::string, TComponentFactory, std::less<>>& Registry() {
  // Built on the first call, so a registration made during another file's static initialization
  // already finds the map with its built-in entries.
  static std::map<std::string, TComponentFactory, std::less<>> registry{
      {"TButton",
       [](TComponent* owner) -> std::unique_ptr<TComponent> {
         return std::make_unique<TButton>(owner);
       }},
      {"TPaintBox",
       [](TComponent* owner) -> std::unique_ptr<TComponent> {
         return std::make_unique<TPaintBox>(owner);
       }},
  };
  return registry;
}
}  // namespace

void RegisterClass(std::string_view name, TComponentFactory factory) {
  Registry().insert_or_assign(std::string(name), std::move(factory));
}

TComponentFactory FindClass(std::string_view name) {
  const auto found = Registry().find(name);
  return found == Registry().end() ? TComponentFactory{} : found->second;
}
