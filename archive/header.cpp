/*
 * Reads the ini text of an archive's header, answers lookups in its [header] section, and builds
 * such a text for a new archive. Parsing never fails: text it cannot use is dropped from the
 * fields but stays in the stored copy. Entry points are interpreted separately, by
 * entry_point_folder.
 */
#include "archive/header.h"

#include "common/ascii_case.h"

namespace archive {

namespace {

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = common::ascii_lower(c);
  return out;
}

}  // namespace

// Runs through all fields without stopping, so the last duplicate wins. The pointer leads into
// fields and is valid only while they stay unchanged.
const std::string* ArchiveHeader::value(std::string_view key) const {
  const std::string* found = nullptr;
  for (const HeaderField& field : fields)
    if (common::equal_ignoring_case(field.key, key)) found = &field.value;
  return found;
}

std::optional<bool> ArchiveHeader::auto_load() const {
  const std::string* text = value("auto_load");
  if (text == nullptr) return std::nullopt;
  const std::string v = lower(*text);
  return v == "on" || v == "yes" || v == "true" || v == "1";
}

ArchiveHeader parse_header(std::string_view text) {
  ArchiveHeader header;
  header.text = std::string(text);
  bool in_header = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // npos is the largest size_t, so the minimum is the earlier marker, or npos when there is
    // neither. A "//" inside a value cuts it as well.
    const std::size_t comment = std::min(line.find(';'), line.find("//"));
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Without a ']' the rest of the line is the name, so "[Header" still opens the section.
      const std::string name = lower(trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      in_header = name == "header";
      if (in_header) header.has_section = true;
      continue;
    }
    if (!in_header) continue;
    const std::size_t equals = line.find('=');
    HeaderField field;
    field.key = std::string(trim(line.substr(0, equals)));
    // Only the first '=' splits, so later ones stay in the value. A line without one becomes a key
    // with an empty value.
    if (equals != std::string_view::npos) field.value = std::string(trim(line.substr(equals + 1)));
    header.fields.push_back(std::move(field));
  }
  return header;
}

std::optional<std::string> entry_point_folder(std::string_view entry_point) {
  if (common::equal_ignoring_case(entry_point, "gamedata")) return std::string("gamedata\\");
  if (entry_point.empty() || entry_point.front() != '$') return std::nullopt;
  const std::size_t backslash = entry_point.find('\\');
  if (backslash == std::string_view::npos) return std::nullopt;
  // "$fs_root$\mods" gives "mods\", and "$fs_root$\" gives "", which stays empty rather than
  // becoming a lone backslash.
  std::string folder(entry_point.substr(backslash + 1));
  if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
  return folder;
}

// The entry point goes in unchanged, so a line break, ';' or "//" in it would not survive
// parse_header.
std::string header_text(std::string_view entry_point) {
  std::string text = "[header]\r\nauto_load = true\r\nentry_point = ";
  text += entry_point;
  text += "\r\nlevel_name = single\r\nlevel_ver = 1.0\r\n";
  return text;
}

}  // namespace archive
