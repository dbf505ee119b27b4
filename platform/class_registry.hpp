#pragma once
// Component classes by name, so that a form description can create its components.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/classes.hpp"

// Makes a component to be owned by `owner`, which the caller gives it.
using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner)>;

// Registers (or replaces) the class `name`. TButton and TPaintBox are registered from the start.
void RegisterClass(std::string_view name, TComponentFactory factory);
// The factory of class `name`, or an empty one when no such class is registered.
TComponentFactory FindClass(std::string_view name);
