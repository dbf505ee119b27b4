#pragma once
// One virtual screen and the Wine prefix for a group of tests, shared by the tests of the group.

#include <memory>

#include "tests/win32/wine_session.hpp"

namespace wine_test {

// Big enough for the window at its designed place, x = 1024, enlarged to show all of it.
inline constexpr int kScreenWidth = 2048;
inline constexpr int kScreenHeight = 1536;

struct Session {
  VirtualDisplay screen{kScreenWidth, kScreenHeight};
  Wine wine{screen};
  Session() { wine.EnsurePrefix(); }
  std::string Display() const { return screen.Name(); }
};

}  // namespace wine_test
