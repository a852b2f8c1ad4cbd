/*
 * Runs the photobooth setup wizard. Three property pages (printer, folder and interface) run as a
 * wizard. On finish, their choices become generator options, and a generator sized to the display
 * builds the booth's images and saves settings through the view. Only when that succeeds does the
 * view take the new images folder, the operator is told where screens and today's photos go, and
 * email server setup is offered if its credentials are missing.
 */
#include "photobooth/PhotoboothSetupWizard.h"

#include <cstring>

#include "support/DataFiles.h"
#include "photobooth/BoothView.h"
#include "photobooth/BoothResource.h"
#include "camera/CameraNaming.h"
#include "photobooth/FolderPropPage.h"
#include "photobooth/SetupWizardGenerator.h"
#include "photobooth/TransparentOverlayDlg.h"
#include "photobooth/UiPropPage.h"
#include "platform/mfc/afxwin.h"
#include "platform/user/messagebox.h"
#include "printlayout/PrinterPropPage.h"

namespace {

// Arial at the given tenths of a point. If the font can't be made or read back in full, it falls
// back to a normal-weight face sized at 96 dpi: 280 gives -(26880/720) = -37 pixels. The zeroed
// struct keeps the face name terminated after strncpy.
LOGFONTA ArialOf(int tenthsOfPoint) {
  LOGFONTA font{};
  CFont made;
  if (made.CreatePointFont(tenthsOfPoint, "Arial") && made.GetLogFont(&font) == sizeof(LOGFONTA)) return font;
  font = LOGFONTA{};
  font.lfHeight = -(tenthsOfPoint * 96 / 720);  // points at 96 dpi
  font.lfWeight = 400;
  std::strncpy(font.lfFaceName, "Arial", sizeof(font.lfFaceName) - 1);
  return font;
}

// The size of the screen the booth will fill: the countdown overlay's client area.
void DisplaySize(CWnd* parent, int& width, int& height) {
  // The overlay is made only to measure its client area and is destroyed straight after.
  CTransparentOverlayDlg overlay(parent);
  CRect client;
  overlay.GetClientRect(&client);
  width = client.Width();
  height = client.Height();
  overlay.DestroyWindow();
  // A non-positive size falls back to 1024x768, so the generator never gets an empty screen.
  if (width <= 0 || height <= 0) {
    width = 1024;
    height = 768;
  }
}

}  // namespace

bool RunPhotoboothSetupWizard(BoothView& view) {
  CPrinterPropPage printerPage;
  // The printer page reaches the view's own printer setup through this callback.
  printerPage.m_printerSetup = [&view](CWnd* parent) { view.OnPhotoboothPrinterSetup(parent); };
  CFolderPropPage folderPage;
  CUiPropPage uiPage;
  uiPage.m_b3to2 = view.m_bPhotobooth3to2Crop;
  CPropertySheet sheet("Photobooth Setup Wizard", view.ViewWindow());
  sheet.AddPage(&printerPage);
  sheet.AddPage(&folderPage);
  sheet.AddPage(&uiPage);
  sheet.SetWizardMode();
  // Cancel or any result other than finish returns before anything is generated or saved.
  if (sheet.DoModal() != ID_WIZFINISH) return false;

  SetupWizardOptions options;
  options.layout = printerPage.m_nPresetCode;
  options.touchscreen = uiPage.m_bTouchscreen;
  options.colourChoice = uiPage.m_bColourChoice;
  options.previewPhotos = uiPage.m_bPreview;
  options.confirmPrinting = uiPage.m_bConfirmPrinting;
  options.background = uiPage.m_bBackground;
  options.email = uiPage.m_bEmail;
  options.facebook = uiPage.m_bFacebook;
  options.thumbnails = uiPage.m_bThumbnails;
  options.threeToTwo = uiPage.m_b3to2;
  options.printInSharing = uiPage.m_bPrintInSharing;
  options.twitter = uiPage.m_bTwitter;
  options.mms = uiPage.m_bMms;
  options.inactivityTimeout = uiPage.m_nInactivityTimeout;

  bool made = false;
  {
    CWaitCursor wait;
    int width = 0, height = 0;
    DisplaySize(view.ViewWindow(), width, height);
    CSetupWizardGenerator generator(width, height, ArialOf(280), ArialOf(160));
    CString buttons = FindDataFile("PhotoboothImages/buttons");
    // A slash is appended only when the folder was found; otherwise the directory stays empty.
    generator.m_strButtonDir = buttons.IsEmpty() ? CString() : buttons + "/";
    // The saver shows its own error box; a second one for the same failure would only repeat it.
    bool saverReported = false;
    generator.m_saveSettings = [&view, &saverReported](const CString& path, ViewSettings&) {
      if (view.SavePhotoboothSettings(path, true)) return true;
      saverReported = true;
      return false;
    };
    made = generator.Generate(options, folderPage.m_strFolder, view);
    if (!made && !saverReported)
      ::MessageBoxA(view.ViewWindow()->m_hWnd, generator.m_strError, "Tavorin", MB_OK | MB_ICONERROR);
  }
  // On failure the view's images folder is left as it was.
  if (!made) return false;
  // The booth window takes its screens from here.
  view.m_strPhotoboothImagesDir = folderPage.m_strFolder;

  CameraViewSettings naming;
  naming.directory = view.m_strDirectory;
  naming.year = view.m_bYear;
  naming.month = view.m_bMonth;
  naming.day = view.m_bDay;
  naming.flattenDate = view.m_bFlattenDate;
  CString photos = GetImageDirectory(naming);
  while (photos.GetLength() > 1 && photos[photos.GetLength() - 1] == '/') photos = photos.Left(photos.GetLength() - 1);
  CString done = CString("All done. The photo booth images folder where screen and layout images are stored is:\n") +
                 folderPage.m_strFolder + "\n\nPhotos taken today will be saved in:\n" + photos +
                 "\n\nPlease select \"Photobooth Settings...\" from the File menu if you wish to edit the settings.";
  ::MessageBoxA(view.ViewWindow()->m_hWnd, done, "Tavorin", MB_OK | MB_ICONINFORMATION);

  // The prompt appears only when email sharing was chosen and any of host, username or password is
  // still empty.
  if (options.email && (view.m_strPhotoboothEmailHost.IsEmpty() || view.m_strPhotoboothEmailUsername.IsEmpty() ||
                        view.m_strPhotoboothEmailPassword.IsEmpty())) {
    if (::MessageBoxA(view.ViewWindow()->m_hWnd,
                      "The email server settings have not been setup. Do you wish to set them up now?\n\n(They can be "
                      "setup later by selecting File->Email Server Settings... if you wish to do this later).",
                      "Tavorin", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      view.OnSharingCommand(ID_EMAIL_SERVER_SETTINGS);
    }
  }
  return true;
}
