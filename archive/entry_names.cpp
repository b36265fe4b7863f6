/*
 * Decides whether an archive entry's name may become a path below an output folder, and converts
 * names between encodings and separators. The check only returns a reason, and relative_path_of
 * refuses nothing itself, so the check has to come first. The native conversion goes through
 * UTF-16 on Windows and gives no value when a name has no exact form there.
 */
#include "archive/entry_names.h"

#include "common/ascii_case.h"

#if defined(_WIN32)
#include "common/windows_headers.h"
#endif

namespace archive {

namespace {

// Only the text before the first dot counts, so "con.tar.gz" is refused as "con", while "COM0" and
// "COM10" pass.
bool is_device_name(std::string_view part) {
  const std::string_view stem = part.substr(0, part.find('.'));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (common::equal_ignoring_case(stem, device)) return true;
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
      (common::equal_ignoring_case(stem.substr(0, 3), "COM") || common::equal_ignoring_case(stem.substr(0, 3), "LPT")))
    return true;
  return false;
}

}  // namespace

NameRefusal check_entry_name(std::string_view name) {
  if (!name.empty() && (name.front() == '\\' || name.front() == '/')) return NameRefusal::LEADING_SEPARATOR;
  if (name.size() >= 2 && name[1] == ':') return NameRefusal::DRIVE;
  // Takes off one separator only: "a\" becomes "a", but "a\\" keeps one and fails below on its
  // empty last part.
  if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.remove_suffix(1);
  if (name.empty()) return NameRefusal::EMPTY_PART;
  std::size_t start = 0;
  // The bound is inclusive so that a separator at the very end still yields an empty part; after
  // the last part, start is size + 1 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) return NameRefusal::EMPTY_PART;
    // Must come before the trailing-dot test, which would also catch ".." but give the wrong
    // reason.
    if (part == "..") return NameRefusal::PARENT;
    for (char c : part) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0) return NameRefusal::NUL_CHARACTER;
      if (b < 0x20) return NameRefusal::CONTROL_CHARACTER;
      if (c == ':') return NameRefusal::DRIVE;
      if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return NameRefusal::WINDOWS_CHARACTER;
    }
    if (part.back() == '.' || part.back() == ' ') return NameRefusal::TRAILING_DOT_OR_BLANK;
    if (is_device_name(part)) return NameRefusal::DEVICE_NAME;
    start = end + 1;
  }
  return NameRefusal::NONE;
}

std::string relative_path_of(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> native_path(const std::string& utf8) {
#if defined(_WIN32)
  // MultiByteToWideChar fails on a zero length, so an empty path is answered here.
  if (utf8.empty()) return std::string();
  const int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                              static_cast<int>(utf8.size()), nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wide_length);
  BOOL lossy = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a character could silently become a lookalike and name another
  // file; with it, such a character sets lossy.
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, nullptr, 0,
                                         nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, narrow.data(), length, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return narrow;
#else
  return utf8;
#endif
}

std::filesystem::path path_of_utf8(std::string_view utf8) {
  // The char8_t string makes the path constructor read the bytes as UTF-8, not as the system's
  // narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace archive
