// The photobooth settings reach the program's printer records only through AppPrinterSettings.
#include <gtest/gtest.h>

#include "config/PhotoboothSettingsDlg.h"
#include "platform/mfc/dialogscript.h"
#include "printlayout/PhotoboothCustomLayoutDlg.h"
#include "tests/config/printer/StandInApp.h"
#include "tests/printlayout/PrintLayoutTestSupport.h"

namespace {

TEST(AppPrinterSettingsTest, TheLayoutEditorTakesTheApplicationsPrinterAndCancelGivesItBack) {
  SelectTestPrinter(1030, 1550, 300, 300, 1);
  StandInApp& app = *g_pStandInApp;
  // Each pass resets the counters and the recorded writes, so the expectations below see only that
  // pass's calls.
  for (bool hasPrinter : {true, false}) {
    SCOPED_TRACE(hasPrinter ? "printer records" : "none");
    app.hasPrinter = hasPrinter;
    app.gets = 0;
    app.sets.clear();
    bool editorShown = false;
    CPhotoboothSettingsDlg dialog;
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                         .SetCheck(IDC_PBS_CUSTOM_LAYOUT, BST_CHECKED)
                         .Press(IDC_PBS_CUSTOM_LAYOUT_SETTINGS)
                         .Press(IDOK));
    // The editor's script is pushed only when records exist, because the editor is expected to
    // open only then.
    if (hasPrinter)
      PushDialogScript(
          DialogScript(IDD_PHOTOBOOTH_CUSTOM_LAYOUT).Call([&](CDialog*) { editorShown = true; }).Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Drops any script left unused so it cannot carry over into the next pass.
    ClearDialogScripts();
    // One read in both passes: the records are asked for once whether or not they exist.
    EXPECT_EQ(app.gets, 1);
    EXPECT_EQ(editorShown, hasPrinter);
    if (hasPrinter) {
      ASSERT_EQ(app.sets.size(), 1u) << "Cancel puts the records from before the editor back";
      EXPECT_EQ(app.sets[0].mode, app.mode);
      EXPECT_EQ(app.sets[0].names, app.names);
    } else {
      EXPECT_TRUE(app.sets.empty());
    }
  }
}

}  // namespace
