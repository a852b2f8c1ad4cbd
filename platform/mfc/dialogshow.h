// Modal dialogs that open unseen: a window that works for its owner (a progress window whose
// bar is switched off, or held back behind a picture) keeps the modal loop without showing.
#pragma once

#include "platform/user/window.h"

/// Called from WM_INITDIALOG: the modal dialog of that window runs without being shown until
/// it is shown with ShowWindow.
void AfxKeepModalDialogHidden(HWND dialog);
