/*
 * Processes one photobooth session on a worker thread once the photos are taken. It composes the
 * print page from the session's photos, may ask the guest to confirm, type or share, then saves
 * the page and a copy, makes the GIF, prints and writes the session record. The constructor copies
 * what it needs from the BoothView, and later changes to the view go through RunOnView, which
 * sends a closure to the view's window and waits until it has run. Run drives the numbered steps
 * in order. Compose must come first, because saving, sharing and printing use the page, tokens and
 * output name it sets up.
 */
#include "photobooth/PhotoboothProcessingWorker.h"

#include <ctime>
#include <exception>

#include "photobooth/BoothView.h"
#include "photobooth/PhotoboothEffects.h"
#include "photobooth/ProgressDlg2.h"
#include "photobooth/BoothMessages.h"
#include "camera/CameraNaming.h"
#include "keyboard/KeyboardDialog.h"
#include "photobooth/AnimatedGif.h"
#include "photobooth/FullscreenDlg.h"
#include "photobooth/PrintPageComposer.h"
#include "photobooth/SessionRecord.h"
#include "photobooth/StatusCommand.h"
#include "photobooth/TransparentOverlayDlg.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/winapp.h"
#include "platform/registry/registry.h"
#include "platform/user/messagebox.h"
#include "platform/win32/fileio.h"
#include "platform/win32/files.h"
#include "platform/winspool/printdc.h"
#include "printlayout/PrinterMargins.h"
#include "support/OctreeQuantizer.h"
#include "support/ProgramGlobals.h"
#include "support/TempFolders.h"
#include "support/TextTemplate.h"

namespace {

/// The window's handle; NULL without a window.
HWND HandleOf(CWnd* window) { return window ? window->m_hWnd : nullptr; }

// Seconds since the epoch, the unit in which m_nStartTime and the minimum processing duration are
// compared.
LONGLONG SystemNow() { return static_cast<LONGLONG>(time(nullptr)); }
void SystemSleep(DWORD milliseconds) { Sleep(milliseconds); }

CString FormatLocal(LONGLONG seconds, const char* format) {
  time_t value = static_cast<time_t>(seconds);
  struct tm parts {};
  // Turns the stored capture seconds into local time.
  localtime_r(&value, &parts);
  char text[64] = "";
  strftime(text, sizeof text, format, &parts);
  return text;
}

bool FileExists(const CString& path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops trailing slashes but keeps a lone "/", so "a//" becomes "a".
CString TrimSlash(CString folder) {
  while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

CString FolderOf(const CString& path) {
  int slash = path.ReverseFind('/');
  // A path with no slash gives ".".
  return slash > 0 ? path.Left(slash) : CString(".");
}

// With no slash, ReverseFind gives -1, so the whole path is the name.
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind('/') + 1); }

CString TitleOf(const CString& path) {
  CString name = FileNameOf(path);
  int dot = name.ReverseFind('.');
  // A dot at the start of the name is not taken as an extension.
  return dot > 0 ? name.Left(dot) : name;
}

}  // namespace

// The worker calls these screens, StartPage, the clock and sleep only through these pointers, so
// each one can be swapped. A null confirm screen counts as OK, a null sharing screen as no print,
// and a null keyboard screen opens the dialog.
ConfirmPrintingScreen PhotoboothProcessingWorker::s_confirmScreen = PhotoboothProcessingWorker::RunConfirmPrintingScreen;
SharingScreen PhotoboothProcessingWorker::s_sharingScreen = PhotoboothProcessingWorker::RunSharingScreen;
KeyboardInputScreen PhotoboothProcessingWorker::s_keyboardScreen;
int (*PhotoboothProcessingWorker::s_pfnStartPage)(HDC) = StartPage;
LONGLONG (*PhotoboothProcessingWorker::s_pfnNow)() = SystemNow;
void (*PhotoboothProcessingWorker::s_pfnSleep)(DWORD) = SystemSleep;

PhotoboothProcessingWorker::PhotoboothProcessingWorker(BoothView& view, bool reprint)
    : m_view(view), m_s(static_cast<const ViewSettings&>(view)), m_bReprint(reprint) {
  m_pBooth = view.BoothWindow();
  if (m_pBooth) {
    // Dialogs go over the overlay window when the booth has one, else over the booth window
    // itself.
    m_pCovering = m_pBooth->m_pOverlay ? static_cast<CWnd*>(m_pBooth->m_pOverlay) : m_pBooth;
    // The GIF shows what the live view showed: its crop needs the live picture's size.
    m_nLiveViewWidth = m_pBooth->m_nLiveViewWidth;
    m_nLiveViewHeight = m_pBooth->m_nLiveViewHeight;
  }
  m_strScreensDir = view.m_strPhotoboothImagesDir;
  m_bTestShot = view.m_bTestShot;
  m_nPhotoCount = static_cast<int>(view.m_images.size());
  const int n = m_s.m_nNumberOfPhotoboothImages;
  // Only the session's own photos: never an earlier guest's in place of one that was lost.
  if (view.HasSessionPhotos()) m_photos.assign(view.m_images.end() - n, view.m_images.end());
  m_strSessionCode = view.m_strSessionCode;
  m_keyboardTexts = view.m_keyboardTexts;
  m_keyboardChecks = view.m_keyboardChecks;
  const Exif* first = m_photos.empty() ? nullptr : &m_photos.front().m_exif;
  // The tokens and the image folder come from the first photo's EXIF, or from none when there are
  // no photos.
  view.BuildPhotoboothTokens(first, m_cameraTokens, m_strImageFolder);
  m_strImageFolder = TrimSlash(m_strImageFolder);

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (int i = 0; i < 5; ++i) {
      CString name;
      name.Format("{PhotoboothText%d}", i + 1);
      char value[2049] = "";
      // The size passed is one byte short of the buffer, so the terminator below always has room.
      DWORD type = 0, size = 2048;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // A registry string need not end in a zero, so the value is cut at the length returned.
        value[size < 2048 ? size : 2048] = '\0';
        m_photoboothTexts[i] = value;
      }
    }
    RegCloseKey(key);
  }
}

