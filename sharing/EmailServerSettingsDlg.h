// CEmailServerSettingsDlg: the SMTP settings every e-mail of the sharing station uses, with a
// test e-mail sent on a thread of its own while the dialog stays usable.
#pragma once

#include <memory>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/dialog.h"

struct TestEmailRun;

class CEmailServerSettingsDlg : public CDialog {
 public:
  explicit CEmailServerSettingsDlg(CWnd* parent = nullptr);
  ~CEmailServerSettingsDlg() override;

  CString m_host;
  int m_port = 587;
  CString m_user;
  CString m_password;  // scrambled on the way in and out
  int m_ssl = TRUE;
  int m_hidePassword = TRUE;
  CString m_from;
  CString m_testAddress;
  int m_logEnable = FALSE;
  CString m_logPath;
  CString m_testImagePath;  // the shipped email_test.jpg, set by the opener

  /// Whether a test e-mail is running (its button is disabled meanwhile).
  bool IsTestRunning() const;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool CheckFields();
  void StartTest();
  void DrainTestLog();
  /// Tells a running test to stop and leaves it to end by itself: the dialog never waits for
  /// the server.
  void StopTest();
  void UpdateLogControls();

  std::shared_ptr<TestEmailRun> m_test;
};

/// Copies the e-mail server values between two records with the photobooth settings' member
/// names.
template <class From, class To>
void CopyEmailServerSettings(const From& from, To& to) {
  to.m_strPhotoboothEmailHost = from.m_strPhotoboothEmailHost;
  to.m_nPhotoboothEmailPort = from.m_nPhotoboothEmailPort;
  to.m_strPhotoboothEmailUsername = from.m_strPhotoboothEmailUsername;
  to.m_strPhotoboothEmailPassword = from.m_strPhotoboothEmailPassword;
  to.m_bPhotoboothEmailSSL = from.m_bPhotoboothEmailSSL;
  to.m_strPhotoboothEmailFrom = from.m_strPhotoboothEmailFrom;
  to.m_bPhotoboothLogEmailAddresses = from.m_bPhotoboothLogEmailAddresses;
  to.m_strPhotoboothLogEmailPathname = from.m_strPhotoboothLogEmailPathname;
}

/// Runs the dialog over the e-mail server values of `settings` (a record with the photobooth
/// settings' member names) and takes them back on OK; whether OK was pressed.
template <class Settings>
bool EditEmailServerSettings(CWnd* parent, Settings& settings, const CString& testImagePath) {
  CEmailServerSettingsDlg dialog(parent);
  dialog.m_host = settings.m_strPhotoboothEmailHost;
  dialog.m_port = settings.m_nPhotoboothEmailPort;
  dialog.m_user = settings.m_strPhotoboothEmailUsername;
  dialog.m_password = settings.m_strPhotoboothEmailPassword;
  dialog.m_ssl = settings.m_bPhotoboothEmailSSL;
  dialog.m_from = settings.m_strPhotoboothEmailFrom;
  dialog.m_logEnable = settings.m_bPhotoboothLogEmailAddresses;
  dialog.m_logPath = settings.m_strPhotoboothLogEmailPathname;
  dialog.m_testImagePath = testImagePath;
  if (dialog.DoModal() != IDOK) return false;
  settings.m_strPhotoboothEmailHost = dialog.m_host;
  settings.m_nPhotoboothEmailPort = dialog.m_port;
  settings.m_strPhotoboothEmailUsername = dialog.m_user;
  settings.m_strPhotoboothEmailPassword = dialog.m_password;
  settings.m_bPhotoboothEmailSSL = dialog.m_ssl;
  settings.m_strPhotoboothEmailFrom = dialog.m_from;
  settings.m_bPhotoboothLogEmailAddresses = dialog.m_logEnable;
  settings.m_strPhotoboothLogEmailPathname = dialog.m_logPath;
  return true;
}
