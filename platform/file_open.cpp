#include "platform/file_open.h"

#if defined(_WIN32)

#include "platform/windows_headers.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

// The narrow path in the wide form that the *W file calls take, read in the
// ANSI code page as the C runtime reads narrow paths.
std::wstring widen(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

// "\\?\C:\dir\file" or "\\?\UNC\server\share\file": the form in which the
// file calls skip the MAX_PATH check. Such paths are taken literally, so the
// path is made absolute and normalised first ("/" to "\", "." and "..").
std::wstring extended_length_path(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

// Windows only: the C runtime's narrow fopen goes through the ANSI file
// calls, which refuse paths of MAX_PATH (260) characters or more. Shorter
// paths keep the plain call, and with it device names such as NUL and CON.
std::FILE* open_file(const char* path, const char* mode) {
  if (std::strlen(path) < MAX_PATH) return std::fopen(path, mode);
  std::wstring wide_path = extended_length_path(widen(path));
  if (wide_path.empty()) return nullptr;
  return _wfopen(wide_path.c_str(), widen(mode).c_str());
}

}  // namespace platform

#else

namespace platform {

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

}  // namespace platform

#endif
