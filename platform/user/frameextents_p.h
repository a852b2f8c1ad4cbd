// Private: the frame the window system will put around a top-level window before it is shown.
#pragma once

#include <QMargins>
#include <Qt>

namespace user_p {

/// The frame around a window with these flags once the window system shows it. On an X
/// display the window manager is asked (EWMH's _NET_REQUEST_FRAME_EXTENTS), since a window
/// learns its frame only after it is mapped; no window manager gives no frame. Answers are kept
/// per kind of window while the same window manager runs. UI thread only.
QMargins PredictedFrameMargins(Qt::WindowFlags flags);

}  // namespace user_p
