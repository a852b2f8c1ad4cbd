// Messages of the view and the progress windows besides the camera layer's (WM_USER + 1000 + n).
#pragma once

#include "camera/CameraMessages.h"
#include "photobooth/BoothMessages.h"

#define WM_INITIAL_CONNECT 2031
#define WM_UPDATE_ZOOM 2039
/// Posted by the display render thread: wParam is the generation of the render now done.
#define WM_DISPLAY_RENDERED 2047
/// Posted to itself: the form shows the settings the camera changed (the burst of events one
/// change brings is shown once).
#define WM_FOLLOW_CAMERA 2049
/// Posted to itself by a remote release it answered "started": the release itself.
#define WM_IPC_RELEASE 2050
