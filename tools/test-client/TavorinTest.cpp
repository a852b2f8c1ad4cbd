// The option walk: each option is carried out when it is reached; the first failing call ends
// the program with exit code 1.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/tavorinlib/TavorinLib.h"
#include "platform/win32/codepage.h"
#include "tools/test-client/TavorinTest.h"

namespace {

// The usage text printed for a bad or unknown option. Options are carried out in the order the
// command line gives them, not in the order listed here.
const char* const kUsage[] = {
    "Usage: TavorinTest <options>",
    "\t-w <shots>      run camera as a webcam for <shots> shots",
    "\t                images are saved as webcam.jpg in the current directory",
    "\t-i <interval>   specify the number of seconds between shots when used as a webcam",
    "\t-S <camera#>    select camera (multi-camera versions of Tavorin only)",
    "\t-I <ISO>        set the ISO",
    "\t-z <zoom>       zoom the lens, 0 = wide angle",
    "\t-e <mode>       set the exposure mode",
    "\t-a <aperture>   set the aperture, 0 = widest aperture",
    "\t-s <shutter>    set the shutter speed, 0 = longest shutter speed",
    "\t-x <mode>       set the exposure compensation",
    "\t-f <flash>      set the flash",
    "\t-W <wb>         set the white balance",
    "\t-c <comment>    set comment to be added to images (max 255 chars)",
    "\t-o <directory>  set the output directory",
    "\t-p <prefix>     set set the filename prefix (max 255 chars)",
    "\t-q              query output directory and camera model",
    "\t-Q <quality>    set the image size and quality",
    "\t-n              don't release shutter",
    "\t-C <connect>    connect or disconnect from the camera",
    "\t-v <viewfinder> live viewfinder: 0=off, 1=1x, 2=2x, 3=3x, 4=4x, 5=fill screen",
    "\t-d <distance>   AF distance 0=auto, 1=close-up",
    "\t-l <lock>       AF lock 0-unlock, 1=lock",
    "\t-r              Refresh Ae/AF when live viewfinder is displayed",
    "\t-X              exit Tavorin",
};

// Prints every usage line to standard error. main returns its 0 as the exit code, so a malformed
// command line ends without the exit code 1 that a failing call gives.
int Usage() {
  for (const char* line : kUsage) std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  return 0;
}

void Out(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

void Err(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// A value counts as a number when it is present and begins with a digit. atoi then reads the
// leading digits, so "12x" gives 12, while "-1" is refused and leads to usage.
bool IsNumber(const char* text) { return text && std::isdigit(static_cast<unsigned char>(text[0])); }

// Options taking one index and the call that serves them.
struct IndexOption {
  // The option as typed, matched by exact comparison; each name appears once across both tables.
  const char* name;
  // Receives the parsed number and returns the library's result, where any nonzero value is a
  // failure code.
  int (*call)(int);
  const char* error;
};

// Shutter alone: -1 makes the library leave the aperture untouched, and SetAperture below does the
// reverse.
int SetShutter(int index) { return TavorinLibSetShutterAperture(index, -1); }
int SetAperture(int index) { return TavorinLibSetShutterAperture(-1, index); }
// The option takes 1 for lock and 0 for unlock, while the library takes 1 for unlock. So 0 becomes
// 1, and any other number, 1 included, becomes 0.
int SetAfLockBox(int lock) { return TavorinLibSetAfLock(lock == 0 ? 1 : 0); }

// main searches this table for every argument, so an option taking one number needs only a new
// entry here.
const IndexOption kIndexOptions[] = {
    {"-e", TavorinLibSetExposureMode, "Error setting exposure mode"},
    {"-v", TavorinLibSetViewfinder, "Error selecting live viewfinder"},
    {"-d", TavorinLibSetAfDistance, "Error setting AF distance"},
    {"-l", SetAfLockBox, "Error setting AF lock"},
    {"-I", TavorinLibSetIso, "Error setting ISO"},
    {"-Q", TavorinLibSetImageQuality, "Error setting image size/quality"},
    {"-W", TavorinLibSetWhiteBalance, "Error setting white balance"},
    {"-f", TavorinLibSetFlash, "Error setting flash"},
    {"-x", TavorinLibSetExposureCompensation, "Error setting exposure compensation"},
    {"-S", TavorinLibSelectCamera, "Error selecting camera"},
    {"-s", SetShutter, "Error setting shutter speed"},
    {"-a", SetAperture, "Error setting aperture"},
    {"-z", TavorinLibSetZoom, "Error zooming lens"},
};

struct TextOption {
  const char* name;
  int (*call)(const char*);
  const char* error;
};

// Options taking one text, which main converts from UTF-8 to the program's code page before the
// call.
const TextOption kTextOptions[] = {
    {"-c", TavorinLibSetComment, "Error setting comment"},
    {"-o", TavorinLibSetOutputDirectory, "Error setting output directory"},
    {"-p", TavorinLibSetFilenamePrefix, "Error setting filename prefix"},
};

// Prints the error words and the status; true when the call failed.
bool Failed(int status, const char* words) {
  // Zero is the library's success; any other result is printed, for example as "Error setting ISO,
  // error: 5".
  if (status == 0) return false;
  Err(std::string(words) + ", error: " + std::to_string(status));
  return true;
}

}  // namespace

// Codes 1 to 4 get fixed messages. Every other code, 7 among them, gets the generic line, with the
// reason the library left in the path buffer appended in UTF-8 when that buffer is not empty.
void PrintReleaseError(int status, const char* reason) {
  switch (status) {
    case 1: Err("Tavorin is not running"); break;
    case 2: Err("Camera is not connected"); break;
    case 3: Err("Camera is busy"); break;
    case 4: Err("Timeout waiting for image to be saved"); break;
    default: {
      std::string text = "ERROR: unexpected return status: " + std::to_string(status);
      if (reason && *reason) text += " (" + AnsiToUtf8(reason) + ")";
      Err(text);
      break;
    }
  }
}

#ifndef TAVORIN_VERSION
// Used only by the --version answer when the build defines no version.
#define TAVORIN_VERSION "0"
#endif

int main(int argc, char** argv) {
  // Asked for the version, the client does nothing else.
  for (int i = 1; i < argc; ++i) {
    // --version anywhere on the line wins, because it is checked before any option runs, so no
    // call reaches the program.
    if (std::strcmp(argv[i], "--version") == 0) {
      Out("tavorin-test " TAVORIN_VERSION);
      return 0;
    }
  }
  // Without -C, -n or -X the run ends with one release; shots and interval are the webcam
  // defaults.
  bool webcam = false, finalRelease = true;
  int shots = 10, interval = 30;
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    // The option's value, or null when the option is last. An option taking a value consumes it by
    // advancing i.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    bool done = false;
    for (const IndexOption& entry : kIndexOptions) {
      if (std::strcmp(option, entry.name) != 0) continue;
      // A missing or non-numeric value stops the walk with usage, after the options earlier on the
      // line have already been carried out.
      if (!IsNumber(next)) return Usage();
      ++i;
      if (Failed(entry.call(std::atoi(next)), entry.error)) return 1;
      done = true;
    }
    for (const TextOption& entry : kTextOptions) {
      if (std::strcmp(option, entry.name) != 0) continue;
      if (!next) return Usage();
      ++i;
      // The program's texts are 1252; the terminal's are UTF-8.
      if (Failed(entry.call(AnsiFromUtf8(next).c_str()), entry.error)) return 1;
      done = true;
    }
    // Matched in a table; the remaining options are compared by hand below.
    if (done) continue;
    if (std::strcmp(option, "-w") == 0) {
      webcam = true;
      // The shot count is optional: -w followed by a non-number keeps 10, and that word is read as
      // the next option.
      if (IsNumber(next)) shots = std::atoi(argv[++i]);
    } else if (std::strcmp(option, "-i") == 0) {
      if (!IsNumber(next)) return Usage();
      interval = std::atoi(argv[++i]);
    } else if (std::strcmp(option, "-r") == 0) {
      if (Failed(TavorinLibRefreshAeAf(), "Error refreshing AE/AF")) return 1;
    } else if (std::strcmp(option, "-C") == 0) {
      if (!next) continue;  // a bare -C at the end is ignored
      if (!IsNumber(next)) return Usage();
      // Any value is sent as 1 or 0 (nonzero connects) with a 60-second limit, and a connect or
      // disconnect also cancels the final release.
      finalRelease = false;
      if (Failed(TavorinLibConnect(std::atoi(argv[++i]) != 0, 60), "Error connecting/disconnecting")) return 1;
    } else if (std::strcmp(option, "-q") == 0) {
      // Both queries share this buffer. Each query clears it before asking, so a failed model
      // query cannot show the directory text.
      char text[256] = {};
      if (Failed(TavorinLibGetOutputDirectory(text, sizeof text), "Error getting output directory")) return 1;
      Out(std::string("Output directory: ") + AnsiToUtf8(text));
      if (Failed(TavorinLibGetCameraModel(text, sizeof text), "Error getting camera model")) return 1;
      Out(std::string("Camera model: ") + AnsiToUtf8(text));
    } else if (std::strcmp(option, "-n") == 0) {
      finalRelease = false;
    } else if (std::strcmp(option, "-X") == 0) {
      finalRelease = false;
      if (Failed(TavorinLibExit(), "Error exiting Tavorin")) return 1;
    } else {
      return Usage();
    }
  }
  // Webcam mode replaces the single final release, even when -n, -C or -X was given.
  if (webcam) {
    RunWebcamLoop(shots, interval);
    return 0;
  }
  if (finalRelease) {
    char path[256] = {};
    // Sixty seconds covers both waiting for the channel and the saving of the photo.
    int status = TavorinLibReleaseShutter(60, path, sizeof path);
    // Success with an empty path means the picture stayed on the camera's card.
    if (status == 0 && path[0])
      Out(std::string("Success, image saved as: ") + AnsiToUtf8(path));
    else if (status == 0)
      Out("Success, image saved on CF card?");
    else
      PrintReleaseError(status, path);
  }
  return 0;
}
