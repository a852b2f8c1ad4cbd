// Messages the booth's workers and progress window exchange with the view (WM_USER + 1000 + n,
// beside the camera layer's and the view's own).
#pragma once

#define WM_PROGRESS_TEXT 2035
#define WM_PROGRESS_POS 2036
#define WM_PROGRESS_CANCEL 2037
#define WM_PROGRESS_CLOSE 2038
/// Sent by a worker: lParam is a const std::function<void()>* run on the UI thread.
#define WM_RUN_ON_VIEW 2046
