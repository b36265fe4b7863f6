#pragma once
// Runs a program through the shell with its standard output and error
// captured together, for the tests that check what an outside program
// (a validator, a consumer) says of a file (POSIX only: popen).

#include <stdio.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

struct CommandResult {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string output;
};

// The argument in single quotes, safe for the shell whatever it holds.
inline std::string shell_quoted(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline CommandResult run_command(const std::vector<std::string>& arguments) {
  std::string command;
  for (const std::string& argument : arguments) command += shell_quoted(argument) + ' ';
  command += "2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start: " + command);
  CommandResult result;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, got);
  const int wait_status = pclose(pipe);
  if (wait_status != -1 && WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}
