/*
 * Plays a screen's wave file without waiting, if it exists.
 */
#include "sharing/ScreenSound.h"

#include "platform/dshow/mmsystem.h"
#include "platform/win32/files.h"

void PlayScreenSound(const char* path) {
  if (path && PathFileExistsA(path)) PlaySound(path, nullptr, SND_ASYNC | SND_FILENAME);
}
