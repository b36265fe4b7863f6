/*
 * Finds the bump texture, and the "#" correction beside it, that belong to a texture name.
 * Construction lists the .thm and .dds files into tables and parses textures.ltx once. find_bump
 * then works from those tables, but reads and parses the matching .thm through read_ at each call,
 * so read_ must stay usable as long as the object. Every table is filled and searched by
 * texture_key, which makes names that differ in case, slashes or a .dds ending meet. Where both
 * sources describe a texture, its .thm decides over textures.ltx.
 */
#include "bumpmap/texture_descriptions.h"

#include <optional>
#include <system_error>
#include <utility>

#include "common/ascii_case.h"
#include "common/byte_cursor.h"
#include "common/file_open.h"

namespace bumpmap {

namespace {

// Bit 31 of a chunk id marks a compressed chunk.
constexpr std::uint32_t CHUNK_COMPRESSED = 0x80000000u;

// Views into the bytes given to find_chunks, valid only while those bytes live. An empty optional
// means that no chunk of that id with any content was seen.
struct ThmChunks {
  std::optional<std::span<const std::uint8_t>> kind, parameters, bump;
};

// The first chunk of each id read here, as the engine's chunk search finds
// it; a chunk of size 0 counts as missing, as there.
ThmError find_chunks(std::span<const std::uint8_t> file, ThmChunks& chunks) {
  common::ByteCursor cursor(file);
  while (cursor.remaining() > 0) {
    std::uint32_t id = 0, size = 0;
    std::span<const std::uint8_t> payload;
    // Eight bytes of header, then the payload. The walk goes on to the end of the file even when
    // all three chunks are found, so three stray bytes after the last chunk also end in
    // CHUNK_TRUNCATED.
    if (!cursor.read_u32(&id) || !cursor.read_u32(&size) || !cursor.read_bytes(size, &payload))
      return ThmError::CHUNK_TRUNCATED;
    // The flag is taken off before the ids are compared: 0x80000813 is matched as 0x0813.
    const std::uint32_t plain_id = id & ~CHUNK_COMPRESSED;
    std::optional<std::span<const std::uint8_t>>* slot = plain_id == THM_CHUNK_KIND         ? &chunks.kind
                                                         : plain_id == THM_CHUNK_PARAMETERS ? &chunks.parameters
                                                         : plain_id == THM_CHUNK_BUMP       ? &chunks.bump
                                                                                            : nullptr;
    if (slot == nullptr || slot->has_value() || size == 0) continue;
    // Tested only once the chunk is known to be wanted, so a compressed chunk of another id, a
    // repeated one or an empty one does not make the file unreadable.
    if ((id & CHUNK_COMPRESSED) != 0) return ThmError::COMPRESSED_CHUNK;
    *slot = payload;
  }
  return ThmError::NONE;
}

std::string_view trimmed(std::string_view text) {
  const std::string_view blanks = " \t\r\n";
  // For " a b " the first non-blank is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters remain,
  // inner blank included. The result is a view into the same text.
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The position of `needle` in `text`, without regard to ASCII case.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (common::equal_ignoring_case(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// BUMP of "bump_mode[use:BUMP]" in an .ltx value; empty for another mode.
std::string bump_of_value(std::string_view value) {
  constexpr std::string_view MODE = "bump_mode[";
  const std::size_t start = find_ignoring_case(value, MODE);
  if (start == std::string_view::npos) return {};
  std::string_view mode = value.substr(start + MODE.size());
  // Without a closing bracket find gives npos, and the rest of the value is taken as the mode.
  mode = mode.substr(0, mode.find(']'));
  constexpr std::string_view USE = "use:";
  // "use:" must follow the bracket directly, in any case; blanks are dropped only around the name
  // after it.
  if (mode.size() < USE.size() || !common::equal_ignoring_case(mode.substr(0, USE.size()), USE)) return {};
  return std::string(trimmed(mode.substr(USE.size())));
}

// The whole file at `path`, or nothing.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  std::FILE* file = common::open_file(path.string().c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before the file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

// Checks run in a fixed order and the first failure is returned, with the description holding
// whatever was filled up to then; use it only after NONE. A file without a bump chunk is valid and
// leaves has_bump_chunk unset. The parameters chunk has to be present, but its content is not
// looked at.
ThmError read_thm(std::span<const std::uint8_t> file, ThmDescription& description) {
  description = ThmDescription{};
  ThmChunks chunks;
  if (ThmError error = find_chunks(file, chunks); error != ThmError::NONE) return error;
  if (!chunks.kind) return ThmError::KIND_MISSING;
  if (chunks.kind->size() != 4) return ThmError::KIND_SIZE;
  description.kind = common::load_u32(chunks.kind->data());
  if (!chunks.parameters) return ThmError::PARAMETERS_MISSING;
  if (!chunks.bump) return ThmError::NONE;
  common::ByteCursor bump(*chunks.bump);
  description.has_bump_chunk = true;
  if (!bump.read_f32(&description.virtual_height) || !bump.read_u32(&description.bump_mode))
    return ThmError::BUMP_CHUNK_TRUNCATED;
  const char* name = nullptr;
  if (!bump.read_stringz(&name)) return ThmError::BUMP_NAME_UNTERMINATED;
  if (description.bump_mode > THM_BUMP_USE_PARALLAX) return ThmError::UNKNOWN_BUMP_MODE;
  // The name must be terminated in every mode, but it is kept, and required not to be blank, only
  // when the mode uses a bump.
  if (description.names_bump()) {
    description.bump_name = name;
    if (trimmed(description.bump_name).empty()) return ThmError::BUMP_NAME_EMPTY;
  }
  return ThmError::NONE;
}

const char* thm_error_text(ThmError error) {
  switch (error) {
    case ThmError::NONE:
      return "no error";
    case ThmError::UNREADABLE:
      return "the file cannot be read";
    case ThmError::CHUNK_TRUNCATED:
      return "a chunk runs past the end of the file";
    case ThmError::COMPRESSED_CHUNK:
      return "a chunk is stored compressed, which is not read";
    case ThmError::KIND_MISSING:
      return "the kind chunk (0x0813) is missing";
    case ThmError::KIND_SIZE:
      return "the kind chunk (0x0813) is not 4 bytes";
    case ThmError::PARAMETERS_MISSING:
      return "the texture parameters chunk (0x0812) is missing";
    case ThmError::BUMP_CHUNK_TRUNCATED:
      return "the bump chunk (0x0817) is too short for its height and mode";
    case ThmError::BUMP_NAME_UNTERMINATED:
      return "the bump name in chunk 0x0817 has no terminating zero";
    case ThmError::UNKNOWN_BUMP_MODE:
      return "the bump mode in chunk 0x0817 is not 0 to 3";
    case ThmError::BUMP_NAME_EMPTY:
      return "the bump mode uses a bump but names none";
  }
  return "unknown error";
}

std::vector<LtxBumpLine> read_textures_ltx(std::string_view text) {
  std::vector<LtxBumpLine> lines;
  bool in_section = false;
  std::uint32_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so it is the line's number in the file,
    // from 1.
    ++number;
    line = trimmed(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      // "[name]" or "[name]:parents"
      const std::size_t close = line.find(']');
      // For "[Specification]:base" the bracket closes at 14 and the 13 characters from 1 are
      // compared. Any other header, or one without its bracket, ends the section; a later
      // "[specification]" opens it again.
      in_section = close != std::string_view::npos &&
                   common::equal_ignoring_case(trimmed(line.substr(1, close - 1)), "specification");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    const std::string_view name = trimmed(line.substr(0, equals));
    if (name.empty()) continue;
    // A line whose value names no bump is kept too, with an empty bump.
    lines.push_back({std::string(name), bump_of_value(line.substr(equals + 1)), number});
  }
  return lines;
}

// "\Act\Act_Face.DDS" becomes "act/act_face". Only ASCII letters are lowered, and a name of
// nothing but slashes gives an empty key.
std::string texture_key(std::string_view name) {
  name = trimmed(name);
  std::string key;
  key.reserve(name.size());
  for (char c : name) key += c == '\\' ? '/' : common::ascii_lower(c);
  const std::size_t first = key.find_first_not_of('/');
  key.erase(0, first == std::string::npos ? key.size() : first);
  if (common::ends_with_ignoring_case(key, ".dds")) key.resize(key.size() - 4);
  return key;
}

std::filesystem::path path_below(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path path = folder;
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    path /= std::filesystem::path(std::string(name.substr(0, slash)));
    // Needed before the next step: npos + 1 wraps to 0, which would remove nothing and repeat the
    // last part forever.
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return path;
}

TextureDescriptions::TextureDescriptions(const std::vector<std::string>& files, ReadFile read)
    : read_(std::move(read)) {
  for (const std::string& name : files) add_file(name);
  read_ltx();
}

// The reader holds its own copy of the folder, since it is called long after this constructor
// returns. An error while walking ends the listing with the files found so far, and a folder that
// cannot be opened gives empty tables.
TextureDescriptions::TextureDescriptions(const std::filesystem::path& textures_folder)
    : read_([textures_folder](const std::string& name) { return read_whole_file(path_below(textures_folder, name)); }) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(textures_folder, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) add_file(it->path().lexically_relative(textures_folder).generic_string());
  }
  read_ltx();
}

// The value keeps the name as listed, because that is what read_ is given. emplace leaves an
// existing entry alone, so of two names with the same key the first listed stays.
void TextureDescriptions::add_file(const std::string& name) {
  std::filesystem::path relative(name);
  const std::string extension = relative.extension().string();
  const bool thm = common::equal_ignoring_case(extension, ".thm");
  if (!thm && !common::equal_ignoring_case(extension, ".dds")) return;
  const std::string key = texture_key(relative.replace_extension().generic_string());
  (thm ? thm_files_ : dds_files_).emplace(key, name);
}

void TextureDescriptions::read_ltx() {
  if (const auto ltx = read_(std::string(TEXTURES_LTX))) {
    has_ltx_ = true;
    const std::string_view text(reinterpret_cast<const char*>(ltx->data()), ltx->size());
    // Assignment, unlike the emplace in add_file, lets the last line for a texture win, even when
    // that line names no bump.
    for (LtxBumpLine& line : read_textures_ltx(text)) ltx_[texture_key(line.texture)] = {std::move(line.bump)};
  }
}

BumpLookup TextureDescriptions::find_bump(std::string_view texture_name) const {
  const std::string key = texture_key(texture_name);
  BumpLookup lookup;
  if (const auto ltx = ltx_.find(key); ltx != ltx_.end() && !ltx->second.bump.empty()) {
    lookup.bump_name = ltx->second.bump;
    lookup.described_by = TEXTURES_LTX;
  }
  std::string thm_file;
  if (const auto thm = thm_files_.find(key); thm != thm_files_.end()) {
    thm_file = thm->second;
    lookup.thm_file = thm_file;
    const auto bytes = read_(thm->second);
    ThmDescription description;
    const ThmError error = bytes ? read_thm(*bytes, description) : ThmError::UNREADABLE;
    if (error != ThmError::NONE) {
      // Starts from a fresh lookup so that a bump already taken from textures.ltx is not reported:
      // a damaged .thm is never passed over in favour of the .ltx line.
      BumpLookup damaged;
      damaged.status = BumpStatus::DESCRIPTION_DAMAGED;
      damaged.described_by = thm->second;
      damaged.thm_error = error;
      damaged.thm_file = thm_file;
      return damaged;
    }
    // A .thm of another kind describes no texture, and leaves the line of
    // textures.ltx standing.
    if (description.kind == THM_KIND_TEXTURE) {
      // Replaces the .ltx name even with an empty one, so a texture .thm that uses no bump ends in
      // the "none" result below.
      lookup.bump_name = description.bump_name;
      lookup.described_by = thm->second;
    }
  }
  if (lookup.bump_name.empty()) {
    BumpLookup none;
    none.thm_file = thm_file;
    return none;
  }
  const std::string bump_key = texture_key(lookup.bump_name);
  const auto bump = dds_files_.find(bump_key);
  if (bump == dds_files_.end()) {
    // The bump's name and the file that described it stay in the result, so the caller can tell
    // which reference leads nowhere.
    lookup.status = BumpStatus::MISSING;
    return lookup;
  }
  lookup.bump_file = bump->second;
  // The "#" is part of the key: "act/face_bump#.dds" was filed under "act/face_bump#". Its absence
  // still leaves a usable bump_file.
  const auto correction = dds_files_.find(bump_key + "#");
  if (correction == dds_files_.end()) {
    lookup.status = BumpStatus::FOUND_WITHOUT_CORRECTION;
    return lookup;
  }
  lookup.correction_file = correction->second;
  lookup.status = BumpStatus::FOUND;
  return lookup;
}

}  // namespace bumpmap
