#pragma once
// Names in the games' files are bytes in the Windows code page of the
// machine that wrote them: cp1251 (Cyrillic) for the games' own archives,
// levels and most mods. Decoded to UTF-8 for people, glTF and file names,
// and encoded back when packing. The one byte cp1251 leaves undefined,
// 0x98, is taken as U+0098 both ways, so that every name decodes and comes
// back byte for byte. (A table of 128 code points, the same on every
// platform: the C library's iconv is not there on Windows.)

#include <optional>
#include <string>
#include <string_view>

namespace common {

std::string cp1251_to_utf8(std::string_view bytes);
// Empty when the text is not UTF-8 or has a character cp1251 lacks.
std::optional<std::string> utf8_to_cp1251(std::string_view utf8);

}  // namespace common
