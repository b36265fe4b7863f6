// tinctor: converts one texture file into another file format.
#include <cstdio>

#include "common/buffered_writer.h"
#include "texconv/pipeline.h"

int main(int argc, char** argv) {
  BufferedWriter console(stdout);
  int exit_code = run_tinctor(argc, argv, console);
  console.flush();
  return exit_code;
}
