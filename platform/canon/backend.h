// The two back ends behind the PRSDK calls: real cameras through libgphoto2 (the default) and
// the simulated camera, chosen by TAVORIN_CAMERA_SIM (a scenario file, or "default").
#pragma once

#include <string>

#include "platform/canon/prsdk.h"

namespace tavcam {
/// True when the simulated camera answers: TAVORIN_CAMERA_SIM is set, or a test reset the
/// simulator to a scenario of its own.
bool SimulatorChosen();

/// Takes the oldest text the camera back end has for the user (a camera held by another
/// program, a camera the program does not control); each is told once a run.
bool TakeCameraNotice(std::string& text);

/// True while the last attempt to open a camera found it held by another program (or the
/// desktop): the program tries again until it is free.
bool CameraHeldElsewhere();
}  // namespace tavcam

namespace tavsim_pr {
#include "platform/canon/backend_calls.inc"
}  // namespace tavsim_pr

namespace tavgp {
#include "platform/canon/backend_calls.inc"
}  // namespace tavgp