PhotoboothProcessingWorker::~PhotoboothProcessingWorker() {
  delete m_pPageSettings;
  delete m_pHooks;
}

void PhotoboothProcessingWorker::RunOnView(const std::function<void()>& call) {
  CWnd* view = m_view.ViewWindow();
  // SendMessage returns only after the view's thread has run the call, so the call and anything it
  // captures by reference stay valid. With no view window, nothing runs.
  if (view && view->m_hWnd) view->SendMessage(WM_RUN_ON_VIEW, 0, reinterpret_cast<LPARAM>(&call));
}

int PhotoboothProcessingWorker::PreviewTicks() const { return m_view.m_nPreviewTicks.load(); }

void PhotoboothProcessingWorker::WaitForProgressWindow() {
  // The wait is polling: every 100 ms it checks again whether the window has opened or the view
  // has marked it ended.
  if (!m_pProgress) return;
  // A window that already ended (closed early) is not waited for.
  while (!m_pProgress->GetOpenWindow() && !m_view.m_bProcessingProgressEnded.load()) s_pfnSleep(100);
}

void PhotoboothProcessingWorker::PlaceProgressWindow() {
  if (CWnd* view = m_view.ViewWindow()) PlaceProgressWindow(*view, m_pProgress);
}

void PhotoboothProcessingWorker::PlaceProgressWindow(CWnd& view, CProgressDlg2* progress) {
  if (!progress || progress->m_nVerticalPos < 0 || !view.m_hWnd) return;
  HWND window = progress->GetOpenWindow();
  if (!window) return;
  const int y = progress->m_nVerticalPos;
  // Moves the window to y only when its top is elsewhere, keeping its size and z-order; the move
  // runs through the view window's message.
  const std::function<void()> place = [window, y] {
    RECT rect{};
    if (::IsWindow(window) && ::GetWindowRect(window, &rect) && rect.top != y)
      ::SetWindowPos(window, nullptr, rect.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  view.SendMessage(WM_RUN_ON_VIEW, 0, reinterpret_cast<LPARAM>(&place));
}

void PhotoboothProcessingWorker::Progress(const char* text, int percent) {
  if (!m_pProgress) return;
  HWND window = m_pProgress->GetOpenWindow();
  if (!window) return;
  // The text goes by SendMessage, so the pointer has been read before this returns; the position
  // is a plain number and can be posted.
  if (text) ::SendMessageA(window, WM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(text));
  if (percent >= 0) ::PostMessageA(window, WM_PROGRESS_POS, static_cast<WPARAM>(percent), 0);
}

void PhotoboothProcessingWorker::ShowScreen(const char* name) {
  // Screen names start with a slash and are appended to the screens folder.
  if (m_pBooth) m_pBooth->ShowScreen(m_strScreensDir + name, 1);
}

CWnd* PhotoboothProcessingWorker::CoveringWindow() const {
  return m_pCovering ? m_pCovering : m_view.ViewWindow();
}

void PhotoboothProcessingWorker::RunStatusCommandFor(const CString& path) {
  CWnd* parent = m_pBooth ? static_cast<CWnd*>(m_pBooth) : m_view.ViewWindow();
  RunStatusCommand(parent, g_strPhotoboothStatusCmdXML, path);
}

void PhotoboothProcessingWorker::Run() {
  HDC printer = nullptr;
  m_pProgress = m_view.m_pProgressDlg2;  // set by the starter before this thread began
  try {
    // 1. Start.
    m_nCopies = ClampCopies(m_s.m_nPhotoboothPrintCopies);
    m_nColourMode = m_s.m_nPhotoboothBW;
    RunOnView([this] { m_view.m_strLastGifPath.Empty(); });
    m_nStartTime = s_pfnNow();
    // A running preview pushes the start forward by a twentieth of its ticks: 100 ticks add 5 of
    // the clock's seconds, which delays the end of the minimum processing time.
    if (int ticks = PreviewTicks(); ticks > 0) m_nStartTime += ticks / 20;
    // 2. Progress window.
    WaitForProgressWindow();
    PlaceProgressWindow();  // before its first text, so it never shows over the booth's content
    Progress("Preparing images for printing", -1);
    // 3. Output "None": only the record.
    if (m_s.m_nPhotoboothSaveJpegCopyOfPrints == 3) {
      WriteFirstFormRecord();
      FinishRun();
      return;
    }
    // 4. Printer.
    printer = CreateApplicationPrinterDC();  // holds the printer lock only while it reads the defaults
    // A thrown TextError carries its text to the message box shown by the catch below; the printer
    // DC is deleted and FinishRun runs after either catch.
    if (!printer) throw TextError{"Unable to connect to printer to print images"};
    m_nPageWidth = GetDeviceCaps(printer, HORZRES);
    m_nPageHeight = GetDeviceCaps(printer, VERTRES);
    m_nLogPixelsY = GetDeviceCaps(printer, LOGPIXELSY);
    int horzSize = GetDeviceCaps(printer, HORZSIZE);
    // The border setting is in millimetres, and HORZSIZE is the page width in millimetres: 3 mm on
    // a page 1800 pixels and 150 mm wide gives 3 x 1800 / 150 = 36 pixels, rounded.
    m_nBorder = m_s.m_dPhotoboothBorderInMM > 0 && horzSize > 0
                    ? static_cast<int>(m_s.m_dPhotoboothBorderInMM * m_nPageWidth / horzSize + 0.5)
                    : 0;
    const int n = m_s.m_nNumberOfPhotoboothImages;
    // Without enough photos nothing is composed, saved or printed, and no error is shown.
    if (n > 0 && m_nPhotoCount >= n && !m_photos.empty()) {
      // 5-7.
      Compose(printer);
      // SaveTestShot either returns true or throws, so a test shot saves the page and skips every
      // later step.
      if (!(m_bTestShot && SaveTestShot())) {
        // 8-9.
        m_bCopyJpeg = m_s.m_bPhotoboothCopyJpegPrint != FALSE;
        const bool touch = m_s.m_nPhotoboothUseMouseToTrigger == 5;
        // When confirmation runs, the keyboard is not asked for here, because ConfirmPrinting asks
        // for it itself after an OK.
        const bool keyboardAfter = (m_s.m_nPhotoboothKeyboard == 2 || m_s.m_nPhotoboothKeyboard == 4) && touch;
        if (!m_bReprint && m_s.m_bPhotoboothConfirmPrinting && m_pBooth)
          ConfirmPrinting();
        else if (keyboardAfter && m_pBooth)
          KeyboardInput();
        // 10.
        m_tokens.SetAt("{message}", m_strUserMessage);
        // The second caption pass runs after the guest's input, with {message} set from it. After
        // it, a GIF is made only when the page was accepted or is kept even if rejected.
        m_pComposer->DrawCaptions(true, m_tokens);
        // 11.
        if (m_s.m_bPhotoboothGifCreate && (m_bPrinted || m_s.m_bPhotoboothSaveLayoutEvenIfRejected)) MakeGif();
        // 12.
        WriteSecondFormRecord();
        try {
          // 13.
          SaveAndShare();
          // 14.
          int output = m_s.m_nPhotoboothSaveJpegCopyOfPrints;
          // Printing needs output setting 0 or 1, m_bPrinted set, and no print already made from
          // the sharing screen.
          if ((output == 0 || output == 1) && m_bPrinted && !m_bPrintedFromSharing) Print(printer);
        } catch (...) {
          // The record written before promised a page and prints: it now says what happened.
          RewriteRecordAfterFailure();
          throw;
        }
      }
    }
  } catch (const TextError& error) {
    // A TextError's text is shown under the heading; any other exception shows the heading alone.
    ReportPrintError(HandleOf(m_view.ViewWindow()), error.text);
  } catch (...) {
    ReportPrintError(HandleOf(m_view.ViewWindow()), "");
  }
  // 15.
  if (printer) DeleteDC(printer);
  FinishRun();
}

void PhotoboothProcessingWorker::FinishRun() {
  // 16.
  RunOnView([this] {
    m_view.m_keyboardTexts.clear();
    m_view.m_keyboardChecks.clear();
  });
  // The progress window stays open until the minimum duration since m_nStartTime has passed,
  // checked every half second. Each guest screen moves that start.
  const LONGLONG end = m_nStartTime + m_s.m_nPhotoboothMinProcessingDuration;
  while (s_pfnNow() < end) s_pfnSleep(500);
  if (m_pProgress) m_pProgress->PostClose();
  // The GIF frames are released once the run ends.
  m_gifFrames.clear();
}

// What both forms of the session record hold: the photos, the guest's answers and the look.
PhotoboothSessionRecord PhotoboothProcessingWorker::SessionRecord() const {
  PhotoboothSessionRecord record;
  for (const CTVNImage& photo : m_photos) record.photoPaths.Add(photo.m_strFileName);
  if (!m_photos.empty()) record.captureTime = m_photos.front().m_exif.GetTime();
  // The record holds at most ten keyboard texts.
  for (size_t i = 0; i < m_keyboardTexts.size() && i < 10; ++i) record.keyboardTexts[i] = m_keyboardTexts[i];
  // Each check box is stored as TRUE or FALSE.
  for (BYTE check : m_keyboardChecks) record.checkBoxes.push_back(check ? TRUE : FALSE);
  record.copies = m_nCopies;
  record.imagesFolder = m_s.m_strPhotoboothImageDir;
  record.bwMode = m_nColourMode;
  record.toningHue = m_s.m_nPhotoboothToningHue;
  record.toningSaturation = m_s.m_nPhotoboothToningSaturation;
  return record;
}

void PhotoboothProcessingWorker::WriteAndAnnounce(const PhotoboothSessionRecord& record) {
  CString path;
  WriteSessionRecord(record, path);
  RunStatusCommandFor(path);  // also when the file could not be written
}

void PhotoboothProcessingWorker::WriteFirstFormRecord() {
  // The first form is skipped when XML is suppressed or there are no photos. Its outputMode of 3
  // matches the "None" output, the only branch of Run that writes it.
  if (m_s.m_bPhotoboothSuppressXml || m_photos.empty()) return;
  PhotoboothSessionRecord record = SessionRecord();
  record.outputMode = 3;
  WriteAndAnnounce(record);
}

void PhotoboothProcessingWorker::MakeTokens() {
  // Every user token is set, empty at first, so each one exists even when the guest typed nothing.
  m_tokens.SetAt("{user_data}", "");
  for (int i = 1; i <= 10; ++i) {
    CString name;
    name.Format("{user%d_data}", i);
    m_tokens.SetAt(name, "");
  }
  for (int i = 0; i < 5; ++i) {
    CString name;
    name.Format("{PhotoboothText%d}", i + 1);
    m_tokens.SetAt(name, m_photoboothTexts[i]);
  }
  // Camera tokens come after the fixed texts and replace any token of the same name; keyboard
  // texts then replace the user tokens.
  for (POSITION p = m_cameraTokens.GetStartPosition(); p;) {
    CString key, value;
    m_cameraTokens.GetNextAssoc(p, key, value);
    m_tokens.SetAt(key, value);
  }
  CString first = m_keyboardTexts.empty() ? CString() : m_keyboardTexts[0];
  // The first text fills both {user_data} and {user1_data}; texts 2 to 10 fill {user2_data} to
  // {user10_data}.
  m_tokens.SetAt("{user_data}", first);
  m_tokens.SetAt("{user1_data}", first);
  for (size_t i = 1; i < m_keyboardTexts.size() && i < 10; ++i) {
    CString name;
    name.Format("{user%d_data}", static_cast<int>(i + 1));
    m_tokens.SetAt(name, m_keyboardTexts[i]);
  }
  m_tokens.SetAt("{uid}", m_strSessionCode);
}

void PhotoboothProcessingWorker::ChooseNames() {
  // The default name is the first photo's local time as year, month and day, an underscore, then
  // hours, minutes and seconds.
  m_strOutputName = FormatLocal(m_photos.front().m_exif.GetTime(), "%Y%m%d_%H%M%S.jpg");
  // A filename prefix that uses {uid} names the page after the session code instead. A non-empty
  // output template, expanded from the tokens, takes precedence over both.
  if (m_s.m_strFilenamePrefix.Find("{uid}") >= 0) m_strOutputName = m_strSessionCode + ".jpg";
  if (!m_s.m_strPhotoboothOutputFilename.IsEmpty()) {
    CString name = m_s.m_strPhotoboothOutputFilename;
    ExpandTextTemplate(m_tokens, name);
    name.Replace("/", "_");  // a name, never a path
    // A template that expands to nothing keeps the earlier name.
    if (!name.IsEmpty()) m_strOutputName = name + ".jpg";
  }
  m_strPrintsFolder = m_strImageFolder + "/prints";
  if (m_s.m_bPhotoboothCopyJpegPrint) {
    CString dir = m_s.m_strPhotoboothCopyJpegPrintDir;
    // An absolute copy folder is used as it is; a relative or empty one goes under the image
    // folder, as "copy" when empty.
    CString folder;
    if (!dir.IsEmpty() && dir[0] == '/')
      folder = dir;
    else
      folder = m_strImageFolder + "/" + (dir.IsEmpty() ? CString("copy") : dir);
    ExpandTextTemplate(m_tokens, folder);
    m_strCopyFolder = TrimSlash(folder);
  }
  // Every name here ends in ".jpg", so dropping four characters leaves the base name.
  CString base = m_strOutputName.Left(m_strOutputName.GetLength() - 4);
  // Taken names get a number: with a.jpg already in the prints folder, a_1.jpg is tried, then
  // a_2.jpg and so on until one is free.
  for (int i = 1; FileExists(m_strPrintsFolder + "/" + m_strOutputName); ++i)
    m_strOutputName.Format("%s_%d.jpg", base.GetString(), i);
  // {filename} is set only once the name is final.
  m_tokens.SetAt("{filename}", m_strOutputName);
  for (size_t i = 0; i < m_photos.size(); ++i) {
    CString name;
    name.Format("{photo%d}", static_cast<int>(i + 1));
    // {photoN} holds each photo's file name without its folder or extension.
    m_tokens.SetAt(name, TitleOf(m_photos[i].m_strFileName));
  }
}

void PhotoboothProcessingWorker::Compose(HDC printer) {
  (void)printer;
  // 5. Page and names.
  if (!cNewImage(m_page.m_hSession, m_nPageWidth, m_nPageHeight, static_cast<COLORREF>(m_s.m_nPhotoboothBackgroundColor)))
    throw TextError{"Not enough memory for the print page"};
  // Waits the configured delay, given in whole seconds.
  if (m_s.m_nPhotoboothDelayBeforePrintingInSecs > 0) s_pfnSleep(m_s.m_nPhotoboothDelayBeforePrintingInSecs * 1000u);
  // The page is dated one second after the last photo.
  CString date = FormatLocal(m_photos.back().m_exif.GetTime() + 1, "%Y:%m:%d %H:%M:%S");
  if (HEXIF exif = cNewEXIF()) {
    cEXIF_PutDateTime(exif, date);
    cEXIF_PutDateTimeOriginal(exif, date);
    cEXIF_PutDateTimeDigitized(exif, date);
    cPutImageEXIF_Info(m_page.m_hSession, exif);
    cDestroyEXIF(exif);
  }

  // The settings and hooks are handed to the composer by reference, so they live on the heap and
  // are deleted by the worker's destructor.
  m_pPageSettings = new PrintPageSettings;
  PrintPageSettings& p = *m_pPageSettings;
  p.imagesFolder = m_s.m_strPhotoboothImageDir;
  p.rows = m_s.m_nPhotoboothNumberOfRows;
  p.columns = m_s.m_nPhotoboothNumberOfColumns;
  p.rotateToFit = m_s.m_bPhotoboothRotateToFitPaper;
  p.repeatToFill = m_s.m_bPhotoboothRepeatToFillEmptyCols;
  p.cropToFit = m_s.m_bPhotoboothCropToFit;
  p.customLayout = m_s.m_bPhotoboothCustomLayout;
  p.customDoubleStrip = m_s.m_bPhotoboothCustomDoubleStrip;
  p.crop3to2 = m_s.m_bPhotobooth3to2Crop;
  p.bwMode = m_nColourMode;
  p.sharpening = m_s.m_bPhotoboothEnableSharpening;
  p.sharpeningAmount = m_s.m_nPhotoboothSharpeningAmount;
  p.greenScreen = m_s.m_bGreenScreenEnable;
  p.saveGreenscreened = m_s.m_bPhotoboothSaveGreenscreenedImage;
  p.greenscreenFolder = m_strImageFolder + "/greenscreen";
  p.firstCaptureTime = m_photos.front().m_exif.GetTime();
  p.jpegDpi = g_nPhotoboothJpegSaveDPI;
  p.qrText = m_s.m_strQRcode;
  p.qrLevel = m_s.m_nQRcodeQuality;
  p.resizeQuality = m_s.m_bPhotoboothFastResize ? 3 : 7;
  p.border = m_nBorder;
  GetPrinterMargins(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom);
  p.printerLogPixelsY = m_nLogPixelsY;
  p.orientation = m_view.m_nOrientationSetting;
  p.gifFrames = m_s.m_bPhotoboothGifCreate;
  p.gifWidth = m_s.m_nPhotoboothGifWidth;
  for (int i = 0; i < kLayoutBoxCount; ++i) p.boxes[i] = m_s.m_layoutBoxes[i];
  for (int i = 0; i < kLayoutCaptionCount; ++i) p.captions[i] = m_s.m_captions[i];

  m_pHooks = new PrintPageHooks;
  const GreenScreenKey key = GreenScreenKeyOf(m_s);
  const int resize = p.resizeQuality;
  // The hooks capture the key and the resize quality by value; the progress hook calls back into
  // this worker.
  m_pHooks->greenscreen = [key, resize](PipSession& photo, const char* background) {
    ApplyGreenscreen(photo, background, key, resize);
  };
  m_pHooks->mergeOverlay = [resize](PipSession& photo, PipSession& overlay) { MergeOverlay(photo, overlay, resize); };
  m_pHooks->monochromeToning = [](PipSession& photo) { ApplyMonochromeToning(photo); };
  m_pHooks->progress = [this](const char* text, int percent) { Progress(text, percent); };

  m_pComposer = std::make_unique<PrintPageComposer>(m_page, p, *m_pHooks);
  m_pComposer->ComposeFrameImages();
  // The tokens and names are set up after the frame images and before the photos and captions that
  // read them.
  MakeTokens();
  ChooseNames();
  // Holds one slot per photo for the composer to fill with its GIF frame.
  if (m_s.m_bPhotoboothGifCreate) m_gifFrames.resize(m_photos.size());

  // 6. Photos, overlay, captions.
  CStringArray paths;
  for (const CTVNImage& photo : m_photos) paths.Add(photo.m_strFileName);
  m_pComposer->ComposePhotos(paths, m_tokens, m_photos.front().m_exif.GetRotation(),
                             m_s.m_bPhotoboothGifCreate ? &m_gifFrames : nullptr);
  m_pComposer->ComposeOverlay();
  m_pComposer->DrawCaptions(false, m_tokens);
  if (m_s.m_bPhotoboothCustomLayout && m_s.m_bPhotoboothCustomDoubleStrip) m_pComposer->CopyDoubleStrip();
  Progress(nullptr, 100);
}

void PhotoboothProcessingWorker::SaveJpeg(PipSession& image, const CString& path) {
  cSetPhysicalPixelsPerInch(image.m_hSession, g_nPhotoboothJpegSaveDPI, g_nPhotoboothJpegSaveDPI);
  // Written beside and renamed, so a reader never sees half a page.
  CString temporary = path + ".part";
  // On failure the partial file is removed, and the error names the final path.
  if (!cSave(image.m_hSession, temporary, PIP_FORMAT_JPEG, 0, 0, 0)) {
    DeleteFileA(temporary);
    throw TextError{"Unable to save " + path};
  }
  // With MOVEFILE_REPLACE_EXISTING, an existing page of the same name is replaced.
  if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary);
    throw TextError{"Unable to save " + path};
  }
}

