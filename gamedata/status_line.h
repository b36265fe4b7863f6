#pragma once
// The one status line of a long run, where a person watches: decided once,
// from the stream (a terminal, and TERM not "dumb"), then redrawn in place
// with "\r" and "\x1B[K", cut to the terminal's width. Anywhere else it
// draws nothing and no control character is written.

#include <string>
#include <string_view>

#include "common/buffered_writer.h"

namespace gamedata {

class StatusLine {
 public:
  explicit StatusLine(common::BufferedWriter& err);

  bool active() const { return active_; }
  // Draws the line in place of the last one.
  void show(std::string_view line);
  // Takes the line away, so that a line of text can be printed where it
  // stood (then show() draws it again).
  void clear();

 private:
  common::BufferedWriter& err_;
  bool active_ = false;
  bool shown_ = false;
  bool erase_code_ = true;  // "\x1B[K" is understood; else the old line is blanked
  std::size_t last_width_ = 0;
};

// The line cut to `width` characters: the middle of what follows its last
// ": " (the file) gives way to "...", then the end.
std::string cut_to_width(std::string_view line, std::size_t width);

}  // namespace gamedata
