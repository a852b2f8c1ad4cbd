/*
 * Decides from the command line, before any window exists, whether the program prints its help or
 * its version, refuses an option, or starts. DecideLaunch walks the arguments in order, and the
 * first dash-led argument that is help, version or unknown decides. IsToolkitOption recognises the
 * toolkit's own options and says whether the next argument is their value, so that value is
 * skipped and not judged as an option. Arguments without a leading dash always pass.
 */
#include "app/LaunchOptions.h"

#include <cstring>
#include <string_view>

#ifndef TAVORIN_VERSION
// Without a version from the build, --version prints "tavorin 0".
#define TAVORIN_VERSION "0"
#endif

namespace {

const char kHelp[] =
    "Usage: tavorin [--help | --version]\n"
    "Remote-controls a USB compact camera: shows and sets its shooting settings,\n"
    "releases the shutter, downloads every photo with its metadata, and runs a\n"
    "full-screen photobooth. Other programs drive a running Tavorin through its\n"
    "console client tavorin-test.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "The toolkit's own options (-platform, -display, -style, ...) are passed on.\n"
    "One Tavorin runs for each user session: a second start brings the running\n"
    "one's window to the front.\n"
    "\n"
    "Environment:\n"
    "  TAVORIN_CAMERA_SIM    'default' or a scenario file: the simulated camera\n"
    "  TAVORIN_CAMERA_PORT   a camera port to look at too, as ptpip:192.168.1.20\n"
    "  TAVORIN_REGISTRY      the settings file to use\n"
    "  TAVORIN_TRACE         1: debug traces on standard error\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/tavorin/registry.sqlite3 (~/.config/tavorin/).\n"
    "Photos: Tavorin in the Pictures folder, unless the settings name another.\n"
    "See tavorin(1).\n";

// The toolkit's options, without their leading dashes; the first group takes a value.
const char* const kToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title", "qmljsdebugger",
};
// These take no value, so a form with "=" attached does not match them.
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// takesValue is written only when the function returns true.
bool IsToolkitOption(std::string_view name, bool& takesValue) {
  // Strips "--" or one "-": "--" alone keeps "-", which matches nothing and is refused.
  if (name.size() > 2 && name[0] == '-' && name[1] == '-') name.remove_prefix(2);
  else name.remove_prefix(1);
  // Example: "--style=fusion" becomes "style" with the value attached, so takesValue is false,
  // while "-display" with ":0" following sets takesValue so ":0" is skipped.
  size_t equals = name.find('=');
  bool valueAttached = equals != std::string_view::npos;
  if (valueAttached) name = name.substr(0, equals);
  for (const char* option : kToolkitOptionsWithValue) {
    if (name == option) {
      takesValue = !valueAttached;
      return true;
    }
  }
  for (const char* flag : kToolkitFlags) {
    if (name == flag && !valueAttached) {
      takesValue = false;
      return true;
    }
  }
  return false;
}

}  // namespace

LaunchDecision DecideLaunch(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    // A null entry is treated as empty and skipped.
    std::string_view argument = argv[i] ? argv[i] : "";
    // Launch arguments ("/StiDevice:...") and a file name are the start's business.
    if (argument.size() < 2 || argument[0] != '-') continue;
    // Only the exact spellings count, so "--help=x" falls through and is refused.
    if (argument == "--help" || argument == "-h") return {LaunchAction::Help, kHelp};
    if (argument == "--version") return {LaunchAction::Version, "tavorin " TAVORIN_VERSION "\n"};
    bool takesValue = false;
    if (IsToolkitOption(argument, takesValue)) {
      // A value-taking option given last just ends the loop.
      if (takesValue) ++i;
      continue;
    }
    return {LaunchAction::Refuse, "tavorin: unknown option '" + std::string(argument) +
                                      "'\nTry 'tavorin --help' for more information.\n"};
  }
  // No deciding argument: Start with empty text.
  return {};
}
