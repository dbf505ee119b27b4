// Any bytes either read as definition entries that keep their promises or give one sentence that
// says where the file is wrong and cannot drive the terminal that shows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ifs/catalogue.hpp"
#include "ifs/chain.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"
#include "tests/fuzz/printable.hpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Discard {
  void operator()(ifs::Point, std::size_t) const {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ifs::Entry> entries;
  try {
    entries = ifs::ParseDefinitionFile(text, "f.ifs");
  } catch (const ifs::Error& error) {
    const std::string_view message = error.what();
    Check(message.starts_with("f.ifs:") && Printable(message));
    return 0;
  }
  Check(!entries.empty() && entries.size() <= ifs::kMaxEntries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ifs::Entry& entry = entries[i];
    Check(!entry.name.empty() && entry.name.size() <= ifs::kMaxNameBytes && Printable(entry.name));
    Check(!entry.maps.empty() && entry.maps.size() <= ifs::kMaxMaps);
    Check(entry.source.starts_with(entry.name) && entry.source.ends_with('}'));
    // The kept text reads back as the same entry.
    const std::vector<ifs::Entry> again = ifs::ParseDefinitionFile(entry.source, "f.ifs");
    Check(again.size() == 1 && again[0].maps == entry.maps &&
          again[0].dimensions == entry.dimensions);
    if (i < 4) {
      Check(&ifs::SelectEntry(entries, entry.name, "f.ifs") <= &entry);
      try {
        ifs::Chain chain(entry, 1);
        Discard discard;
        chain.Plot(100, discard);
      } catch (const ifs::Error& error) {
        Check(Printable(error.what()));
      }
    }
  }
  Check(!ifs::ListEntries(entries).empty());
  return 0;
}
