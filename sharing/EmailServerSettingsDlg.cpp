/*
 * A modal dialog edits the SMTP server and log settings and can send a test e-mail on a detached
 * thread. DDX moves values between members and controls. The password arrives scrambled, is shown
 * plain and is scrambled again on OK. The dialog and the thread share a TestEmailRun. The thread
 * appends lines under its lock and posts WM_TEST_EMAIL_LINES while window is set, and DrainTestLog
 * moves the lines into the list box. StopTest detaches the dialog and raises stop. A test still
 * running is kept in a global list, and the program's end waits up to five seconds for those tests
 * to finish.
 */
#include "sharing/EmailServerSettingsDlg.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mfc/ddx.h"
#include "platform/mfc/filedialog.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "platform/user/winmsg.h"
#include "platform/win32/folders.h"
#include "sharing/SharingResource.h"
#include "sharing/TestEmail.h"
#include "support/EmailAddress.h"
#include "support/PasswordScrambler.h"

// What a test thread shares with its dialog. The thread holds it as long as it runs, so it
// outlives a dialog that closed meanwhile; the thread posts to the dialog only while it listens.
struct TestEmailRun {
  // Guards lines, finished and window. The thread calls its post helper only while holding it, so
  // clearing window under it stops all later posts.
  std::mutex lock;
  // Notified once, when finished is set. WaitForStoppedTests waits on it.
  std::condition_variable ended;
  std::vector<CString> lines;
  bool finished = false;
  HWND window = nullptr;  // cleared when the dialog stops listening
  // The thread hands its address to the mail library as the cancel flag. StopTest exchanges it, so
  // only the first stop counts.
  std::atomic<bool> stop{false};
};

namespace {

// Posted by the test thread: new lines wait in the shared log.
constexpr UINT WM_TEST_EMAIL_LINES = WM_APP + 236;

// Tests told to stop when their dialog closed. The program's end gives them a few seconds to
// leave the mail library before it is torn down; the list is never freed, so a thread that
// outlives even that still finds its run.
std::mutex g_stoppedLock;
// Allocated on first use and never deleted, so an entry stays reachable for as long as a thread
// can touch it.
std::vector<std::shared_ptr<TestEmailRun>>* g_stopped = nullptr;

// Copies the list under g_stoppedLock and waits without holding it. All runs share one deadline,
// so three stuck tests together take at most 5 s, not 15.
void WaitForStoppedTests() {
  std::vector<std::shared_ptr<TestEmailRun>> runs;
  {
    std::lock_guard<std::mutex> guard(g_stoppedLock);
    if (g_stopped) runs = *g_stopped;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (const auto& run : runs) {
    std::unique_lock<std::mutex> guard(run->lock);
    run->ended.wait_until(guard, deadline, [&] { return run->finished; });
  }
}

void RememberStoppedTest(const std::shared_ptr<TestEmailRun>& run) {
  std::lock_guard<std::mutex> guard(g_stoppedLock);
  if (!g_stopped) {
    g_stopped = new std::vector<std::shared_ptr<TestEmailRun>>;
    // Registered only once, together with the list's creation.
    std::atexit(WaitForStoppedTests);
  }
  // Ended ones are dropped so that a long session does not collect them.
  std::erase_if(*g_stopped, [](const std::shared_ptr<TestEmailRun>& old) {
    // Each old run is checked under its own lock. The run being added is not locked by the caller
    // at this point.
    std::lock_guard<std::mutex> oldGuard(old->lock);
    return old->finished;
  });
  g_stopped->push_back(run);
}

void RegisterTemplate() {
  using K = DlgItemKind;
  AfxRegisterDialogTemplate(
      {IDD_EMAIL_SERVER_SETTINGS,
       "Email Server Settings",
       {{IDC_ESS_HOST, K::Edit, "Host:", "PhotoboothEmailHost", 0, 0, "Server"},
        {IDC_ESS_PORT, K::Number, "Port:", "PhotoboothEmailPort", 0, 0, "Server"},
        {IDC_ESS_USERNAME, K::Edit, "Username:", "PhotoboothEmailUsername", 0, 0, "Server"},
        {IDC_ESS_PASSWORD, K::Password, "Password:", "PhotoboothEmailPassword", 0, 0, "Server"},
        {IDC_ESS_SSL, K::Check, "Use SSL for secure email", "PhotoboothEmailSSL", 0, 0, "Server"},
        {IDC_ESS_HIDE_PASSWORD, K::Check, "Hide password", nullptr, 0, 0, "Server"},
        {IDC_ESS_FROM, K::Edit, "Email Addr:", "PhotoboothEmailFrom", 0, 0, "Server"},
        {IDC_ESS_SEND_TEST, K::Button, "Send test email to:", nullptr, 0, 0, "Test"},
        {IDC_ESS_TEST_ADDRESS, K::Edit, "", nullptr, 0, 0, "Test"},
        {IDC_ESS_TEST_LOG, K::List, nullptr, nullptr, 0, 0, "Test"},
        {IDC_ESS_LOG_ENABLE, K::Check, "Log email addresses to file:", "PhotoboothLogEmailAddresses", 0, 0, "Log"},
        {IDC_ESS_LOG_PATH, K::Edit, "", "PhotoboothLogEmailPathname", 0, 0, "Log"},
        {IDC_ESS_LOG_BROWSE, K::Button, "...", nullptr, 0, 0, "Log"},
        {IDOK, K::DefButton, "OK"},
        {IDCANCEL, K::Button, "Cancel"}}});
}

}  // namespace

CEmailServerSettingsDlg::CEmailServerSettingsDlg(CWnd* parent) : CDialog(IDD_EMAIL_SERVER_SETTINGS, parent) {
  // The template describing every control is registered on each construction, before the base
  // class creates the window from it.
  RegisterTemplate();
}

CEmailServerSettingsDlg::~CEmailServerSettingsDlg() { StopTest(); }

void CEmailServerSettingsDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_ESS_HOST, m_host);
  DDX_Text(dx, IDC_ESS_PORT, m_port);
  DDX_Text(dx, IDC_ESS_USERNAME, m_user);
  DDX_Text(dx, IDC_ESS_PASSWORD, m_password);
  DDX_Check(dx, IDC_ESS_SSL, m_ssl);
  DDX_Check(dx, IDC_ESS_HIDE_PASSWORD, m_hidePassword);
  DDX_Text(dx, IDC_ESS_FROM, m_from);
  DDX_Text(dx, IDC_ESS_TEST_ADDRESS, m_testAddress);
  DDX_Check(dx, IDC_ESS_LOG_ENABLE, m_logEnable);
  DDX_Text(dx, IDC_ESS_LOG_PATH, m_logPath);
}

