/*
 * Splits a shader-list entry into its engine shader and textures, and tells from the third
 * texture's name whether the entry is light-mapped.
 */
#include "level/level.h"

#include "common/ascii_case.h"

namespace level {

ShaderEntry parse_shader_entry(std::string text) {
  ShaderEntry entry;
  entry.text = std::move(text);
  const std::size_t slash = entry.text.find('/');
  if (slash == std::string::npos) return entry;
  entry.usable = true;
  entry.engine_shader = entry.text.substr(0, slash);
  std::size_t start = slash + 1;
  // The piece after the last comma is pushed before the loop ends: "a/b,c" gives b and c, and "a/"
  // gives one empty texture.
  for (;;) {
    const std::size_t comma = entry.text.find(',', start);
    entry.textures.push_back(entry.text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return entry;
}

bool ShaderEntry::light_mapped() const {
  if (textures.size() < 3) return false;
  const std::string_view third = textures[2];
  return third.size() >= 4 && common::equal_ignoring_case(third.substr(0, 4), "lmap");
}

}  // namespace level