bool PhotoboothProcessingWorker::SaveTestShot() {
  // 7.
  Progress("Saving image...", -1);
  CString path = m_strImageFolder + "/photobooth_test_shot.jpg";
  SaveJpeg(m_page, path);
  RunOnView([this, path] { m_view.SetStatusText("Photobooth test shot saved as " + path); });
  return true;
}

void PhotoboothProcessingWorker::ConfirmPrinting() {
  // 8.
  ConfirmPrintingRequest request;
  request.parent = CoveringWindow();
  request.page = &m_page;
  request.copies = m_nCopies;
  request.touchAreas = m_s.m_nPhotoboothUseMouseToTrigger == 5;
  request.background = m_strScreensDir + "/confirm_printing.jpg";
  request.imagesFolder = m_strScreensDir;
  request.buttons = m_s.m_touchscreenButtons;
  request.booth = m_pBooth;
  while (PreviewTicks() >= 2) s_pfnSleep(1);
  // The screen runs only once the preview count is below 2.
  int result = s_confirmScreen ? s_confirmScreen(request) : IDOK;
  // A result of 40 counts as OK but turns off the copy JPEG for this run.
  if (result == 40) {
    m_bCopyJpeg = false;
    result = IDOK;
  }
  m_bPrinted = result == IDOK;
  if (m_bPrinted) {
    // The guest may change the count on the screen. The worker uses the clamped count, and the
    // view receives the count as entered.
    m_nCopies = ClampCopies(request.copies);
    const int copies = request.copies;
    RunOnView([this, copies] { m_view.m_nPhotoboothPrintCopies = copies; });
    const bool keyboardHere = (m_s.m_nPhotoboothKeyboard == 2 || m_s.m_nPhotoboothKeyboard == 4) &&
                              m_s.m_nPhotoboothUseMouseToTrigger == 5;
    if (!keyboardHere) {
      bool sharing = m_s.m_bPhotoboothFbUpload || m_s.m_bPhotoboothEmail || m_s.m_bPrintOptionInSharingScreen;
      // The screen shows sharing when any sharing choice is on, else printing confirmed.
      ShowScreen(sharing ? "/share.jpg" : "/printing_confirmed.jpg");
    } else {
      KeyboardInput();
    }
    // Restarts the minimum processing time from the guest's answer.
    m_nStartTime = s_pfnNow();
  }
}

