// The application object of these tests is a stand-in that keeps the printer records itself.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/config/printer/StandInApp.h"

StandInApp* g_pStandInApp = nullptr;

int main(int argc, char** argv) {
  setenv("TAVORIN_TEST", "1", 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qtApp(argc, argv);
  StandInApp app;
  g_pStandInApp = &app;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
