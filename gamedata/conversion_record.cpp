#include "gamedata/conversion_record.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "common/file_open.h"

namespace gamedata {

namespace {

using Json = nlohmann::json;

constexpr const char* FORMAT_KEY = "fictor gamedata record";
constexpr int FORMAT_VERSION = 1;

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

std::string escaped(const std::string& text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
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

bool unescaped(const Json& value, std::string& out) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

Json facts_entry(const std::pair<std::string, FileFacts>& file) {
  return Json::array({escaped(file.first), file.second.size, file.second.modified_ns});
}

bool read_facts(const Json& value, std::pair<std::string, FileFacts>& out) {
  if (!value.is_array() || value.size() != 3 || !value[1].is_number_unsigned() || !value[2].is_number_integer())
    return false;
  out.second.size = value[1].get<std::uint64_t>();
  out.second.modified_ns = value[2].get<std::int64_t>();
  return unescaped(value[0], out.first);
}

bool read_strings(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  for (const Json& item : value) {
    std::string text;
    if (!unescaped(item, text)) return false;
    out.push_back(std::move(text));
  }
  return true;
}

template <typename Enum, std::size_t N>
bool enum_of(const Json& value, const std::pair<Enum, const char*> (&names)[N], Enum& out) {
  if (!value.is_string()) return false;
  for (const auto& [e, name] : names)
    if (value.get_ref<const std::string&>() == name) {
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

bool read_output(const Json& value, OutputRecord& out) {
  if (!value.is_object()) return false;
  const auto field = [&](const char* name) -> const Json& {
    static const Json NONE;
    const auto found = value.find(name);
    return found == value.end() ? NONE : *found;
  };
  if (!enum_of(field("kind"), KIND_NAMES, out.kind) || !unescaped(field("source"), out.source)) return false;
  if (field("correction").is_string() && !unescaped(field("correction"), out.correction)) return false;
  if (field("format").is_string()) out.format = field("format").get<std::string>();
  for (const char* list : {"files", "read"}) {
    if (!field(list).is_array()) return false;
    for (const Json& item : field(list)) {
      std::pair<std::string, FileFacts> facts;
      if (!read_facts(item, facts)) return false;
      (std::string_view(list) == "files" ? out.files : out.read).push_back(std::move(facts));
    }
  }
  if (out.files.empty() || !field("lookups").is_array()) return false;
  for (const Json& item : field("lookups")) {
    Lookup lookup;
    if (!item.is_array() || item.size() != 4 || !enum_of(item[0], RULE_NAMES, lookup.rule) ||
        !unescaped(item[1], lookup.folder) || !unescaped(item[2], lookup.name) || !unescaped(item[3], lookup.answer))
      return false;
    out.lookups.push_back(std::move(lookup));
  }
  if (field("images").is_array() && !read_strings(field("images"), out.images)) return false;
  if (field("warnings").is_array() && !read_strings(field("warnings"), out.warnings)) return false;
  if (field("animations").is_number_unsigned()) out.animations = field("animations").get<std::uint32_t>();
  return true;
}

}  // namespace

const char* output_kind_name(OutputKind kind) { return name_of(kind, KIND_NAMES); }

std::string ConversionRecord::text() const {
  Json outputs_json = Json::object();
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
    if (output.kind == OutputKind::MODEL) entry["animations"] = output.animations;
    outputs_json[escaped(key)] = std::move(entry);
  }
  Json root = {{FORMAT_KEY, FORMAT_VERSION}, {"outputs", std::move(outputs_json)}};
  // One output a line: a record that changes little changes in few lines.
  std::string text = "{\"" + std::string(FORMAT_KEY) + "\":" + std::to_string(FORMAT_VERSION) + ",\"outputs\":{\n";
  bool first = true;
  for (const auto& [key, entry] : root["outputs"].items()) {
    if (!first) text += ",\n";
    first = false;
    text += Json(key).dump() + ":" + entry.dump();
  }
  text += "\n}}\n";
  return text;
}

bool ConversionRecord::parse(const std::string& text) {
  outputs.clear();
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return false;
  const auto version = root.find(FORMAT_KEY);
  const auto entries = root.find("outputs");
  if (version == root.end() || *version != FORMAT_VERSION || entries == root.end() || !entries->is_object())
    return false;
  for (const auto& [key, value] : entries->items()) {
    std::string name;
    OutputRecord output;
    if (!unescaped(Json(key), name) || !read_output(value, output)) {
      outputs.clear();
      return false;
    }
    outputs.emplace(std::move(name), std::move(output));
  }
  return true;
}

ConversionRecord::Loaded ConversionRecord::load(const std::filesystem::path& file) {
  outputs.clear();
  std::uint64_t size = 0;
  std::FILE* stream = common::open_regular_file(file.string().c_str(), &size);
  if (stream == nullptr) return Loaded::ABSENT;
  std::string text;
  char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) text.append(block, got);
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed || !parse(text)) return Loaded::DAMAGED;
  return Loaded::READ;
}

}  // namespace gamedata
