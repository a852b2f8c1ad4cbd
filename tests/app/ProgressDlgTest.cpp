/*
 * Drives the two progress windows through scripted modal runs: CProgressDlg while connecting and
 * CProgressDlg2 while printing or processing. It also tests the bitmap loader behind the splash.
 * Each test pushes a DialogScript before DoModal. The script's Call receives the running dialog,
 * and RunUntil keeps polling until its predicate returns true. Worker threads reach the window
 * only through WM_PROGRESS_* messages and PostClose. Every run expects DoModal to return 0 after a
 * close, whether that close came before the window existed, from another thread or from the script
 * itself.
 */
#include <cstring>
#include <fstream>

#include "AppTestSupport.h"
#include "app/BitmapFile.h"
#include "app/ProgressDlg.h"
#include "app/Resource.h"
#include "photobooth/ProgressDlg2.h"
#include "platform/mfc/dialogscript.h"
#include "platform/win32/thread.h"

namespace {

// Lets a scripted dialog run until it ends; gives up after a minute so a broken close fails
// the test instead of hanging it.
std::function<bool()> UntilClosedOrGivenUp() {
  // The start tick is captured once. The unsigned subtraction stays correct even when GetTickCount
  // wraps around.
  DWORD start = GetTickCount();
  return [start] { return GetTickCount() - start > 60000; };
}

// A window that counts the cancel requests of a progress window.
class CancelCounter : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Counts the request but still passes it on, so the owner keeps its normal handling.
    if (message == WM_PROGRESS_CANCEL) ++m_cancels;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int m_cancels = 0;
};

// A PostClose made before DoModal must be kept and acted on once the window exists. If the request
// were dropped, DoModal would be left waiting.
TEST(ProgressDlgTest, ACloseBeforeTheWindowExistsStillEndsTheDialog) {
  CProgressDlg connecting;
  connecting.PostClose();  // the worker finished before DoModal made the window
  EXPECT_EQ(0, connecting.DoModal());

  CProgressDlg2 printing;
  printing.PostClose();
  EXPECT_EQ(0, printing.DoModal());
}

