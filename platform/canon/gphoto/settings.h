// The program's values of libgphoto2's own settings while it holds a camera.
#pragma once

#include <string>

namespace tavgp {

/// Sets a setting of libgphoto2's PTP driver for this process (the user's value is kept).
void SetDriverSetting(const std::string& key, const std::string& value);
/// A camera is about to be opened / was closed: the last close puts the user's values back.
void CameraOpening();
void CameraClosed();

}  // namespace tavgp