BOOL CEmailServerSettingsDlg::OnInitDialog() {
  // Unscrambled before the base OnInitDialog, whose data exchange fills the controls, so the edit
  // box shows the plain text.
  m_password = UnscramblePassword(m_password);
  BOOL result = CDialog::OnInitDialog();
  // Character 0 shows the text; '*' masks it.
  SendDlgItemMessage(IDC_ESS_PASSWORD, EM_SETPASSWORDCHAR, m_hidePassword ? '*' : 0);
  UpdateLogControls();
  return result;
}

void CEmailServerSettingsDlg::UpdateLogControls() {
  BOOL on = IsDlgButtonChecked(IDC_ESS_LOG_ENABLE) ? TRUE : FALSE;
  GetDlgItem(IDC_ESS_LOG_PATH)->EnableWindow(on);
  GetDlgItem(IDC_ESS_LOG_BROWSE)->EnableWindow(on);
}

bool CEmailServerSettingsDlg::CheckFields() {
  // UpdateData(TRUE) copies the controls into the members, the test address included. If the
  // exchange fails, nothing else is checked.
  if (!UpdateData(TRUE)) return false;
  // Shows the message, puts the focus on the offending field and returns false, so each check can
  // end the validation in one line.
  auto refuse = [&](const char* text, int id) {
    ::MessageBoxA(m_hWnd, text, "Tavorin", MB_OK | MB_ICONERROR);
    GotoDlgCtrl(GetDlgItem(id));
    return false;
  };
  if (m_host.IsEmpty())
    return refuse("Please enter the name of your email host (e.g. smtp.example.com)", IDC_ESS_HOST);
  if (m_user.IsEmpty()) return refuse("Please enter the username", IDC_ESS_USERNAME);
  if (m_password.IsEmpty()) return refuse("Please enter the password", IDC_ESS_PASSWORD);
  if (m_from.IsEmpty()) return refuse("Please enter the email address", IDC_ESS_FROM);
  if (!IsValidEmailAddress(m_from)) return refuse("Please enter a valid email address", IDC_ESS_FROM);
  return true;
}

void CEmailServerSettingsDlg::OnOK() {
  if (!CheckFields()) return;
  // The test is detached before the dialog ends. The password is scrambled so the caller copies
  // back only the scrambled form.
  StopTest();
  m_password = ScramblePassword(m_password);
  EndDialog(IDOK);
}

void CEmailServerSettingsDlg::OnCancel() {
  StopTest();
  CDialog::OnCancel();
}

bool CEmailServerSettingsDlg::IsTestRunning() const {
  if (!m_test) return false;
  // Read under the lock because the thread sets finished.
  std::lock_guard<std::mutex> guard(m_test->lock);
  return !m_test->finished;
}