void PhotoboothProcessingWorker::KeyboardInput() {
  // 9.
  while (PreviewTicks() > 0) s_pfnSleep(250);
  // Earlier answers are dropped here and in the view, so a cancel leaves none.
  m_keyboardTexts.clear();
  m_keyboardChecks.clear();
  RunOnView([this] {
    m_view.m_keyboardTexts.clear();
    m_view.m_keyboardChecks.clear();
  });
  // Keyboard setting 4 opens the keyboard as type 4; every other setting uses type 0.
  const int type = m_s.m_nPhotoboothKeyboard == 4 ? 4 : 0;
  std::vector<CString> texts;
  std::vector<BYTE> checks;
  PlayScreenSound(m_strScreensDir + "/keyboard.wav");
  INT_PTR result;
  if (s_keyboardScreen) {
    result = s_keyboardScreen(CoveringWindow(), type, m_strScreensDir, texts, checks);
  } else {
    CKeyboardDialog keyboard(CoveringWindow(), FALSE, type);
    keyboard.m_layoutFolder = m_strScreensDir;
    result = keyboard.DoModal();
    if (result == IDOK) {
      // All ten fields are read, but a check box counts only where the layout defines it, so
      // checks may hold fewer than ten.
      for (int i = 0; i < 10; ++i) texts.push_back(keyboard.Field(i).m_text);
      for (int i = 0; i < 10; ++i)
        if (keyboard.CheckBox(i).IsDefined()) checks.push_back(keyboard.CheckBox(i).m_value ? 1 : 0);
    }
  }
  if (result == IDOK) {
    m_keyboardTexts = texts;
    m_keyboardChecks = checks;
    // With keyboard setting 4, the first text also becomes the guest's message, used for {message}
    // and on the sharing screen.
    if (m_s.m_nPhotoboothKeyboard == 4 && !texts.empty()) m_strUserMessage = texts[0];
    RunOnView([this] {
      m_view.m_keyboardTexts = m_keyboardTexts;
      m_view.m_keyboardChecks = m_keyboardChecks;
    });
    ShowScreen("/keyboard_input_ok.jpg");
  } else {
    ShowScreen("/keyboard_input_cancel.jpg");
  }
  m_nStartTime = s_pfnNow();
}

