// Which command lines start the program and which are answered or refused before it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LaunchOptions.h"

namespace {

// argv[0] is filled with a program name, so callers list only the arguments; only the action is
// returned, and any text is dropped.
LaunchAction Decide(std::vector<const char*> args) {
  args.insert(args.begin(), "tavorin");
  return DecideLaunch(static_cast<int>(args.size()), args.data()).action;
}

}  // namespace

TEST(LaunchOptionsTest, LaunchArgumentsAndToolkitOptionsStartTheProgram) {
  const std::vector<std::vector<const char*>> starts = {
      {},
      {"/StiDevice:Cam1", "/StiEvent:{X}"},  // a start by a camera event
      {"/dde"},
      {"photo.jpg"},
      {"-platform", "offscreen"},
      {"-style=fusion"},
      {"--display", ":1"},
      {"-session", "1234_5"},
      {"-reverse", "-"},
      {"-display", "--help"},  // the value of -display, not an option
  };
  for (const auto& args : starts) {
    // Each case is traced by its first argument, or by an empty string for the empty command line.
    SCOPED_TRACE(args.empty() ? "" : args.front());
    EXPECT_EQ(Decide(args), LaunchAction::Start);
  }
}

TEST(LaunchOptionsTest, HelpVersionAndUnknownOptions) {
  EXPECT_EQ(Decide({"--help"}), LaunchAction::Help);
  EXPECT_EQ(Decide({"/StiDevice:Cam1", "-h"}), LaunchAction::Help);
  EXPECT_EQ(Decide({"--version"}), LaunchAction::Version);
  EXPECT_EQ(Decide({"-platform", "offscreen", "--version"}), LaunchAction::Version);
  // The whole decision is kept here to check its text: an unknown option placed before --help
  // refuses the start instead of showing help.
  LaunchDecision refused = DecideLaunch(3, std::vector<const char*>{"tavorin", "--verbose", "--help"}.data());
  EXPECT_EQ(refused.action, LaunchAction::Refuse);
  EXPECT_EQ(refused.text, "tavorin: unknown option '--verbose'\nTry 'tavorin --help' for more information.\n");
  // -reverse starts the program on its own, but with a value joined by = it is refused.
  EXPECT_EQ(Decide({"-reverse=1"}), LaunchAction::Refuse);
  // -v is refused, though --version is answered.
  EXPECT_EQ(Decide({"-v"}), LaunchAction::Refuse);
}
