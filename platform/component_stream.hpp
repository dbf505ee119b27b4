#pragma once
// Reading a stored form description (a binary component stream beginning with "TPF0") into a
// form: the root object's properties are set on the form, its child objects are created by class
// name, named, made children of the form, stored in the form's published fields, and given their
// properties; event properties are bound to the form's published methods by name.

#include <cstdint>
#include <span>

#include "platform/forms.hpp"

// Throws EReadError with one sentence naming the component, the property and the byte offset.
void ReadComponentStream(std::span<const std::uint8_t> stream, TForm& form);
