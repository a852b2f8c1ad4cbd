// The connect worker's thread and the message by which it reaches the view's frame.
#pragma once

#include "platform/win32/windef.h"

/// Sent by the connect worker: lParam is a text for status pane 0 (valid during the call);
/// wParam 1 also makes it the main window's title.
#define WM_CONNECT_STATUS 2060

/// Thread entry: runs the view's ConnectToCamera and returns 0. `parameter` is the view.
DWORD WINAPI ConnectThreadProc(LPVOID parameter);

class CCamera;

/// What the opening thread works on: the camera to open, and whether it opened.
struct CameraOpenJob {
  CCamera* camera = nullptr;
  bool opened = false;
};

/// Thread entry: finds and opens the job's camera (its choice, when there is one, shown on the
/// UI thread) once cameras closed a moment ago have let go of their port; returns 0. The caller
/// counts the opening (CCamera::BeginOpening) before the thread starts.
DWORD WINAPI OpenCameraThreadProc(LPVOID parameter);

/// Reads a learned-value list; false when it is missing, not REG_MULTI_SZ or not closed by a double NUL.
bool ReadLearnedValues(HKEY cache, const char* name, char* buffer, DWORD capacity);
