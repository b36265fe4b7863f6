/*
 * Turns the record of a conversion into JSON text and back. text() writes one output a line, with
 * paths and warnings percent-escaped and each file as an array in which a value's position tells
 * what it is. load() reads the bytes from disk and hands them to parse(), which runs RecordReader
 * over them: a state machine on nesting depth, current key and item position that fills the
 * outputs map as it goes. Writer and reader share the name tables and the item counts, so a change
 * of layout has to be made on both sides at once.
 */
#include "gamedata/conversion_record.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "common/file_open.h"

namespace gamedata {

namespace {

using Json = nlohmann::json;

// RecordReader compares both with what it finds: a record under another key or with another number
// is refused whole, which load() reports as DAMAGED.
constexpr const char* FORMAT_KEY = "fictor gamedata record";
constexpr int FORMAT_VERSION = 1;

// Kinds are stored as words, so reordering the enum leaves existing records readable. Changing a
// word does not: enum_of() finds no match for the old one and the whole record is refused.
constexpr std::pair<OutputKind, const char*> KIND_NAMES[] = {
    {OutputKind::MODEL, "model"},             {OutputKind::TEXTURE, "texture"},
    {OutputKind::BUMP_NORMAL, "bump normal"}, {OutputKind::BUMP_GLOSS, "bump gloss"},
    {OutputKind::BUMP_HEIGHT, "bump height"}, {OutputKind::BUMP_SPECULAR, "bump specular"},
};
constexpr std::pair<Lookup::Rule, const char*> RULE_NAMES[] = {
    {Lookup::Rule::NEAREST_FILE, "nearest"}, {Lookup::Rule::NEAREST_FOLDER, "nearest folder"},
    {Lookup::Rule::FIRST_FILE, "first"},     {Lookup::Rule::EXACT_FILE, "exact"},
    {Lookup::Rule::LISTING, "listing"},
};

// Gives pure printable ASCII whatever bytes come in, which Json::dump() depends on, since it
// throws on text that is not UTF-8. "50% é" in UTF-8 becomes "50%25 %C3%A9": "%" is escaped too,
// or the way back would be ambiguous.
std::string escaped(const std::string& text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that a byte above 0x7F gives c >> 4 in 8..15 and not a negative index into HEX.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes escaped(). False means a "%" without two hex digits after it; `out` may then hold the
// part decoded so far, so callers give up on the record.
bool unescaped(const std::string& text, std::string& out) {
  if (text.find('%') == std::string::npos) {
    out = text;
    return true;
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "ab%4" the "%" is at 2, and 2 + 2 reaches the size
    // 4, so it is refused.
    if (i + 2 >= text.size()) return false;
    const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // For "%C3", high is 12 and low is 3, giving 12 * 16 + 3 = 195, the byte 0xC3.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The same, taking the text's storage where it holds no escape.
bool unescaped_from(std::string& text, std::string& out) {
  if (text.find('%') == std::string::npos) {
    out = std::move(text);
    return true;
  }
  return unescaped(text, out);
}

// [path, size, time], and for an archived file its volume and entry after
// them: [..., volume, volume size, volume device, volume node, offset,
// stored, crc] (crc -1 for a layout that has none).
constexpr std::size_t LOOSE_ITEMS = 3, ARCHIVED_ITEMS = 10;

// RecordReader takes strings at positions 0 and 3 and picks the numbers by index, so a value added
// or moved here shifts what it checks and stores there.
Json facts_entry(const std::pair<std::string, FileFacts>& file) {
  Json entry = Json::array({escaped(file.first), file.second.size, file.second.modified_ns});
  if (const std::optional<ArchivedFacts>& archived = file.second.archived) {
    entry.push_back(escaped(archived->volume));
    entry.push_back(archived->volume_size);
    entry.push_back(archived->volume_device);
    entry.push_back(archived->volume_node);
    entry.push_back(archived->offset);
    entry.push_back(archived->stored);
    // The place is filled even without a CRC, because the reader tells an archived file from a
    // loose one by the count of 10 items alone.
    if (archived->crc)
      entry.push_back(*archived->crc);
    else
      entry.push_back(-1);
  }
  return entry;
}

// Compares the characters, as `value` is a string_view. A word not in the table gives false and
// leaves `out` as it was.
template <typename Enum, std::size_t N>
bool enum_of(std::string_view value, const std::pair<Enum, const char*> (&names)[N], Enum& out) {
  for (const auto& [e, name] : names)
    if (value == name) {
      out = e;
      return true;
    }
  return false;
}

template <typename Enum, std::size_t N>
const char* name_of(Enum e, const std::pair<Enum, const char*> (&names)[N]) {
  for (const auto& [known, name] : names)
    if (known == e) return name;
  return "";
}

// The record read as it is parsed (nlohmann's SAX interface), into the
// outputs at once: a record of thousands of outputs is read without a
// document tree of it in memory. Any shape other than the one written is
// refused.
class RecordReader final : public nlohmann::json_sax<Json> {
 public:
  explicit RecordReader(std::map<std::string, OutputRecord>& outputs) : outputs_(outputs) {}

  // Asked after the parse: well-formed JSON such as "{}" raises no error on the way, yet has
  // neither the version nor the outputs.
  bool complete() const { return version_ok_ && outputs_seen_ && depth_ == 0; }

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  // nlohmann calls this for negative numbers and number_unsigned() for the others, so a
  // modification time can arrive through either: here when it lies before the clock's zero.
  bool number_integer(number_integer_t value) override {
    if (depth_ != 5 || !field_is_facts()) return false;
    if (item_count_ == 2) {
      modified_ns_ = value;
      return item({});
    }
    // No CRC: the only negative number of an archived file's facts.
    if (item_count_ != ARCHIVED_ITEMS - 1 || value != -1) return false;
    crc_none_ = true;
    return item({});
  }
  // Takes the version, the animation count and the numbers of a file's facts, told apart by depth:
  // 1 is the top object, 3 an output's own fields, 5 the items of one file.
  bool number_unsigned(number_unsigned_t value) override {
    if (depth_ == 1 && key_ == FORMAT_KEY) {
      version_ok_ = value == FORMAT_VERSION;
      return version_ok_;
    }
    if (depth_ == 3 && field_ == "animations" && value <= UINT32_MAX) {
      output_.animations = static_cast<std::uint32_t>(value);
      return true;
    }
    // Positions 0 and 3 hold the path and the volume, which are strings; a number there means the
    // entry is not in the written shape.
    if (depth_ != 5 || !field_is_facts() || item_count_ == 0 || item_count_ == 3 || item_count_ >= ARCHIVED_ITEMS)
      return false;
    if (item_count_ == 2) {
      // The time is kept signed, so a value above INT64_MAX would turn negative in the cast below.
      if (value > static_cast<number_unsigned_t>(INT64_MAX)) return false;
      modified_ns_ = static_cast<std::int64_t>(value);
      return item({});
    }
    // The offset, the stored size and the CRC are u32 in the archive.
    if (item_count_ >= 7 && value > UINT32_MAX) return false;
    // Numbers and strings share one position count: the value goes into numbers_, and item({})
    // puts an empty string in the same slot of items_ and moves on.
    numbers_[item_count_] = value;
    return item({});
  }
  bool string(string_t& value) override {
    if (depth_ == 3) return scalar_field(value);
    if (depth_ == 4 && (field_ == "images" || field_ == "warnings")) {
      std::string text;
      if (!unescaped(value, text)) return false;
      (field_ == "images" ? output_.images : output_.warnings).push_back(std::move(text));
      return true;
    }
    if (depth_ == 5 && (field_ == "lookups" || (field_is_facts() && (item_count_ == 0 || item_count_ == 3))))
      return item(std::move(value));
    return false;
  }
  // Depth counts objects and arrays together. Objects are legal at 1 (the record), 2 (the
  // "outputs" map) and 3 (one output); a deeper one is refused.
  bool start_object(std::size_t) override {
    ++depth_;
    if (depth_ == 1) return true;
    if (depth_ == 2 && key_ == "outputs") return outputs_seen_ = true;
    if (depth_ == 3) {
      // Starts each output from defaults, so optional fields left out by text() do not keep the
      // previous output's values.
      output_ = OutputRecord{};
      fields_ = 0;
      return true;
    }
    return false;
  }
  bool end_object() override {
    --depth_;
    if (depth_ == 2) {
      // kind, source, files, read and lookups are always written.
      if ((fields_ & REQUIRED) != REQUIRED || output_.files.empty()) return false;
      // emplace() reports false for a name already in the map, so a record that lists the same
      // output twice is refused.
      return outputs_.emplace(std::move(output_name_), std::move(output_)).second;
    }
    return true;
  }
  bool key(string_t& key) override {
    if (depth_ == 1) key_ = key;
    else if (depth_ == 2) return unescaped(key, output_name_);
    else if (depth_ == 3) field_ = key;
    else return false;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    if (depth_ == 4) {
      const int bit = list_bit(field_);
      // The bit is set when the list opens, so an empty "read" or "lookups" still counts as
      // present. An unknown field has bit 0 and ends the parse.
      fields_ |= bit;
      return bit != 0;
    }
    if (depth_ == 5) {
      item_count_ = 0;
      crc_none_ = false;
      return field_ == "lookups" || field_is_facts();
    }
    return false;
  }
  // Closing depth 5 turns the collected items into a lookup or a file's facts; closing the list
  // around them (depth 3 after the decrement) needs nothing more.
  bool end_array() override {
    --depth_;
    if (depth_ != 4) return true;
    if (field_ == "lookups") {
      Lookup lookup;
      if (item_count_ != 4 || !enum_of(items_[0], RULE_NAMES, lookup.rule) || !unescaped_from(items_[1], lookup.folder) ||
          !unescaped_from(items_[2], lookup.name) || !unescaped_from(items_[3], lookup.answer))
        return false;
      output_.lookups.push_back(std::move(lookup));
      return true;
    }
    std::pair<std::string, FileFacts> facts;
    // With exactly 3 or 10 items, each slot read below was filled by this very entry. Without the
    // check, numbers_ could still hold values from the one before.
    if ((item_count_ != LOOSE_ITEMS && item_count_ != ARCHIVED_ITEMS) || !unescaped_from(items_[0], facts.first))
      return false;
    facts.second.size = numbers_[1];
    facts.second.modified_ns = modified_ns_;
    if (item_count_ == ARCHIVED_ITEMS) {
      // Only the files read come from archives.
      if (field_ != "read") return false;
      ArchivedFacts archived;
      if (!unescaped_from(items_[3], archived.volume)) return false;
      archived.volume_size = numbers_[4];
      archived.volume_device = numbers_[5];
      archived.volume_node = numbers_[6];
      // The narrowing loses nothing, as number_unsigned() has refused values above UINT32_MAX from
      // position 7 on.
      archived.offset = static_cast<std::uint32_t>(numbers_[7]);
      archived.stored = static_cast<std::uint32_t>(numbers_[8]);
      if (!crc_none_) archived.crc = static_cast<std::uint32_t>(numbers_[9]);
      facts.second.archived = std::move(archived);
    }
    (field_ == "files" ? output_.files : output_.read).push_back(std::move(facts));
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  static constexpr int KIND = 1, SOURCE = 2, FILES = 4, READ = 8, LOOKUPS = 16, IMAGES = 32, WARNINGS = 64;
  // Sums to 31. The images and warnings bits stay out of it, since text() omits those lists when
  // they are empty.
  static constexpr int REQUIRED = KIND | SOURCE | FILES | READ | LOOKUPS;

  bool field_is_facts() const { return field_ == "files" || field_ == "read"; }
  static int list_bit(const std::string& field) {
    if (field == "files") return FILES;
    if (field == "read") return READ;
    if (field == "lookups") return LOOKUPS;
    if (field == "images") return IMAGES;
    if (field == "warnings") return WARNINGS;
    return 0;
  }
  // Bounds the position: an eleventh item is refused before it could be written past the array.
  bool item(std::string value) {
    if (item_count_ >= items_.size()) return false;
    items_[item_count_++] = std::move(value);
    return true;
  }
  bool scalar_field(const std::string& value) {
    if (field_ == "kind") {
      fields_ |= KIND;
      return enum_of(value, KIND_NAMES, output_.kind);
    }
    if (field_ == "source") {
      fields_ |= SOURCE;
      return unescaped(value, output_.source);
    }
    if (field_ == "correction") return unescaped(value, output_.correction);
    if (field_ == "format") {
      // Taken without unescaping, to match text(), which writes the format as it is.
      output_.format = value;
      return true;
    }
    return false;
  }

  std::map<std::string, OutputRecord>& outputs_;
  int depth_ = 0;
  bool version_ok_ = false;
  bool outputs_seen_ = false;
  std::string key_, field_, output_name_;
  OutputRecord output_;
  int fields_ = 0;
  std::array<std::string, ARCHIVED_ITEMS> items_;
  std::size_t item_count_ = 0;
  std::array<std::uint64_t, ARCHIVED_ITEMS> numbers_{};
  std::int64_t modified_ns_ = 0;
  bool crc_none_ = false;
};

}  // namespace

const char* output_kind_name(OutputKind kind) { return name_of(kind, KIND_NAMES); }

// `outputs` is a map, so lines come sorted by name and the same record gives the same bytes.
// Fields within a line are sorted by key too, as nlohmann's default object does; the reader
// accepts them in whatever order.
std::string ConversionRecord::text() const {
  // One output a line, each made and dumped on its own: a record of
  // thousands of outputs is never a document tree in memory, and one that
  // changes little changes in few lines.
  std::string text = "{\"";
  text += FORMAT_KEY;
  text += "\":";
  text += std::to_string(FORMAT_VERSION);
  text += ",\"outputs\":{\n";
  bool first = true;
  for (const auto& [key, output] : outputs) {
    Json entry = {{"kind", output_kind_name(output.kind)}, {"source", escaped(output.source)}};
    if (!output.correction.empty()) entry["correction"] = escaped(output.correction);
    if (!output.format.empty()) entry["format"] = output.format;
    Json files = Json::array(), read = Json::array(), lookups = Json::array();
    for (const auto& file : output.files) files.push_back(facts_entry(file));
    for (const auto& file : output.read) read.push_back(facts_entry(file));
    for (const Lookup& lookup : output.lookups)
      lookups.push_back(Json::array({name_of(lookup.rule, RULE_NAMES), escaped(lookup.folder), escaped(lookup.name),
                                     escaped(lookup.answer)}));
    entry["files"] = std::move(files);
    entry["read"] = std::move(read);
    entry["lookups"] = std::move(lookups);
    if (!output.images.empty()) {
      Json images = Json::array();
      for (const std::string& image : output.images) images.push_back(escaped(image));
      entry["images"] = std::move(images);
    }
    if (!output.warnings.empty()) {
      Json warnings = Json::array();
      for (const std::string& warning : output.warnings) warnings.push_back(escaped(warning));
      entry["warnings"] = std::move(warnings);
    }
    // Written for a model even when 0. Other kinds leave it out and read back the default 0.
    if (output.kind == OutputKind::MODEL) entry["animations"] = output.animations;
    if (!first) text += ",\n";
    first = false;
    text += Json(escaped(key)).dump() + ":" + entry.dump();
  }
  text += "\n}}\n";
  return text;
}

// The reader inserts outputs while parsing, so a fault halfway leaves the earlier ones in the map;
// they are cleared to keep a refused record from being used in part.
bool ConversionRecord::parse(const std::string& text) {
  outputs.clear();
  RecordReader reader(outputs);
  if (!Json::sax_parse(text, &reader) || !reader.complete()) {
    outputs.clear();
    return false;
  }
  return true;
}

// `why` is filled for UNREADABLE alone; ABSENT and DAMAGED leave it empty, so the caller has to go
// by the returned value.
ConversionRecord::Loaded ConversionRecord::load(const std::filesystem::path& file, common::FileFailure* why) {
  outputs.clear();
  *why = {};
  std::uint64_t size = 0;
  std::FILE* stream = nullptr;
  if (const common::FileFailure failure = common::open_for_reading(file.string().c_str(), &stream, &size)) {
    if (failure.missing()) return Loaded::ABSENT;
    *why = failure;
    return Loaded::UNREADABLE;
  }
  std::string text;
  char block[1 << 16];
  std::size_t got;
  errno = 0;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) text.append(block, got);
  // Kept before fclose(), which may set errno itself.
  const int read_error = std::ferror(stream) != 0 ? errno : 0;
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) {
    *why = common::FileFailure::system(read_error);
    return Loaded::UNREADABLE;
  }
  if (!parse(text)) return Loaded::DAMAGED;
  return Loaded::READ;
}

}  // namespace gamedata
