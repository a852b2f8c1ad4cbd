/*
 * Wraps FindShippedFile's string result as a CString for MFC callers.
 */
#include "support/DataFiles.h"

#include "platform/win32/folders.h"

CString FindDataFile(const char* name) { return CString(FindShippedFile(name).c_str()); }
