// Prints the answers of the Windows resource look-up to the shared cases.

#include <cstdio>

#include "tests/win32/resource_lookup_cases.hpp"

int main() {
  std::fputs(lookup_cases::Report().c_str(), stdout);
  return 0;
}
