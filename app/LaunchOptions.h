// The options tavorin answers before any window or display is needed (--help, --version), and
// the refusal of an option it does not know. Everything else on the command line (the toolkit's
// own options, the launch arguments that begin with a slash, a file name) goes on to the start.
#pragma once

#include <string>

enum class LaunchAction {
  Start,    // start the program
  Help,     // print the help text on standard output, exit 0
  Version,  // print the version on standard output, exit 0
  Refuse,   // print the refusal on standard error, exit 2
};

struct LaunchDecision {
  LaunchAction action = LaunchAction::Start;
  std::string text;  // what to print for Help, Version and Refuse
};

/// What the command line asks for; the first --help, --version or unknown option decides.
LaunchDecision DecideLaunch(int argc, const char* const* argv);
