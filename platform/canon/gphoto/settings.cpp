// libgphoto2 reads two of its settings from the program: "cachetime" when it opens a camera
// (every description is then asked of the camera when the program reads it, never an older
// copy of libgphoto2's), and "capturetarget" at every capture, including the ones it makes
// itself when the camera's own button is pressed, so that value stays while a camera is
// open. libgphoto2 saves all its settings to the user's file whenever it sets one: the file
// is put back right after every call that may have saved it.
#include "platform/canon/gphoto/settings.h"

#include "platform/canon/gphoto/libgphoto2_p.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "platform/canon/gphoto/settingsfile.h"
#include "platform/win32/trace.h"

namespace tavgp {

namespace {

constexpr const char* kDriver = "ptp2";

struct State {
  std::mutex lock;
  UserSettingsFile file{"", ""};
  bool recovered = false;
  int openCameras = 0;
  std::set<std::string> changed;  // set in libgphoto2's memory by the program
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

void SetInMemory(const std::string& key, const std::string& value) {
  if (Current(key) != value)
    gp_setting_set(const_cast<char*>(kDriver), const_cast<char*>(key.c_str()), const_cast<char*>(value.c_str()));
}

void RecoverOnce(State& st) {
  if (st.recovered || st.openCameras > 0) return;
  st.recovered = true;
  UserSettingsFile::ForThisUser().RecoverDeadRun();
}

// The user's value again where the user has one; libgphoto2 cannot drop a setting it holds,
// so one the user does not have keeps the program's value in memory, never in the file.
void PutBack(State& st, const std::string& key) {
  if (std::optional<std::string> users = st.file.UsersValue(kDriver, key)) SetInMemory(key, *users);
}

}  // namespace

void RecoverDriverSettings() {
  std::lock_guard<std::mutex> guard(St().lock);
  RecoverOnce(St());
}

void SetDriverSetting(const std::string& key, const std::string& value) {
  State& st = St();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!st.file.Taken()) TRACE("tavgp - libgphoto2's settings file is not kept: %s is set without it\n", key.c_str());
  SetInMemory(key, value);
  st.changed.insert(key);
  st.file.PutBack();
}

void PutBackDriverSetting(const std::string& key) {
  State& st = St();
  std::lock_guard<std::mutex> guard(st.lock);
  PutBack(st, key);
  st.file.PutBack();
}

void KeepUsersDriverSettings() {
  State& st = St();
  std::lock_guard<std::mutex> guard(st.lock);
  st.file.PutBack();
}

void CameraOpening() {
  State& st = St();
  std::lock_guard<std::mutex> guard(st.lock);
  RecoverOnce(st);
  if (st.openCameras++ > 0) return;
  // Taken afresh for each time a camera is held: the user may change the file in between.
  st.file = UserSettingsFile::ForThisUser();
  if (!st.file.Take()) TRACE("tavgp - libgphoto2's settings file cannot be kept\n");
}

void CameraClosed() {
  State& st = St();
  std::lock_guard<std::mutex> guard(st.lock);
  if (st.openCameras > 0 && --st.openCameras > 0) return;
  for (const std::string& key : st.changed) PutBack(st, key);
  st.changed.clear();
  st.file.Release();
}

}  // namespace tavgp
