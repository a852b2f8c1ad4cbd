// libgphoto2's own settings while the program holds a camera: the program's values live in
// libgphoto2's memory of this process only; the user's file keeps the user's values.
#pragma once

#include <string>

namespace tavgp {

/// A run that died left libgphoto2's settings file changed: it gets the user's contents back.
/// Once a run, before libgphoto2 reads the file.
void RecoverDriverSettings();
/// Gives a setting of libgphoto2's PTP driver the program's value for this process.
void SetDriverSetting(const std::string& key, const std::string& value);
/// Gives a setting the user's value again once libgphoto2 has read the program's.
void PutBackDriverSetting(const std::string& key);
/// After a libgphoto2 call that may save its settings (it saves them all whenever it sets one
/// of its own, such as a network camera's identity or its count of cached photos).
void KeepUsersDriverSettings();
/// A camera is about to be opened / was closed: the last close puts the user's values back.
void CameraOpening();
void CameraClosed();

}  // namespace tavgp
