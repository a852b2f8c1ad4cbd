// Resource and command ids the booth window, its progress window and its wizard share with the
// view: the view's own ids include these.
#pragma once

// The progress window of the booth's workers (the view's progress window uses the same controls).
#define IDD_PROGRESS2 209
#define IDC_PROGRESS_TEXT 1084
#define IDC_PROGRESS_BAR 1045
#define IDC_PROGRESS_CANCEL 1038

// Commands the booth window hands to the view.
#define IDC_RELEASE 1003
#define IDC_PREVIEW 1028
#define ID_DISPLAY_GRID 131
#define ID_FULL_SCREEN 133
#define ID_PREVIOUS_IMAGE 1080
#define ID_NEXT_IMAGE 1081
#define ID_EMAIL_SERVER_SETTINGS 32913