void CEmailServerSettingsDlg::StartTest() {
  // A click during a running test is ignored. Validation runs first, so m_testAddress holds the
  // control's current text.
  if (IsTestRunning() || !CheckFields()) return;
  if (m_testAddress.IsEmpty()) {
    ::MessageBoxA(m_hWnd, "Please enter the email address to send the test email to", "Tavorin", MB_OK | MB_ICONERROR);
    GotoDlgCtrl(GetDlgItem(IDC_ESS_TEST_ADDRESS));
    return;
  }
  if (!IsValidEmailAddress(m_testAddress)) {
    ::MessageBoxA(m_hWnd, "Please enter a valid email address to send the email to", "Tavorin", MB_OK | MB_ICONERROR);
    GotoDlgCtrl(GetDlgItem(IDC_ESS_TEST_ADDRESS));
    return;
  }
  SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_RESETCONTENT);
  // The button stays disabled until DrainTestLog sees finished.
  GetDlgItem(IDC_ESS_SEND_TEST)->EnableWindow(FALSE);

  // The thread gets its own copy of the settings and writes only into the shared run.
  TestEmailSettings settings;
  settings.host = m_host;
  settings.port = m_port;
  settings.ssl = m_ssl != 0;
  settings.user = m_user;
  settings.password = m_password;
  settings.from = m_from;
  settings.to = m_testAddress;
  settings.imagePath = m_testImagePath;
  // The lambda holds its own shared_ptr, so the run outlives the dialog if the dialog closes
  // first.
  auto run = std::make_shared<TestEmailRun>();
  run->window = m_hWnd;
  m_test = run;
  // The settings are captured by value. mutable lets the thread point the copy's cancel field at
  // run->stop.
  std::thread([settings, run]() mutable {
    auto tell = [&run] {
      if (run->window) ::PostMessageA(run->window, WM_TEST_EMAIL_LINES, 0, 0);
    };
    settings.cancel = &run->stop;
    // Each line is pushed and posted under the lock. Posts can pile up, but one drain takes every
    // pending line, so later messages find an empty list.
    SendTestEmail(settings, [&](const CString& line) {
      std::lock_guard<std::mutex> guard(run->lock);
      run->lines.push_back(line);
      tell();
    });
    // finished is set after SendTestEmail returns. A final post re-enables the button, and the
    // notification releases any wait at program end.
    std::lock_guard<std::mutex> guard(run->lock);
    run->finished = true;
    tell();
    run->ended.notify_all();
  }).detach();
}

void CEmailServerSettingsDlg::DrainTestLog() {
  // Does nothing once the window is gone or if no test was started.
  if (!m_test || !m_hWnd) return;
  std::vector<CString> lines;
  bool finished;
  {
    std::lock_guard<std::mutex> guard(m_test->lock);
    // The swap empties the shared list under the lock. The list box is filled outside it, so the
    // thread never waits for the user interface.
    lines.swap(m_test->lines);
    finished = m_test->finished;
  }
  for (const CString& line : lines) {
    LRESULT index = SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
    // Selecting the index LB_ADDSTRING returned keeps the newest line in view.
    SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_SETCURSEL, static_cast<WPARAM>(index));
  }
  if (finished) GetDlgItem(IDC_ESS_SEND_TEST)->EnableWindow(TRUE);
}

void CEmailServerSettingsDlg::StopTest() {
  if (!m_test) return;
  bool running;
  {
    std::lock_guard<std::mutex> guard(m_test->lock);
    // After this the thread posts nothing more to this window, even if it is still running.
    m_test->window = nullptr;
    // Every wait of the mail library checks this flag at least once a second.
    running = !m_test->finished && !m_test->stop.exchange(true);
  }
  // Only a run that was still going, and was stopped by this call, is remembered. A second
  // StopTest from the destructor or WM_DESTROY adds nothing.
  if (running) RememberStoppedTest(m_test);
}

BOOL CEmailServerSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_ESS_HIDE_PASSWORD: {
      SendDlgItemMessage(IDC_ESS_PASSWORD, EM_SETPASSWORDCHAR, IsDlgButtonChecked(IDC_ESS_HIDE_PASSWORD) ? '*' : 0);
      // Repaints so the new password character takes effect at once.
      GetDlgItem(IDC_ESS_PASSWORD)->Invalidate();
      return TRUE;
    }
    case IDC_ESS_LOG_ENABLE:
      UpdateLogControls();
      return TRUE;
    case IDC_ESS_LOG_BROWSE: {
      CString path;
      GetDlgItemText(IDC_ESS_LOG_PATH, path);
      CString folder;
      int slash = path.ReverseFind('/');
      // A path without '/', or with '/' only in first place, starts the browser in the user's
      // Documents folder.
      if (slash > 0) {
        folder = path.Left(slash);
      } else {
        char documents[4096] = "";
        // If the folder lookup fails, the buffer stays empty and the file dialog picks its own
        // start folder.
        SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents);
        folder = documents;
      }
      CFileDialog dialog(FALSE, "csv", path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "CSV files (*.csv)|*.csv||",
                         this);
      dialog.m_ofn.lpstrTitle = "Email log file";
      dialog.m_ofn.lpstrInitialDir = folder;
      // Only the edit control changes here; m_logPath takes the path at the next UpdateData.
      if (dialog.DoModal() == IDOK) SetDlgItemText(IDC_ESS_LOG_PATH, dialog.GetPathName());
      return TRUE;
    }
    case IDC_ESS_SEND_TEST:
      StartTest();
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

BOOL CEmailServerSettingsDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_TEST_EMAIL_LINES) {
    DrainTestLog();
    return TRUE;
  }
  // The test is detached before the window is destroyed, so no later post targets a dead handle.
  if (message == WM_DESTROY) StopTest();
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}