TEST(ProgressDlgTest, AWorkerThreadClosesTheOpenDialog) {
  CProgressDlg2 printing;
  HANDLE worker = nullptr;
  // The callback starts a worker that posts a bar position of 40 and then the close, both from
  // outside the dialog's thread.
  PushDialogScript(DialogScript(209).Call([&](CDialog*) {
    worker = CreateThread(nullptr, 0, [](LPVOID dialog) -> DWORD {
      auto* progress = static_cast<CProgressDlg2*>(dialog);
      ::PostMessageA(progress->m_hWnd, WM_PROGRESS_POS, 40, 0);
      progress->PostClose();
      return 0;
    }, &printing, 0, nullptr);
  }).RunUntil(UntilClosedOrGivenUp()));
  EXPECT_EQ(0, printing.DoModal());
  ASSERT_NE(nullptr, worker);
  // The thread holds a pointer to printing, so it is waited on before the dialog goes out of
  // scope.
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

TEST(ProgressDlgTest, TheConnectionWindowShowsTheSplashAndTheStatusText) {
  // The splash file must be found for the constructor to load m_hSplash.
  ASSERT_FALSE(FindSplashBitmap().IsEmpty());
  CProgressDlg connecting;
  EXPECT_NE(nullptr, connecting.m_hSplash);
  CString shown, afterNull;
  PushDialogScript(DialogScript(188).Call([&](CDialog* dialog) {
    dialog->SendMessage(WM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>("Connecting to camera..."));
    dialog->GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    // A null text must leave the previous line in place rather than clear it, as afterNull checks.
    dialog->SendMessage(WM_PROGRESS_TEXT, 0, 0);
    dialog->GetDlgItemText(IDC_PROGRESS_TEXT, afterNull);
    CRect client;
    dialog->GetClientRect(&client);
    BITMAP info{};
    GetObjectA(connecting.m_hSplash, sizeof(info), &info);
    // The client area must be at least as wide as the splash and strictly taller than it.
    EXPECT_GE(client.Width(), info.bmWidth);
    EXPECT_GT(client.Height(), info.bmHeight);
    // Posting WM_PROGRESS_CLOSE directly ends the modal run, just as PostClose does.
    dialog->PostMessage(WM_PROGRESS_CLOSE);
  }).RunUntil(UntilClosedOrGivenUp()));
  EXPECT_EQ(0, connecting.DoModal());
  EXPECT_EQ(CString("Connecting to camera..."), shown);
  EXPECT_EQ(CString("Connecting to camera..."), afterNull);
}

TEST(ProgressDlgTest, CancelAsksTheOwnerAndTheWindowStaysOpen) {
  CancelCounter owner;
  // The owner is a real popup window, so the dialog has somewhere to send its cancel requests.
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  struct Row {
    bool cancelAllowed;
    int cancelsAfterEscape;
  } rows[] = {{true, 2}, {false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cancelAllowed);
    owner.m_cancels = 0;
    CProgressDlg2 printing(&owner);
    printing.m_bCancelAllowed = row.cancelAllowed;
    printing.m_strTitle = "Printing";
    CString title;
    bool stillOpen = false;
    PushDialogScript(DialogScript(209).Call([&](CDialog* dialog) {
      dialog->GetWindowText(title);
      dialog->SendMessage(WM_COMMAND, IDC_PROGRESS_CANCEL, 0);
      dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);  // Escape
      // Pumping lets any posted reaction to the two commands run before visibility is checked.
      PumpWaitingMessages();
      stillOpen = ::IsWindow(dialog->m_hWnd) && dialog->IsWindowVisible();
      static_cast<CProgressDlg2*>(dialog)->PostClose();
    }).RunUntil(UntilClosedOrGivenUp()));
    EXPECT_EQ(0, printing.DoModal());
    // The count is read only after the messages still queued when DoModal returns have been
    // pumped.
    PumpWaitingMessages();
    EXPECT_EQ(CString("Printing"), title);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(row.cancelsAfterEscape, owner.m_cancels);
  }
}

// Each row damages a copy of the good splash file in one way, and each damaged file must give no
// bitmap at all.
TEST(BitmapFileTest, DamagedOrForeignFilesGiveNoBitmap) {
  std::vector<char> splash;
  {
    std::ifstream in(FindSplashBitmap().GetString(), std::ios::binary);
    splash.assign(std::istreambuf_iterator<char>(in), {});
  }
  // 54 bytes is the 14-byte file header plus the 40-byte info header, so every patch offset below
  // lies inside the file.
  ASSERT_GT(splash.size(), 54u);
  // A keep of 0 keeps the whole file. Offset 0 breaks the magic, 28 is the bits-per-pixel field
  // and 30 the compression field. Offset 11 is the second byte of the pixel-data offset, and 0x7F
  // there points far past the end.
  struct Row {
    const char* name;
    size_t keep;        // bytes kept of the good file
    int patchOffset;    // -1: none
    char patchValue;
  } rows[] = {
      {"truncated-pixels", 1000, -1, 0},
      {"header-only", 30, -1, 0},
      {"wrong-magic", 0, 0, 'X'},
      {"eight-bit", 0, 28, 8},
      {"compressed", 0, 30, 1},
      {"pixels-past-end", 0, 11, 0x7F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> bytes = splash;
    if (row.keep) bytes.resize(row.keep);
    if (row.patchOffset >= 0) bytes[row.patchOffset] = row.patchValue;
    std::string path = TestFolder() + "/" + row.name + ".bmp";
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    EXPECT_EQ(nullptr, LoadBitmapFile(path.c_str()));
  }
  EXPECT_EQ(nullptr, LoadBitmapFile((TestFolder() + "/missing.bmp").c_str()));
  // The undamaged file loads as a 360x140 bitmap, which the caller frees with DeleteObject.
  HBITMAP good = LoadBitmapFile(FindSplashBitmap());
  ASSERT_NE(nullptr, good);
  BITMAP info{};
  GetObjectA(good, sizeof(info), &info);
  EXPECT_EQ(360, info.bmWidth);
  EXPECT_EQ(140, info.bmHeight);
  DeleteObject(good);
}

}  // namespace