void PhotoboothProcessingWorker::MakeGif() {
  // 11. Errors are reported inside and the run goes on.
  PhotoboothGifSettings g;
  g.imagesFolder = m_s.m_strPhotoboothImageDir;
  g.imageFolder = m_strImageFolder;
  g.firstPhotoFolder = FolderOf(m_photos.front().m_strFileName);
  g.baseName = m_strOutputName.Left(m_strOutputName.GetLength() - 4);
  g.perPhoto = m_s.m_bPhotoboothGifPerPhoto;
  g.width = m_s.m_nPhotoboothGifWidth;
  g.sizeW = m_s.m_nPhotoboothGifSizeW;
  g.sizeH = m_s.m_nPhotoboothGifSizeH;
  g.offsetX = m_s.m_nPhotoboothGifOffsetX;
  g.offsetY = m_s.m_nPhotoboothGifOffsetY;
  g.imageDelay = m_s.m_nPhotoboothGifImageDelay;
  g.titleDelay = m_s.m_nPhotoboothGifTitleDelay;
  g.overlaysPerPhoto = m_s.m_nPhotoboothGifOverlaysPerPhoto;
  g.looping = m_s.m_bPhotoboothGifLoopingPlayback;
  g.pingPong = m_s.m_bPhotoboothGifPingPongPlayback;
  g.titleAtEnd = m_s.m_bPhotoboothGifTitleAtEnd;
  g.createMp4 = m_s.m_bPhotoboothGifCreateMP4;
  g.mp4MinDuration = m_s.m_nPhotoboothMP4MinDuration;
  g.mp4Subfolder = m_s.m_nPhotoboothGifMP4Subfolder;
  g.frameCopies = m_view.m_bGifFrameCopies;
  g.gifInPrints = m_view.m_bGifInPrints;
  g.fullscreenWindow = m_pBooth != nullptr;
  g.liveView = m_s.m_bPhotoboothEnableLiveView;
  g.evfCrop = m_s.m_nPhotoboothEvfCrop;
  // The live picture's size, taken in the constructor, which the GIF's live-view crop needs.
  g.liveViewWidth = m_nLiveViewWidth;
  g.liveViewHeight = m_nLiveViewHeight;
  g.parent = m_pBooth ? m_pBooth->m_hWnd : HandleOf(m_view.ViewWindow());
  // An empty path means no GIF was written; errors have already been reported inside.
  m_strGifPath = CreatePhotoboothGifs(g, m_gifFrames);
  if (!m_strGifPath.IsEmpty()) {
    CString gif = m_strGifPath;
    RunOnView([this, gif] { m_view.m_strLastGifPath = gif; });
  }
}

