#pragma once
// An entry's name as a path below an output folder. Nothing is ever
// written outside it, and nothing a Windows file system cannot hold is
// written anywhere, so an extraction gives the same files on every
// platform: a name is refused when a part of it is "..", when it starts
// with '\' or '/', has a drive letter or ':' anywhere, a NUL or another
// control character, one of <>:"|?*, a part that is empty or ends in a
// dot or a blank, or a part that Windows reserves for a device (CON, PRN,
// AUX, NUL, COM1..COM9, LPT1..LPT9, with any extension, in any case).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace archive {

enum class NameRefusal {
  NONE,
  NUL_CHARACTER,
  CONTROL_CHARACTER,
  LEADING_SEPARATOR,
  DRIVE,
  PARENT,
  EMPTY_PART,
  WINDOWS_CHARACTER,
  TRAILING_DOT_OR_BLANK,
  DEVICE_NAME,
};

// The reason an entry's name (UTF-8, '\' or '/' between parts; a folder's
// may end with one) may not be written, or NONE.
NameRefusal check_entry_name(std::string_view name);

// The name with '/' between parts and no separator at the end.
std::string relative_path_of(std::string_view name);

// A UTF-8 path as the file functions of this system take it: itself on
// POSIX; on Windows in the ANSI code page the C runtime uses, or empty
// when that code page lacks one of its characters.
std::optional<std::string> native_path(const std::string& utf8);

// A path from UTF-8 text, and back: every name a folder holds, on every
// system (wide on Windows).
std::filesystem::path path_of_utf8(std::string_view utf8);
std::string utf8_of_path(const std::filesystem::path& path);

}  // namespace archive
