/*
 * Tests the time-lapse dialog by running it modally under a dialog script, so each test's steps
 * run inside the live dialog before a scripted Cancel closes it. The dialog's clock is replaced by
 * a settable counter, so time moves only when a test changes g_now, and TimerStep is called by
 * hand after each change. The shot callback only counts shots. The camera's replies are sent
 * directly as WM_SAVED_FILE, WM_RELEASE_ERROR and WM_CAMERA_EVENT. Message boxes are answered from
 * a queue and recorded, so tests can check both the prompts shown and the status text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <string>

#include "camera/CameraMessages.h"
#include "camera/TimeLapseDlg.h"
#include "platform/mfc/datetimectrl.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/messagebox.h"
#include "platform/user/window_p.h"
#include "platform/win32/sync.h"

namespace {

// Seconds the fake clock reports; SetUp resets it before each test.
LONGLONG g_now = 1700000000;
LONGLONG FakeNow() { return g_now; }

class TimeLapseDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDialogScripts();
    ClearMessageBoxes();
    // s_pfnNow is static, so the real clock is saved here and restored in TearDown to keep the
    // fake from leaking into other tests.
    m_savedClock = CTimeLapseDlg::s_pfnNow;
    CTimeLapseDlg::s_pfnNow = FakeNow;
    g_now = 1700000000;
  }
  void TearDown() override {
    CTimeLapseDlg::s_pfnNow = m_savedClock;
    ClearDialogScripts();
    ClearMessageBoxes();
  }
  // Runs the dialog with `steps` played on it, then cancels it (answering Yes when running).
  void Run(std::function<void(CTimeLapseDlg*)> steps) {
    PushDialogScript(DialogScript(IDD_TIME_LAPSE).Call([&](CDialog* dialog) {
      steps(static_cast<CTimeLapseDlg*>(dialog));
      // Cancelling a running sequence asks first, so a Yes is queued to let the scripted Cancel
      // close the dialog.
      if (static_cast<CTimeLapseDlg*>(dialog)->m_bRunning) PushMessageBoxAnswer(IDYES);
    }).Press(IDCANCEL));
    m_dialog->DoModal();
  }
  static void SetPicked(CTimeLapseDlg* dialog, int dateId, int timeId, LONGLONG when) {
    // The moment is converted to local calendar time and written into both the date control and
    // the time control.
    std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    dialog->SendDlgItemMessage(dateId, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    dialog->SendDlgItemMessage(timeId, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }

  LONGLONG (*m_savedClock)() = nullptr;
  int m_shots = 0;
  // The dialog's shot callback only counts calls, so m_shots is the number of shots taken.
  std::unique_ptr<CTimeLapseDlg> m_dialog = std::make_unique<CTimeLapseDlg>(nullptr, [this] { ++m_shots; });
};

TEST_F(TimeLapseDlgTest, ThreeFramesThirtySecondsApartThenCompleted) {
  m_dialog->m_nNumFrames = 3;
  m_dialog->m_nInterval = 30;
  std::vector<std::string> status;
  std::vector<int> shotAt;
  Run([&](CTimeLapseDlg* dialog) {
    dialog->OnStartStop();  // the first shot at once
    for (int second = 0; second <= 100; ++second) {
      if (m_shots > static_cast<int>(shotAt.size())) {
        // A shot taken during the previous iteration's TimerStep is recorded one second back. The
        // first shot, taken before the loop, becomes -1, and the shot at 30 is seen at 31.
        shotAt.push_back(second - 1);
        dialog->SendMessage(WM_SAVED_FILE, 0, 0);  // the photo has arrived
      }
      g_now = 1700000000 + second;
      dialog->TimerStep();
      status.push_back(dialog->m_strStatus.GetString());
    }
  });
  EXPECT_EQ((std::vector<int>{-1, 30, 60}), shotAt);
  EXPECT_EQ("Sequence completed, 3 shots taken", status.back());
  // status[1] is the text after the step at second 1: 29 seconds to the next shot and 2 of 3 shots
  // remaining.
  EXPECT_EQ("29 secs until next shot, 2 shots remaining", status[1]);
  EXPECT_FALSE(m_dialog->m_bRunning);
}

TEST_F(TimeLapseDlgTest, APastStartStartsNowAndAPastEndIsRefused) {
  Run([&](CTimeLapseDlg* dialog) {
    dialog->SendMessage(WM_COMMAND, IDC_TL_START_AT, 0);
    SetPicked(dialog, IDC_TL_START_DATE, IDC_TL_START_TIME, g_now - 3600);
    dialog->OnStartStop();
    // A start time an hour in the past is replaced by the current time, and the first shot is
    // taken at once.
    EXPECT_EQ(g_now, dialog->m_startTime);
    EXPECT_EQ(1, m_shots);
    dialog->OnStartStop();  // stop
    EXPECT_EQ("Sequence stopped, 1 shots taken", std::string(dialog->m_strStatus.GetString()));

    dialog->SendMessage(WM_COMMAND, IDC_TL_END_AT, 0);
    // An end time 10 seconds in the past is refused with the message box checked below, and the
    // sequence does not start.
    SetPicked(dialog, IDC_TL_END_DATE, IDC_TL_END_TIME, g_now - 10);
    dialog->OnStartStop();
    EXPECT_FALSE(dialog->m_bRunning);
  });
  ASSERT_EQ(1u, GetShownMessageBoxes().size());
  EXPECT_EQ("ERROR: end time has already passed", GetShownMessageBoxes()[0].text);
}

TEST_F(TimeLapseDlgTest, ASlowDownloadRunsLateAndTheNextShotFollowsIt) {
  m_dialog->m_nNumFrames = 3;
  m_dialog->m_nInterval = 10;
  Run([&](CTimeLapseDlg* dialog) {
    dialog->OnStartStop();
    g_now += 15;  // still downloading
    dialog->TimerStep();
    // 15 seconds have passed against a 10-second interval while photo 1 is still downloading,
    // hence 5 seconds late.
    EXPECT_EQ("Taking photo 1, 2 shots remaining, running 5 secs late", std::string(dialog->m_strStatus.GetString()));
    dialog->SendMessage(WM_SAVED_FILE, 0, 0);
    dialog->TimerStep();
    // Once the photo has arrived, the overdue second shot is taken at the next step.
    EXPECT_EQ(2, m_shots);
  });
}

// The status box shows its whole line, the longest a sequence gives included, and the dialog
// stays on the screen.
TEST_F(TimeLapseDlgTest, TheStatusBoxShowsItsWholeLine) {
  // 200000 frames and a lateness of 12345 seconds make the longest status line the checks below
  // must fit.
  m_dialog->m_nNumFrames = 200000;
  m_dialog->m_nInterval = 10;
  Run([&](CTimeLapseDlg* dialog) {
    auto* status = qobject_cast<QLineEdit*>(user_p::WidgetOf(::GetDlgItem(dialog->m_hWnd, IDC_TL_STATUS)));
    ASSERT_NE(nullptr, status);
    dialog->OnStartStop();
    for (int late : {0, 12345}) {
      g_now += 10 + late;  // a download that takes its time
      dialog->TimerStep();
      const std::string text = dialog->m_strStatus.GetString();
      SCOPED_TRACE(text);
      EXPECT_EQ(text, status->text().toStdString());
      // The room for text inside the box (the toolkit keeps 2 pixels either side).
      auto room = [&] {
        const QMargins margins = status->textMargins();
        // The 4 is the toolkit's 2 pixels on either side.
        return status->contentsRect().width() - margins.left() - margins.right() - 4;
      };
      const int needed = QFontMetrics(status->font()).horizontalAdvance(status->text());
      // The dialog follows its controls as the toolkit lays them out again, a step at a time.
      for (ULONGLONG start = GetTickCount64(); room() < needed && GetTickCount64() - start < 5000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_GE(room(), needed);
      QWidget* window = status->window();
      const QRect free = window->screen()->availableGeometry();
      EXPECT_TRUE(free.contains(window->frameGeometry()));
    }
  });
}

TEST_F(TimeLapseDlgTest, AReleaseErrorAsksAndAnyErrorOrEventEndsTheShot) {
  m_dialog->m_nNumFrames = 5;
  Run([&](CTimeLapseDlg* dialog) {
    dialog->OnStartStop();
    PushMessageBoxAnswer(IDYES);
    dialog->SendMessage(WM_RELEASE_ERROR, 1, 0);  // try again a second from now
    EXPECT_EQ(0, dialog->m_nShotsTaken);
    EXPECT_EQ(5, dialog->m_nShotsRemaining);
    EXPECT_FALSE(dialog->m_bShotInProgress);
    g_now += 1;
    dialog->TimerStep();
    // The retry a second later calls the shot callback a second time.
    EXPECT_EQ(2, m_shots);
    dialog->SendMessage(WM_RELEASE_ERROR, 0x2019, 0);  // card full: no photo is coming either
    EXPECT_FALSE(dialog->m_bShotInProgress);
    PushMessageBoxAnswer(IDNO);
    g_now += 30;
    // Thirty seconds on, the next shot is taken, and the release error below is answered No from
    // the queue.
    dialog->TimerStep();
    dialog->SendMessage(WM_RELEASE_ERROR, 1, 0);  // No: the sequence stops
    EXPECT_FALSE(dialog->m_bRunning);
    dialog->OnStartStop();
    EXPECT_TRUE(dialog->m_bRunning);
    dialog->SendMessage(WM_CAMERA_EVENT, 0, 0);  // the camera went away
    EXPECT_FALSE(dialog->m_bRunning);
    EXPECT_FALSE(dialog->m_bShotInProgress);
  });
  // Two prompts were shown, one for each release error with code 1; the card-full error added
  // none.
  ASSERT_EQ(2u, GetShownMessageBoxes().size());
  EXPECT_EQ("Unable to release shutter.\nThis may be because the AF was unable to lock.\nDo you wish to try again?",
            GetShownMessageBoxes()[0].text);
}

TEST_F(TimeLapseDlgTest, CancelWhileRunningAsksFirst) {
  Run([&](CTimeLapseDlg* dialog) {
    dialog->OnStartStop();
    PushMessageBoxAnswer(IDNO);
    dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // Answering No keeps the dialog open and the sequence running.
    EXPECT_TRUE(::IsWindow(dialog->m_hWnd));
  });
  // Both boxes ask the same question: the first was answered No inside the steps, and the second
  // was answered Yes when Run cancelled.
  ASSERT_EQ(2u, GetShownMessageBoxes().size());
  EXPECT_EQ("Do you wish to cancel the current time lapse sequence?", GetShownMessageBoxes()[1].text);
}

}  // namespace
