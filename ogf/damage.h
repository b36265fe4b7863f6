#pragma once
// What a walk finds damaged in a file, as values. The printer alone decides
// what is damage (model_printer.h): printed in line, each is one of the
// dump's and conversion mode's "!!! ..." lines (model_text::damage_line);
// kept, it is what a caller records without reading printed text (the
// game folder conversion refuses a damaged model with its first).

#include <cstdint>
#include <string_view>

namespace ogf {

struct Damage {
  enum class Kind : std::uint8_t {
    SHORT_PAYLOAD,           // chunk `chunk_id` holds only `got` of the `wanted` `item` (a count, a size or a
                             // fixed-size head reached past its bytes; `got` whole items were used)
    TRACKS_PAST_RECORD,      // in chunk `chunk_id`, the tracks of motion `motion_id` run past its declared end
    STRING_PAST_PAYLOAD,     // in chunk `chunk_id`, the `item` (a name) runs past the payload
    INCORRECT_HEADER_BLOCK,  // the header's format version is not the one the file was read as
  };
  Kind kind = Kind::SHORT_PAYLOAD;
  std::uint32_t chunk_id = 0;
  std::uint64_t got = 0;
  std::uint64_t wanted = 0;
  std::string_view item;  // one of model_text's ITEM_ names
  std::uint32_t motion_id = 0;
  bool operator==(const Damage&) const = default;
};

}  // namespace ogf
