// The texture descriptions' readers on arbitrary bytes: the same bytes as a
// .thm file and as the text of a textures.ltx. Besides not crashing, a .thm
// that reads must name a bump exactly when its mode uses one, and every
// textures.ltx line read must have a texture name and a line number within
// the text.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "bumpmap/texture_descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bumpmap::ThmDescription description;
  const bumpmap::ThmError error = bumpmap::read_thm(std::span<const std::uint8_t>(data, size), description);
  if (error == bumpmap::ThmError::NONE && description.names_bump() == description.bump_name.empty()) std::abort();
  if (error != bumpmap::ThmError::NONE && bumpmap::thm_error_text(error)[0] == '\0') std::abort();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines_in_text = 1;
  for (char c : text) lines_in_text += c == '\n';
  for (const bumpmap::LtxBumpLine& line : bumpmap::read_textures_ltx(text)) {
    if (line.texture.empty() || line.line == 0 || line.line > lines_in_text) std::abort();
    bumpmap::texture_key(line.texture);
  }
  return 0;
}