void PhotoboothProcessingWorker::WriteSecondFormRecord() {
  // 12.
  if (m_s.m_nPhotoboothKeyboard < 1 && m_s.m_bPhotoboothSuppressXml) return;
  // Written unless there is no keyboard step and XML is suppressed, so with a keyboard step the
  // record is written even when XML is suppressed.
  PhotoboothSessionRecord record = SessionRecord();
  record.userMessage = m_strUserMessage;
  record.secondForm = true;
  record.printed = m_bPrinted;
  record.outputMode = m_s.m_nPhotoboothSaveJpegCopyOfPrints;
  record.outputName = m_strOutputName;
  WriteAndAnnounce(record);
}

void PhotoboothProcessingWorker::RewriteRecordAfterFailure() {
  if (m_s.m_nPhotoboothKeyboard < 1 && m_s.m_bPhotoboothSuppressXml) return;
  PhotoboothSessionRecord record = SessionRecord();
  record.userMessage = m_strUserMessage;
  record.secondForm = true;
  // Records what the printer took: copies becomes the number actually printed when any were, and
  // pageSaved tells whether the page reached the prints folder.
  record.printed = m_nPrinted > 0;
  if (m_nPrinted > 0) record.copies = m_nPrinted;
  record.outputMode = m_s.m_nPhotoboothSaveJpegCopyOfPrints;
  record.outputName = m_strOutputName;
  record.pageSaved = m_bPageSaved ? 1 : 0;
  WriteAndAnnounce(record);
}

