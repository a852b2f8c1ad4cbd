// libgphoto2's own settings (its file in ~/.gphoto) decide where a PowerShot's photo goes and
// how long a property's description is trusted. While the program holds a camera it sets the
// ones it needs itself; the user's values are put back when the last camera is closed.
#include "platform/canon/gphoto/settings.h"

#include "platform/canon/gphoto/libgphoto2_p.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace tavgp {

namespace {

constexpr const char* kDriver = "ptp2";

struct State {
  std::mutex lock;
  // As first found in this process (absent: nullopt); kept, as libgphoto2 keeps ours in memory.
  std::map<std::string, std::optional<std::string>> userValues;
  int openCameras = 0;
};

// Outlives statics: a camera that went away may still be closed on its own thread at exit.
State& St() {
  static State* state = new State;
  return *state;
}

std::optional<std::string> Current(const std::string& key) {
  char value[256] = {};
  if (gp_setting_get(const_cast<char*>(kDriver), const_cast<char*>(key.c_str()), value) < GP_OK) return std::nullopt;
  return std::string(value, strnlen(value, sizeof value));
}

// libgphoto2 can only add a key, never drop one: a key the user did not have is removed from
// its file again by hand, so that its default applies to the user's other programs.
void DropFromFile(const std::string& key) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return;
  std::string path = std::string(home) + "/.gphoto/settings";
  std::ifstream in(path);
  if (!in) return;
  std::ostringstream kept;
  std::string line, prefix = std::string(kDriver) + "=" + key + "=";
  bool dropped = false;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) dropped = true;
    else kept << line << '\n';
  }
  in.close();
  if (!dropped) return;
  std::ofstream out(path, std::ios::trunc);
  out << kept.str();
}

void Set(const std::string& key, const std::string& value) {
  if (!St().userValues.count(key)) St().userValues[key] = Current(key);
  if (Current(key) != value)
    gp_setting_set(const_cast<char*>(kDriver), const_cast<char*>(key.c_str()), const_cast<char*>(value.c_str()));
}

}  // namespace

void SetDriverSetting(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> guard(St().lock);
  Set(key, value);
}

void CameraOpening() {
  std::lock_guard<std::mutex> guard(St().lock);
  ++St().openCameras;
  // Read at the camera's start: every description is asked of the camera when it is needed,
  // so read-only and the allowed values follow its shooting mode at once.
  Set("cachetime", "0");
}

void CameraClosed() {
  std::lock_guard<std::mutex> guard(St().lock);
  if (St().openCameras > 0 && --St().openCameras > 0) return;
  for (auto& [key, value] : St().userValues) {
    if (value) {
      if (Current(key) != *value)
        gp_setting_set(const_cast<char*>(kDriver), const_cast<char*>(key.c_str()), const_cast<char*>(value->c_str()));
    } else {
      DropFromFile(key);
    }
  }
}

}  // namespace tavgp
