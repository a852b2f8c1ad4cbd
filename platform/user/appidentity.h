// The program's identity on the desktop: the id of its desktop entry (as "org.example.App"),
// which names its installed icon and lets the desktop match its windows to the entry.
#pragma once

#include "platform/win32/windef.h"

/// Gives every window of the program the icon installed under that id (the icon theme's), or,
/// for a program not installed, the copy shipped beside it; the desktop matches the windows to
/// the entry of that id. Call it once the window system is started. FALSE when no icon was found.
BOOL SetApplicationDesktopId(LPCSTR desktopId);
