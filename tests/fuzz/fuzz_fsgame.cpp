// fsgame.ltx parsed from arbitrary bytes. Besides not crashing: a file
// that parses has $app_data_root$, no alias twice, every alias in lower
// case, and a root on every line.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "archive/fsgame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const archive::FsParse parse = archive::parse_fsgame(text);
  if (parse.error != archive::FsError::NONE) {
    if (!parse.lines.empty()) std::abort();
    return 0;
  }
  std::set<std::string> aliases;
  for (const archive::FsLine& line : parse.lines) {
    if (line.root.empty() || !aliases.insert(line.alias).second) std::abort();
    for (char c : line.alias)
      if (c >= 'A' && c <= 'Z') std::abort();
  }
  if (!aliases.count("$app_data_root$")) std::abort();
  return 0;
}
