// The sharing station's commands of the main view: e-mail server settings, resending the
// unsent e-mails of a log and the QR-code text.
#include <cstring>
#include <vector>

#include "support/DataFiles.h"
#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "platform/mfc/filedialog.h"
#include "platform/registry/registry.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "sharing/EmailServerSettingsDlg.h"
#include "sharing/QRCodeEditDlg.h"
#include "sharing/ResendEmailDlg.h"
#include "support/ProgramGlobals.h"

// Writes only the eight e-mail rows of the settings table, so other values in the key keep what is
// stored there. RetryMissedSettingsLoad runs first so that a read missed at start gets another try
// before anything is written.
void CMyQuilletView::SaveEmailServerSettings() {
  static const char* const kNames[] = {"PhotoboothEmailHost",     "PhotoboothEmailPort",
                                       "PhotoboothEmailUsername", "PhotoboothEmailPassword",
                                       "PhotoboothEmailSSL",      "PhotoboothEmailFrom",
                                       "PhotoboothLogEmailAddresses", "PhotoboothLogEmailPathname"};
  RetryMissedSettingsLoad();
  std::vector<SettingEntry> rows;
  // Rows keep the table's order. A name in kNames that the table does not have is simply not
  // written.
  for (const SettingEntry& entry : BuildSettingsTable(*this))
    for (const char* name : kNames)
      if (std::strcmp(entry.name, name) == 0) rows.push_back(entry);
  HKEY key = nullptr;
  // Opens the product key, or creates it if needed. If that fails, nothing is saved and no message
  // is shown.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  SaveSettingsTable(key, rows);
  RegCloseKey(key);
}

bool CMyQuilletView::OnSharingCommand(UINT id) {
  switch (id) {
    case ID_EMAIL_SERVER_SETTINGS:
      // Saved only when the editor reports a change. email_test.jpg is passed to the editor along
      // with the settings.
      if (EditEmailServerSettings(this, *this, FindDataFile("email_test.jpg"))) SaveEmailServerSettings();
      return true;
    case ID_SEND_EMAILS: {
      CString documents = GetDocumentsFolder().c_str();
      // The last log is offered only if that file still exists. The dialog otherwise starts in the
      // Documents folder.
      CString last = PathFileExistsA(m_strPhotoboothLogEmailPathname) ? m_strPhotoboothLogEmailPathname : CString();
      CFileDialog chooser(TRUE, "csv", last, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                          "Email log file (*.csv)|*.csv||", this);
      chooser.m_ofn.lpstrTitle = "Load Email Log File";
      chooser.m_ofn.lpstrInitialDir = documents;
      if (chooser.DoModal() != IDOK) return true;
      CResendEmailDlg dialog(this);
      // The resend dialog gets a copy of the current server and photo settings. Nothing it changes
      // is written back to the view.
      EmailShareSettings& server = dialog.m_settings.server;
      server.host = m_strPhotoboothEmailHost;
      server.port = m_nPhotoboothEmailPort;
      server.ssl = m_bPhotoboothEmailSSL != FALSE;
      server.user = m_strPhotoboothEmailUsername;
      server.password = m_strPhotoboothEmailPassword;
      server.from = m_strPhotoboothEmailFrom;
      server.subject = m_strPhotoboothEmailSubject;
      server.text = m_strPhotoboothEmailMsgText;
      server.html = m_strPhotoboothEmailMsgHTML;
      // Logging is forced on, with the chosen file as the log.
      server.logEnabled = true;
      server.logPath = chooser.GetPathName();
      SharedPhotoSettings& photo = dialog.m_settings.photo;
      photo.cropEnable = m_bPhotoboothEmailCrop != FALSE;
      photo.cropX = m_nPhotoboothEmailCropX;
      photo.cropY = m_nPhotoboothEmailCropY;
      photo.cropWidth = m_nPhotoboothEmailCropW;
      photo.cropHeight = m_nPhotoboothEmailCropH;
      photo.maxWidth = m_nPhotoboothEmailMaxWidth;
      photo.maxHeight = m_nPhotoboothEmailMaxHeight;
      // -1 turns the photo as the print preview does.
      photo.rotation = m_nPhotoboothEmailRotate == -1 ? g_nPhotoboothPrintPreviewRotate : m_nPhotoboothEmailRotate;
      dialog.DoModal();
      return true;
    }
    case ID_EDIT_QR_CODE: {
      CQRCodeEditDlg dialog(this);
      dialog.m_text = m_strQRcode;
      dialog.m_level = m_nQRcodeQuality;
      // On Cancel the text and level stay as they were and nothing is saved.
      if (dialog.DoModal() == IDOK) {
        m_strQRcode = dialog.m_text;
        m_nQRcodeQuality = dialog.m_level;
        SaveSettings();
      }
      return true;
    }
    default:
      // Any other id returns false so the caller can route it elsewhere.
      return false;
  }
}