void PhotoboothProcessingWorker::SaveCopyJpeg() {
  PipSession copy(m_page);
  if (m_s.m_bPhotoboothCopyJpegPrintCrop) {
    int x = m_s.m_nPhotoboothCopyJpegPrintCropX, y = m_s.m_nPhotoboothCopyJpegPrintCropY;
    // A crop width or height of 0 or less becomes 100000, so the rectangle runs to x + 99999 or y
    // + 99999.
    int w = m_s.m_nPhotoboothCopyJpegPrintCropW > 0 ? m_s.m_nPhotoboothCopyJpegPrintCropW : 100000;
    int h = m_s.m_nPhotoboothCopyJpegPrintCropH > 0 ? m_s.m_nPhotoboothCopyJpegPrintCropH : 100000;
    cSetOpRectangle(copy.m_hSession, x, y, x + w - 1, y + h - 1, 0);
    cOpCrop(copy.m_hSession);
  }
  // The copy is resized only when both sizes are given.
  if (m_s.m_bPhotoboothCopyJpegPrintResize && m_s.m_nPhotoboothCopyJpegPrintResizeW > 0 &&
      m_s.m_nPhotoboothCopyJpegPrintResizeH > 0)
    cOpResize(copy.m_hSession, m_s.m_nPhotoboothCopyJpegPrintResizeW, m_s.m_nPhotoboothCopyJpegPrintResizeH,
              m_s.m_bPhotoboothFastResize ? 3 : 7, 0, 0);
  if (m_s.m_nPhotoboothCopyJpegPrintRotate != 0) copy.Rotate(m_s.m_nPhotoboothCopyJpegPrintRotate * 10, false);
  // The copy folder, named in ChooseNames, is created before the save.
  CreateDirectoryPath(m_strCopyFolder);
  SaveJpeg(copy, m_strCopyFolder + "/" + m_strOutputName);
}