// The worker's text sits in its own stack buffer and is overwritten as soon as SendMessage
// returns, so the window must have copied it during the send.
TEST(ProgressDlgTest, WorkersSendTheTextLineAndTheBarFollowsItsSwitch) {
  struct Row {
    bool showBar;
  } rows[] = {{true}, {false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.showBar);
    CProgressDlg2 processing;
    processing.m_strTitle = "Processing images";
    processing.m_bShowBar = row.showBar;
    HANDLE worker = nullptr;
    CString shown;
    // barVisible and shown start at values that fail the checks, so a predicate that never reads
    // them cannot pass.
    bool barVisible = !row.showBar;
    PushDialogScript(DialogScript(209).Call([&](CDialog*) {
      worker = CreateThread(nullptr, 0, [](LPVOID dialog) -> DWORD {
        auto* progress = static_cast<CProgressDlg2*>(dialog);
        char text[64] = "Preparing image 1 of 4";
        ::SendMessageA(progress->m_hWnd, WM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(text));
        std::strcpy(text, "overwritten after the send");  // the window took its copy
        ::PostMessageA(progress->m_hWnd, WM_PROGRESS_POS, 25, 0);
        return 0;
      }, &processing, 0, nullptr);
    }).RunUntil([&, start = GetTickCount()] {
      // After a minute the predicate closes the dialog itself, so DoModal still returns and the
      // expectations report the failure.
      if (GetTickCount() - start > 60000) {
        processing.PostClose();  // give up rather than hang
        return true;
      }
      // The read happens once: after the worker has ended and while shown is still empty. By then
      // the text has been sent and the position posted, and PumpWaitingMessages drains the posted
      // position before the bar's visibility is read.
      if (shown.IsEmpty() && worker && WaitForSingleObject(worker, 0) == WAIT_OBJECT_0 && processing.m_hWnd) {
        PumpWaitingMessages();
        processing.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
        barVisible = ::IsWindowVisible(processing.m_progress.m_hWnd);
        processing.PostClose();  // the window ends itself; the script waits for that
      }
      return false;
    }));
    EXPECT_EQ(0, processing.DoModal());
    ASSERT_NE(nullptr, worker);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    EXPECT_EQ(CString("Preparing image 1 of 4"), shown);
    EXPECT_EQ(row.showBar, barVisible);
  }
}

TEST(ProgressDlgTest, AWindowSwitchedOffOrHeldBackRunsUnseenUntilRevealed) {
  struct Row {
    bool visible, heldBack;
    bool shownAtStart, shownAfterReveal;
  } rows[] = {{true, false, true, true}, {true, true, false, true}, {false, false, false, false},
              {false, true, false, false}};
  // A window switched off never shows, even after Reveal. A visible one held back starts hidden
  // and appears on Reveal.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "visible " << row.visible << ", held back " << row.heldBack);
    CProgressDlg2 processing;
    processing.m_bVisible = row.visible;
    processing.m_bHeldBack = row.heldBack;
    // The results start opposite to the expected values, so a script that never ran fails.
    bool atStart = !row.shownAtStart, afterReveal = !row.shownAfterReveal;
    PushDialogScript(DialogScript(IDD_PROGRESS2).Call([&](CDialog* dialog) {
      atStart = dialog->IsWindowVisible() != FALSE;
      processing.Reveal();
      afterReveal = dialog->IsWindowVisible() != FALSE;
      processing.PostClose();
    }).RunUntil([] { return false; }));
    EXPECT_EQ(0, processing.DoModal());
    EXPECT_EQ(row.shownAtStart, atStart);
    EXPECT_EQ(row.shownAfterReveal, afterReveal);
  }
}
