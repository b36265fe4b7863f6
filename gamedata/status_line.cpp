/*
 * Redraws a single line of text in place on the stream behind a BufferedWriter. The constructor
 * settles whether to draw at all and how old text is wiped; show() then cuts the line to the
 * current width and writes it over the last one, and clear() removes it. Both share last_width_,
 * the number of columns to blank where the erase sequence is not understood.
 */
#include "gamedata/status_line.h"

#include <cstdlib>
#include <cstring>

#include "gamedata/gamedata_texts.h"

#if defined(_WIN32)
#include <io.h>

#include "common/windows_headers.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace gamedata {

namespace {

constexpr std::size_t FALLBACK_WIDTH = 80;

#if defined(_WIN32)
HANDLE console_of(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool is_terminal(std::FILE* file) { return _isatty(_fileno(file)) != 0; }

std::size_t width_of(std::FILE* file) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console_of(file), &info)) return FALLBACK_WIDTH;
  // Both edges are inclusive: a window from column 0 to column 119 is 120 wide.
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : FALLBACK_WIDTH;
}

// Windows 10 and later take the terminal's control sequences when asked to.
bool understands_erase(std::FILE* file) {
  HANDLE console = console_of(file);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
bool is_terminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

std::size_t width_of(std::FILE* file) {
  struct winsize size;
  if (ioctl(fileno(file), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return FALLBACK_WIDTH;
  return size.ws_col;
}

bool understands_erase(std::FILE*) { return true; }
#endif

}  // namespace

// Sizes are in bytes. With a three-byte ellipsis, a 50-byte line whose last ": " ends at byte 10,
// cut to 30, leaves room for 17: 8 from the front and 9 from the end, and 10 + 8 + 3 + 9 = 30.
std::string cut_to_width(std::string_view line, std::size_t width) {
  if (line.size() <= width) return std::string(line);
  const std::size_t file_at = line.rfind(": ");
  const std::size_t head = file_at == std::string_view::npos ? 0 : file_at + 2;
  const std::size_t ellipsis = text::ELLIPSIS.size();
  // Without room for even one byte of the file the line is cut plainly; this also keeps the
  // subtraction below from wrapping.
  if (head + ellipsis + 1 > width) return std::string(line.substr(0, width));
  // What is left for the file, around the ellipsis: its start and its end.
  const std::size_t room = width - head - ellipsis;
  const std::size_t front = room / 2;
  const std::size_t back = room - front;
  std::string out(line.substr(0, head + front));
  out += text::ELLIPSIS;
  out += line.substr(line.size() - back);
  return out;
}

StatusLine::StatusLine(common::BufferedWriter& err) : err_(err) {
  std::FILE* file = err.file();
  if (file == nullptr || !is_terminal(file)) return;
  const char* term = std::getenv("TERM");
#if defined(_WIN32)
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return;
#else
  // An unset TERM means no drawing here, while the Windows branch accepts it.
  if (term == nullptr || std::strcmp(term, "dumb") == 0) return;
#endif
  active_ = true;
  erase_code_ = understands_erase(file);
}

void StatusLine::show(std::string_view line) {
  if (!active_) return;
  // One column short of the width: a line that fills it would wrap on some
  // terminals.
  const std::size_t width = width_of(err_.file());
  const std::string cut = cut_to_width(line, width > 1 ? width - 1 : 1);
  err_.put('\r');
  err_.put(cut);
  if (erase_code_) {
    err_.put("\x1B[K");
  } else {
    for (std::size_t n = cut.size(); n < last_width_; ++n) err_.put(' ');
  }
  // Set only after the padding above, which needs the old width.
  last_width_ = cut.size();
  shown_ = true;
  err_.flush();
}

void StatusLine::clear() {
  if (!active_ || !shown_) return;
  err_.put('\r');
  if (erase_code_) {
    err_.put("\x1B[K");
  } else {
    for (std::size_t n = 0; n < last_width_; ++n) err_.put(' ');
    // The blanks moved the cursor, so it is brought back to the first column.
    err_.put('\r');
  }
  shown_ = false;
  last_width_ = 0;
  err_.flush();
}

}  // namespace gamedata
