// The program-wide printer records (DEVMODE and DEVNAMES) as the settings dialogs see them: the
// application keeps them, the photobooth settings read them for the layout editor and replace
// them when a settings file brings a printer.
#pragma once

#include "platform/win32/windef.h"

class AppPrinterSettings {
 public:
  virtual ~AppPrinterSettings() = default;
  /// Copies of the printer DEVMODE and DEVNAMES in new[] buffers the caller delete[]s; the
  /// default printer fills in missing ones. FALSE (outputs untouched) when there is no printer.
  virtual BOOL GetPrinterSettings(BYTE*& devMode, DWORD& devModeSize, BYTE*& devNames, DWORD& devNamesSize) = 0;
  /// Installs copies of both records; FALSE for a null pointer or zero size.
  virtual BOOL SetPrinterSettings(const BYTE* devMode, DWORD devModeSize, const BYTE* devNames,
                                  DWORD devNamesSize) = 0;
};

/// The running application's printer records when it keeps them, else NULL.
AppPrinterSettings* GetAppPrinterSettings();