void PhotoboothProcessingWorker::SaveAndShare() {
  // 13.
  const int output = m_s.m_nPhotoboothSaveJpegCopyOfPrints;
  // A rejected page is still kept when the save-even-if-rejected setting is on.
  const bool keep = m_bPrinted || m_s.m_bPhotoboothSaveLayoutEvenIfRejected;
  CString shared;  // the page the sharing screen shows
  CString shareFolder;
  bool temporaryShare = false;
  // Output settings of 1 and above save the page to the prints folder; output 3 never reaches
  // here, because Run returned earlier.
  if (output >= 1 && keep) {
    CreateDirectoryPath(m_strPrintsFolder);
    Progress("Saving image...", -1);
    m_strPagePath = m_strPrintsFolder + "/" + m_strOutputName;
    SaveJpeg(m_page, m_strPagePath);
    // Tells the failure record that the page reached the disk.
    m_bPageSaved = true;
    CString page = m_strPagePath;
    RunOnView([this, page] {
      m_view.m_strLastPrintPath = page;
      m_view.m_strLastOutput = page;
      m_view.SetStatusText("Photobooth shot saved as " + page);
    });
    // The copy JPEG follows the saved page, unless a confirm result of 40 turned it off.
    if (m_bCopyJpeg) SaveCopyJpeg();
    shared = m_strPagePath;
  }
  // E-mail counts only with the host, user name and password all set.
  const bool emailReady = m_s.m_bPhotoboothEmail && !m_s.m_strPhotoboothEmailHost.IsEmpty() &&
                          !m_s.m_strPhotoboothEmailUsername.IsEmpty() &&
                          !m_s.m_strPhotoboothEmailPassword.IsEmpty();
  const bool sharingReady = m_s.m_bPrintOptionInSharingScreen || m_s.m_bPhotoboothFbUpload || emailReady;
  // Sharing needs the guest's OK, a first print rather than a reprint, a booth window and at least
  // one sharing choice.
  if (!(m_bPrinted && !m_bReprint && m_pBooth && sharingReady)) return;
  if (shared.IsEmpty() && emailReady && m_s.m_bPhotoboothLogEmailAddresses &&
      !m_s.m_strPhotoboothLogEmailPathname.IsEmpty()) {
    // An e-mail the log keeps unsent (offline, or the server failed) is sent later from the
    // page the line names: that page must outlive the sharing screen.
    CreateDirectoryPath(m_strPrintsFolder);
    shared = m_strPrintsFolder + "/" + m_strOutputName;
    SaveJpeg(m_page, shared);
  }
  if (shared.IsEmpty()) {
    // "Print Only" saves no page: the sharing screen gets one for its time only, in a folder
    // only this user can enter.
    shareFolder = MakePrivateTempFolder(kShareCopyPrefix);
    // A throw here goes to Run's inner catch, which rewrites the record before reporting.
    if (shareFolder.IsEmpty()) throw TextError{"Unable to prepare the page for sharing"};
    shared = shareFolder + "/" + m_strOutputName;
    SaveJpeg(m_page, shared);
    temporaryShare = true;
  }
  SharingRequest request;
  request.parent = CoveringWindow();
  request.pagePath = shared;
  request.gifPath = m_s.m_bShareAnimatedGIFs ? m_strGifPath : CString();
  request.background = m_strScreensDir + "/share.jpg";
  request.imagesFolder = m_strScreensDir;
  if (m_s.m_nPhotoboothKeyboard == 4) request.sharingMessage = m_strUserMessage;
  // The texts speak of the page: its own name and time, not the first photo's.
  Exif pageExif(shared);
  // The tokens name the page by its place in the prints folder, even when it was shared from a
  // temporary copy.
  pageExif.m_path = m_strPrintsFolder + "/" + m_strOutputName;
  CMapStringToString pageTokens;
  // The tokens are built on the view's thread; the references to the local pageExif and pageTokens
  // stay valid because RunOnView waits for the call.
  RunOnView([this, &pageExif, &pageTokens] {
    CString folder;
    m_view.BuildPhotoboothTokens(&pageExif, pageTokens, folder);
  });
  request.tokens = pageTokens;
  request.settings = &m_s;
  request.copies = m_nCopies;
  request.booth = m_pBooth;
  // A print made from the sharing screen stops Run from printing the page again.
  m_bPrintedFromSharing = s_sharingScreen ? s_sharingScreen(request) : false;
  if (temporaryShare) RemovePrivateTempFolder(shareFolder);
  ShowScreen("/printing_confirmed.jpg");
  m_nStartTime = s_pfnNow();
}

void PhotoboothProcessingWorker::Print(HDC printer) {
  // 14.
  if (m_s.m_bEnablePrinterColourManagement)
    ApplyIccProfiles(m_page, g_strCameraProfile, m_s.m_strPrinterProfile, 0);
  Progress("Printing image...", -1);
  // StartDoc returning 0 or less means no job was started.
  if (!StartPrintJob(printer)) throw TextError{"Can't initialize printer"};
  const int printed = PrintCopies(printer, m_page.m_hSession, m_nPageWidth, m_nPageHeight, m_nCopies);
  m_nPrinted = printed;
  // A shortfall is thrown, so Run rewrites the record using the count already stored in
  // m_nPrinted.
  if (CString shortfall = PrintShortfall(printed, m_nCopies); !shortfall.IsEmpty()) throw TextError{shortfall};
}

bool PhotoboothProcessingWorker::StartPrintJob(HDC printer) {
  DOCINFOA info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = "Tavorin - Photobooth Edition";
  return StartDocA(printer, &info) > 0;
}

void PhotoboothProcessingWorker::ReportPrintError(HWND owner, const CString& reason) {
  CString text = "Error preparing images for printing";
  if (!reason.IsEmpty()) text += ":\n" + reason;
  ::MessageBoxA(owner, text, "Tavorin", MB_OK | MB_ICONERROR);
}

// 0 gives 1 and 25 gives 20.
int PhotoboothProcessingWorker::ClampCopies(int copies) { return copies < 1 ? 1 : copies > 20 ? 20 : copies; }

int PhotoboothProcessingWorker::PrintCopies(HDC printer, int session, int width, int height, int copies) {
  int printed = 0;
  for (int left = ClampCopies(copies); left >= 1; --left) {
    // Each pass prints one page, and the loop stops at the first failure of StartPage, drawing or
    // EndPage.
    if (AfxIsSessionEnding()) break;  // the program is being closed: the job ends here
    if (s_pfnStartPage(printer) <= 0) break;
    bool ok = cPrintImage(session, printer, 0, 0, width, height, 0, 0, 0, 0) != 0;
    // EndPage is called even after a failed draw, so each started page is closed.
    ok = EndPage(printer) > 0 && ok;
    if (!ok) break;
    ++printed;
  }
  // Pages count as printed only once the printer took the job; a job without one is dropped.
  if (printed > 0 && EndDoc(printer) <= 0) printed = 0;
  // A job with no accepted page is aborted rather than ended.
  if (printed == 0) AbortDoc(printer);
  // The booth's print counter grows only by pages the printer accepted.
  if (printed > 0) UpdatePhotoboothPrintCounter(printed);
  return printed;
}

// 1 of 3 gives "Only 1 of 3 copies were printed", 0 gives the job message, and enough copies give
// an empty text, which the caller treats as success.
CString PhotoboothProcessingWorker::PrintShortfall(int printed, int copies) {
  copies = ClampCopies(copies);
  if (printed >= copies) return CString();
  if (printed <= 0) return "The printer did not accept the job";
  CString text;
  text.Format("Only %d of %d copies were printed", printed, copies);
  return text;
}
