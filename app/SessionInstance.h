// One Tavorin per user session: a program started while another runs for the same user (the
// same runtime folder and settings file) hands over to it instead of opening a second window
// on the same camera and settings.
#pragma once

/// TRUE when this start is the session's program. Otherwise the running program was asked to
/// bring its window to the front and one line on standard error said so; *exitCode is then 0,
/// or 1 when its window could not be reached.
bool ClaimSessionInstance(int* exitCode);
