// The sound of a booth or sharing screen: the wave file beside its picture.
#pragma once

/// Plays a wave file asynchronously; nothing when it does not exist.
void PlayScreenSound(const char* path);
