// One process at a time per name in the user's window station: the lock a program takes so
// that a second start of it for the same session finds the first. The lock is a file in the
// station folder held with flock for the rest of the process's life (children never inherit
// it), holding the holder's process id for the others to read.
#pragma once

#include <string>

#include "platform/win32/windef.h"

/// Takes the lock of that name (letters, digits, '-' and '.' only) for this process. TRUE when
/// this process holds it (now or from an earlier call); FALSE when another live process does,
/// with its process id in *holder (0 while it has not written it yet), or when there is no
/// station folder or file to lock (*holder 0 and *problem saying why).
BOOL TakeInstanceLock(const std::string& name, DWORD* holder, std::string* problem = nullptr);
