// tinctor: converts one texture file into another file format.
#include <cstdio>

#include "common/buffered_writer.h"
#include "texconv/pipeline.h"

int main(int argc, char** argv) {
  // Kept as designed: stdout keeps the C runtime's text mode, so "\n" is
  // "\r\n" on Windows.
  common::BufferedWriter console(stdout);
  int exit_code = texconv::run_tinctor(argc, argv, console);
  console.flush();
  return exit_code;
}
