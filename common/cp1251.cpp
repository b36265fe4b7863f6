/*
 * Converts names between cp1251 bytes and UTF-8 through one table of the upper 128 bytes; ASCII
 * passes unchanged both ways. Decoding indexes the table and cannot fail, while encoding parses
 * each UTF-8 sequence strictly and searches the table for its code point. One bad or unknown
 * character makes the whole encoding fail, with no partial result.
 */
#include "common/cp1251.h"

#include <cstdint>

namespace common {

namespace {

// The code points of bytes 0x80..0xFF.
constexpr std::uint16_t HIGH_HALF[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Three bytes are the longest form needed, since the table's entries are 16-bit. 0x0410 takes the
// two-byte branch and becomes 0xD0 0x90.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string cp1251_to_utf8(std::string_view bytes) {
  std::string out;
  // Two bytes each is enough for ASCII and Cyrillic letters; characters from U+0800 up take three,
  // and the string may then grow.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      append_utf8(out, HIGH_HALF[b - 0x80]);
    }
  }
  return out;
}

std::optional<std::string> utf8_to_cp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t length = 0;
    if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      length = 3;
    } else {
      return std::nullopt;  // not UTF-8, or beyond every cp1251 character
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused and not read past.
    if (utf8.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Without this, 0xE0 0x90 0x90 would yield 0x0410 and pass as a second spelling of 0xD0 0x90.
    if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800)) return std::nullopt;  // overlong
    i += length;
    bool found = false;
    // The position in the table gives the byte: 0x0410 stands at index 64, so it is written as
    // 0x80 + 64 = 0xC0.
    for (int k = 0; k < 128; ++k) {
      if (HIGH_HALF[k] == cp) {
        out.push_back(static_cast<char>(0x80 + k));
        found = true;
        break;
      }
    }
    // Valid UTF-8 can still end here: U+00C0 is not in the table.
    if (!found) return std::nullopt;
  }
  return out;
}

}  // namespace common
