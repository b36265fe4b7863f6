// The game folder conversion's record (OUT/conversion-record.json) read
// from arbitrary bytes. Besides not crashing, a record that reads must
// write a text that reads back to the same text: nothing read is lost or
// changed on the way.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gamedata/conversion_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gamedata::ConversionRecord record;
  if (!record.parse(std::string(reinterpret_cast<const char*>(data), size))) {
    if (!record.outputs.empty()) std::abort();
    return 0;
  }
  const std::string text = record.text();
  gamedata::ConversionRecord again;
  if (!again.parse(text) || again.text() != text) std::abort();
  return 0;
}
