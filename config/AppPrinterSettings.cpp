/*
 * Gives the printer records of the running application when its application object implements
 * AppPrinterSettings.
 */
#include "config/AppPrinterSettings.h"

#include "platform/mfc/afxwin.h"

AppPrinterSettings* GetAppPrinterSettings() { return dynamic_cast<AppPrinterSettings*>(AfxGetApp()); }
