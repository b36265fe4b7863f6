#pragma once
// fsgame.ltx (archive-facts section 10): the lines that say which folders
// the engine scans, in order, and where each alias points. The grammar is
// the engine's, and so are its refusals:
//   - lines end at CR or LF, a run of them ends one line, but a line break
//     at the very start of the file is a line of its own (which fails);
//   - a line of 4095 bytes or more is refused;
//   - a line whose first character is ';' is a comment; nothing else is;
//   - "alias = value": the alias before the first '=', the value up to a
//     second '='; both trimmed of every character up to and including the
//     space at both ends; the alias lower-cased;
//   - the value is split at '|' into recurse | notify | root | add |
//     default-ext | caption, each trimmed; the count stops at the first
//     empty field, and at least 3 are needed;
//   - recurse and notify are true only for exactly on, yes, true or 1;
//   - $build_copy$ lines are skipped; an alias given twice is refused;
//     $app_data_root$ must be there at the end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

struct FsLine {
  std::size_t line_number = 0;  // from 1
  std::string alias;            // "$game_data$", lower case
  bool recurse = false;
  bool notify = false;
  std::string root;             // an earlier alias, or a folder path
  std::string add;              // "" when not given
};

enum class FsError {
  NONE,
  LEADING_LINE_BREAK,  // the file starts with CR or LF
  LINE_TOO_LONG,       // 4095 bytes or more
  TOO_FEW_FIELDS,      // fewer than 3 (a line of blanks or an indented comment too)
  DUPLICATE_ALIAS,
  NO_APP_DATA_ROOT,
};

struct FsParse {
  FsError error = FsError::NONE;
  std::size_t line_number = 0;  // the line that failed
  std::string text;             // its alias, or the line (cut to 80 bytes)
  std::vector<FsLine> lines;
};

FsParse parse_fsgame(std::string_view text);

// The file Call of Pripyat ships (28 lines, no line break at the end):
// what a game folder without an fsgame.ltx of its own is mounted with.
inline constexpr std::string_view DEFAULT_FSGAME =
    ";abbreviation           = recurs|notif|  root|                  add|        ext|            description\n"
    "$app_data_root$         = true|  false| $fs_root$|            _appdata_\\\n"
    "$arch_dir$              = false| false| $fs_root$\n"
    "$game_arch_mp$          = false| false| $fs_root$|            mp\\\n"
    "$arch_dir_levels$       = false| false| $fs_root$|            levels\\\n"
    "$arch_dir_resources$    = false| false| $fs_root$|            resources\\\n"
    "$arch_dir_localization$ = false| false| $fs_root$|            localization\\\n"
    "$arch_dir_patches$      = false| true|  $fs_root$|            patches\\\n"
    "$game_data$             = false| true|  $fs_root$|            gamedata\\\n"
    "$game_ai$               = true|  false| $game_data$|          ai\\\n"
    "$game_spawn$            = true|  false| $game_data$|          spawns\\\n"
    "$game_levels$           = true|  false| $game_data$|          levels\\\n"
    "$game_meshes$           = true|  true|  $game_data$|          meshes\\|       *.ogf;*.omf|   Game Object files\n"
    "$game_anims$            = true|  true|  $game_data$|          anims\\|        *.anm;*.anms|  Animation files\n"
    "$game_dm$               = true|  true|  $game_data$|          meshes\\|       *.dm|          Detail Model files\n"
    "$game_shaders$          = true|  true|  $game_data$|          shaders\\\n"
    "$game_sounds$           = true|  true|  $game_data$|          sounds\\\n"
    "$game_textures$         = true|  true|  $game_data$|          textures\\\n"
    "$game_config$           = true|  false| $game_data$|          configs\\\n"
    "$game_weathers$         = true|  false| $game_config$|        environment\\weathers\n"
    "$game_weather_effects$  = true|  false| $game_config$|        environment\\weather_effects\n"
    "$textures$              = true|  true|  $game_data$|          textures\\\n"
    "$level$                 = false| false| $game_levels$\n"
    "$game_scripts$          = true|  false| $game_data$|          scripts\\|      *.script|      Game script files\n"
    "$logs$                  = true|  false| $app_data_root$|      logs\\\n"
    "$screenshots$           = true|  false| $app_data_root$|      screenshots\\\n"
    "$game_saves$            = true|  false| $app_data_root$|      savedgames\\\n"
    "$downloads$             = false| false| $app_data_root$";

}  // namespace archive
