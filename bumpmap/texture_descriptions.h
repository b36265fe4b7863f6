#pragma once
// Which bump pair belongs to a texture: the engine's texture descriptions,
// read in this order, a later one replacing an earlier one for the same
// texture:
//   1. textures/textures.ltx, section [specification], lines
//        NAME = bump_mode[use:BUMP], material[F]
//      (only a mode that begins "use:" names a bump);
//   2. every textures/**/NAME.thm, a chunked file (u32 id, u32 size
//      headers, as in a model file): chunk 0x0813 holds the kind (a u32,
//      1 for a texture), chunk 0x0812 the texture's parameters (it must be
//      there), chunk 0x0817 an f32 (virtual height), a u32 bump mode (0
//      and 1: none, 2: use, 3: use with parallax) and the zero-terminated
//      bump name.
// NAME and BUMP are relative to textures/, without extension; names match
// without regard to case, with "\" as "/". The pair is BUMP.dds and
// BUMP#.dds.
//
// Not read: textures.ltx's #include lines and section inheritance, and
// .thm chunks stored compressed (the file is refused as damaged).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bumpmap {

// ---------------------------------------------------------------------------
// .thm files.

enum class ThmError {
  NONE,
  UNREADABLE,              // the file cannot be opened or read
  CHUNK_TRUNCATED,         // a chunk header or payload runs past the end of the file
  COMPRESSED_CHUNK,        // one of the chunks read here is stored compressed
  KIND_MISSING,            // no chunk 0x0813
  KIND_SIZE,               // chunk 0x0813 is not 4 bytes
  PARAMETERS_MISSING,      // no chunk 0x0812
  BUMP_CHUNK_TRUNCATED,    // chunk 0x0817 is shorter than its height and mode
  BUMP_NAME_UNTERMINATED,  // the bump name has no zero byte within chunk 0x0817
  UNKNOWN_BUMP_MODE,       // a bump mode above 3
  BUMP_NAME_EMPTY,         // a mode that uses a bump, without its name
};

// What the engine's chunk ids are.
inline constexpr std::uint32_t THM_CHUNK_PARAMETERS = 0x0812;
inline constexpr std::uint32_t THM_CHUNK_KIND = 0x0813;
inline constexpr std::uint32_t THM_CHUNK_BUMP = 0x0817;
inline constexpr std::uint32_t THM_KIND_TEXTURE = 1;
inline constexpr std::uint32_t THM_BUMP_USE = 2;
inline constexpr std::uint32_t THM_BUMP_USE_PARALLAX = 3;

struct ThmDescription {
  std::uint32_t kind = 0;
  bool has_bump_chunk = false;
  float virtual_height = 0;
  std::uint32_t bump_mode = 0;
  std::string bump_name;  // as stored; empty unless the mode uses a bump

  bool names_bump() const { return bump_mode == THM_BUMP_USE || bump_mode == THM_BUMP_USE_PARALLAX; }
};

// Reads a .thm file held in memory. Every size is checked against the bytes
// that remain before it is used.
ThmError read_thm(std::span<const std::uint8_t> file, ThmDescription& description);
// What a ThmError means, for a message.
const char* thm_error_text(ThmError error);

// ---------------------------------------------------------------------------
// textures.ltx.

struct LtxBumpLine {
  std::string texture;  // NAME, as written
  std::string bump;     // BUMP, as written; empty when the mode names none
  std::uint32_t line = 0;  // 1-based line number in the file
};

// The lines of section [specification] (any case) of a textures.ltx held
// in memory, in file order. Comments (";" to the end of the line), blank
// lines and lines without "=" are passed over.
std::vector<LtxBumpLine> read_textures_ltx(std::string_view text);

// A texture name as the descriptions compare it: ASCII lower case, "\" as
// "/", surrounding blanks and leading "/" dropped, a ".dds" end taken off.
std::string texture_key(std::string_view name);

// ---------------------------------------------------------------------------
// The lookup.

enum class BumpStatus {
  NO_BUMP,            // no description names a bump for the texture
  FOUND,              // BUMP.dds and BUMP#.dds are both there
  FOUND_WITHOUT_CORRECTION,  // BUMP.dds is there, BUMP#.dds is not: it decodes without the correction
  MISSING,            // a bump is named, but BUMP.dds is not there
  DESCRIPTION_DAMAGED,  // the texture's .thm cannot be read: see thm_error (the texture gets no bump)
};

// What a lookup found. Files are named as the folder's listing names them
// below the folder ("wood/board_bump.dds", "/" between components, each
// as listed): whoever listed the folder (the folders on disk, a game
// folder's listing, an archive) knows where each is.
struct BumpLookup {
  BumpStatus status = BumpStatus::NO_BUMP;
  std::string bump_name;        // BUMP as the description writes it; empty for NO_BUMP
  std::string described_by;     // the .thm or textures.ltx that named it (or the damaged .thm)
  std::string bump_file;        // BUMP.dds, when FOUND or FOUND_WITHOUT_CORRECTION
  std::string correction_file;  // BUMP#.dds, when FOUND
  ThmError thm_error = ThmError::NONE;  // for DESCRIPTION_DAMAGED
  // The texture's own .thm, when it has one (read whatever it holds).
  std::string thm_file;
};

// The name of a textures/ folder's textures.ltx.
inline constexpr std::string_view TEXTURES_LTX = "textures.ltx";

// The path on disk of a file that a listing names below `folder`: each
// component appended in turn, as a walk of the folder names it.
std::filesystem::path path_below(const std::filesystem::path& folder, std::string_view name);

// The descriptions of one textures/ folder: made once per folder (it reads
// textures.ltx and takes the listing of the .thm and .dds files below the
// folder; .thm files are read when a texture is looked up), then asked per
// texture. Thread-safe once made, as far as its reader is.
class TextureDescriptions {
 public:
  // The bytes of a file of the folder, by its name below it
  // ("textures.ltx", "wood/board.thm"); none when it cannot be read.
  using ReadFile = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;

  // The regular files below the folder (at any depth), named below it,
  // those that come first preferred where names differ only in case, and
  // how to read one. A folder without textures.ltx, or none at all, gives
  // no descriptions; nothing here fails.
  TextureDescriptions(const std::vector<std::string>& files, ReadFile read);
  // The folder on disk, listed and read there.
  explicit TextureDescriptions(const std::filesystem::path& textures_folder);

  // The pair of a texture named as a model names it ("wood\\wood_board").
  BumpLookup find_bump(std::string_view texture_name) const;

  // True when the folder's textures.ltx was read.
  bool has_ltx() const { return has_ltx_; }

 private:
  void add_file(const std::string& name);
  void read_ltx();

  struct LtxEntry {
    std::string bump;
  };
  ReadFile read_;
  std::unordered_map<std::string, LtxEntry> ltx_;
  std::unordered_map<std::string, std::string> thm_files_;
  std::unordered_map<std::string, std::string> dds_files_;
  bool has_ltx_ = false;
};

}  // namespace bumpmap
