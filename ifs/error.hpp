#pragma once
// What the library throws: one sentence for the user, naming what is wrong and where.
// ReadError means the file could not be read at all; every other Error is about its content or
// about what was asked of it.

#include <stdexcept>

namespace ifs {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReadError : public Error {
 public:
  using Error::Error;
};

}  // namespace ifs
