#pragma once
// Names in archives are bytes in the Windows code page of the machine that
// packed them: cp1251 for the games' own archives and most mods
// (archive-facts section 5). Decoded to UTF-8 for people and for file
// names, and encoded back when packing. The one byte cp1251 leaves
// undefined, 0x98, is taken as U+0098 both ways, so that every name
// decodes and comes back byte for byte. (A table of 128 code points: the
// C library's iconv is not there on Windows.)

#include <optional>
#include <string>
#include <string_view>

namespace archive {

std::string cp1251_to_utf8(std::string_view bytes);
// Empty when the text is not UTF-8 or has a character cp1251 lacks.
std::optional<std::string> utf8_to_cp1251(std::string_view utf8);

}  // namespace archive
