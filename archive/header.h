#pragma once
// Chunk 666's text (archive-facts section 6): ini lines, of which the
// engine reads the [header] section: auto_load (true when on, yes, true or
// 1, any case), entry_point (where the files mount), and for multiplayer
// level_name and level_ver. Lines end at CR or LF; ';' and '//' start
// comments; section names are lower-cased; keys and values trimmed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

struct HeaderField {
  std::string key;
  std::string value;
};

struct ArchiveHeader {
  std::string text;                 // the chunk's bytes
  bool has_section = false;         // a [header] section is there
  std::vector<HeaderField> fields;  // its lines, in order

  // The value of a key of [header] (the last one given), or null.
  const std::string* value(std::string_view key) const;
  // Empty when there is no auto_load.
  std::optional<bool> auto_load() const;
};

ArchiveHeader parse_header(std::string_view text);

// The folder below $fs_root$ that an entry point mounts the files in, with
// a '\' at its end ("gamedata\"), or "" for $fs_root$ itself: "gamedata"
// (any case) is "gamedata\"; "$alias$\rest" is "rest" (the alias is
// ignored, as today's engine does). Empty for a text the engine cannot
// take (no '$' first, or no backslash).
std::optional<std::string> entry_point_folder(std::string_view entry_point);

// The [header] the packer writes, with CR LF line ends.
std::string header_text(std::string_view entry_point);

}  // namespace archive
