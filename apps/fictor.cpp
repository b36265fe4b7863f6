// fictor: converts the textures of X-Ray engine games (the bump pairs for
// now); "fictor --help" lists its subcommands.
#include <cstdio>

#include "common/buffered_writer.h"
#include "fictor/commands.h"

int main(int argc, char** argv) {
  common::BufferedWriter out(stdout);
  common::BufferedWriter err(stderr);
  fictor::Console console{out, err};
  const int exit_code = fictor::run_fictor(argc, argv, console);
  err.flush();
  if (!out.flush() && exit_code == fictor::EXIT_DONE) return fictor::EXIT_NOT_WRITTEN;
  return exit_code;
}
