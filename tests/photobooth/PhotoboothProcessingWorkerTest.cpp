// The processing worker and its starters, run for real: a session of camera-made photos in the
// view, the worker on its own thread under the progress window, the page printed on the
// built-in PDF printer, the confirm screen scripted through its seam.
#include "photobooth/PhotoboothProcessingWorker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/MyQuilletView.h"
#include "photobooth/ProgressDlg2.h"
#include "app/Resource.h"
#include "app/ViewMessages.h"
#include "keyboard/KeyboardResource.h"
#include "photobooth/ConfirmPrintingDlg.h"
#include "platform/mfc/dialogscript.h"
#include "platform/mfc/winapp.h"
#include "platform/registry/registry.h"
#include "platform/win32/folders.h"
#include "platform/winspool/printdc.h"
#include "sharing/UploadDlg.h"
#include "support/PasswordScrambler.h"
#include "support/ProgramGlobals.h"
#include "tests/keyboard/KeyboardDialogTestSupport.h"
#include "tests/photobooth/BoothTestSupport.h"
#include "tests/PrintedPdfs.h"
#include "tests/platform/winspool/cups_queue.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as text; a file that cannot be opened yields an empty string, so searches
// in it simply fail.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists names ending exactly in .jpg, sorted; the error_code overload turns a missing folder into
// an empty list instead of an exception, which the tests rely on when no page was saved.
std::vector<std::string> Jpegs(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".jpg") out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Fake clock for the minimum-duration test, in the seconds that the real s_pfnNow takes from
// time().
LONGLONG g_clock = 0;
int g_sleeps = 0;
LONGLONG FakeNow() { return g_clock; }
// Counts every sleep but moves the clock one second only for waits of 500 ms or more, so a
// 10-second minimum takes at least ten such sleeps, and the final clock shows whether the worker
// stopped once the minimum was met.
void FakeSleep(DWORD milliseconds) {
  ++g_sleeps;
  g_clock += milliseconds >= 500 ? 1 : 0;
}

// Counts StartPage calls; atomic because the worker may call the hook on its own thread while the
// test reads it.
std::atomic<int> g_pagesStarted{0};
int g_failPagesFrom = 0;  // StartPage fails from this page on (1-based); 0 never
// Numbers calls from 1 and fails from g_failPagesFrom on without touching the printer; with 2 and
// three copies, page 1 prints, page 2 fails, and a third call would show the worker carried on
// after a failure.
int FailingStartPage(HDC dc) {
  int page = ++g_pagesStarted;
  if (g_failPagesFrom > 0 && page >= g_failPagesFrom) return SP_ERROR;
  return StartPage(dc);
}

// A booth window that writes down the screens it is asked for.
class CScreenRecordingBooth : public CFullscreenDlg {
 public:
  using CFullscreenDlg::CFullscreenDlg;
  // Records only the file name, an empty one for a null path, then lets the real window show the
  // screen.
  void ShowScreen(const char* path, int flag) override {
    m_screens.push_back(fs::path(path ? path : "").filename().string());
    CFullscreenDlg::ShowScreen(path, flag);
  }
  std::vector<std::string> m_screens;
};

// Each test starts with two camera-made photos on a 2 × 1 layout, the built-in PDF printer
// selected, a print counter of 100 in the registry and the StartPage hook installed; TearDown puts
// the static seams back, since they outlive the test.
class PhotoboothProcessingWorkerTest : public ViewTestBase {
 protected:
  void SetUp() override {
    ViewTestBase::SetUp();
    SelectPdfPrinter(100);
    fs::remove_all(PrintsFolder());
    m_shots = TestFolder() + "/worker-shots";
    fs::remove_all(m_shots);
    fs::create_directories(m_shots);
    m_images = TestFolder() + "/worker-booth";
    fs::remove_all(m_images);
    fs::create_directories(m_images);
    m_view->m_strDirectory = m_shots.c_str();
    // Date folders off, so pages land directly in m_shots/prints, which Prints() names.
    m_view->m_bYear = m_view->m_bMonth = m_view->m_bDay = FALSE;
    m_view->m_strPhotoboothImageDir = m_images.c_str();
    m_view->m_strPhotoboothImagesDir = m_images.c_str();
    m_view->m_bPhotoboothActive = true;
    m_view->m_nNumberOfPhotoboothImages = 2;
    m_view->m_bPhotoboothCustomLayout = FALSE;
    m_view->m_nPhotoboothNumberOfRows = 2;
    m_view->m_nPhotoboothNumberOfColumns = 1;
    m_view->m_strPhotoboothOutputFilename = "";
    // One copy, output mode 1, which the reprint table calls print and save; rows change these as
    // needed.
    m_view->m_nPhotoboothPrintCopies = 1;
    m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;
    for (int i = 0; i < 2; ++i) AddPhoto("IMG_000" + std::to_string(i + 1) + ".JPG");
    HKEY key = OpenProductKey();
    // Remaining prints start at 100; tests read the counter after a run to see how many pages were
    // charged, e.g. 97 after three copies.
    DWORD counter = 100;
    RegSetValueExA(key, "PhotoboothPrintCounter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counter),
                   sizeof(counter));
    RegCloseKey(key);
    m_confirmCalls = 0;
    g_pagesStarted = 0;
    g_failPagesFrom = 0;
    // Every test prints through FailingStartPage; with g_failPagesFrom 0 it only counts.
    PhotoboothProcessingWorker::s_pfnStartPage = FailingStartPage;
  }
  // Restores each static seam to its real function so no scripted answer, fake clock or hook
  // reaches the next test.
  void TearDown() override {
    PhotoboothProcessingWorker::s_confirmScreen = PhotoboothProcessingWorker::RunConfirmPrintingScreen;
    PhotoboothProcessingWorker::s_sharingScreen = PhotoboothProcessingWorker::RunSharingScreen;
    ClearDialogScripts();
    PhotoboothProcessingWorker::s_pfnStartPage = StartPage;
    PhotoboothProcessingWorker::s_pfnNow = [] { return static_cast<LONGLONG>(time(nullptr)); };
    PhotoboothProcessingWorker::s_pfnSleep = [](DWORD ms) { Sleep(ms); };
    fs::remove_all(PrintsFolder());
    ViewTestBase::TearDown();
  }
  void AddPhoto(const std::string& name) {
    std::string path = WriteTestPhoto("worker-shots/" + name);
    // Writes a test photo under the shots folder and adds it to the view's session.
    m_view->m_images.emplace_back(CString(path.c_str()));
  }
  /// A confirm screen that answers `result` with `copies`.
  void Confirm(int result, int copies = -1) {
    m_view->m_bPhotoboothConfirmPrinting = TRUE;
    // Counts calls and keeps the background path; copies replaces the request's count only when
    // positive, so the default −1 leaves what the worker proposed.
    PhotoboothProcessingWorker::s_confirmScreen = [this, result, copies](ConfirmPrintingRequest& request) {
      ++m_confirmCalls;
      m_confirmBackground = request.background.GetString();
      if (copies > 0) request.copies = copies;
      return result;
    };
  }
  // The session record is the XML named after the first photo.
  std::string RecordText() { return ReadFile(m_shots + "/IMG_0001.xml"); }
  std::string Prints() { return m_shots + "/prints"; }

  std::string m_shots, m_images;
  // Atomic so a row can read and reset it in one exchange.
  std::atomic<int> m_confirmCalls{0};
  std::string m_confirmBackground;
};

}  // namespace

// Output modes 0 to 3: 0 prints without keeping a page, 1 prints and saves it, 2 only saves it, 3
// does neither. The record reports the two requested copies in every mode; the output element
// appears only when a page was saved.
TEST_F(PhotoboothProcessingWorkerTest, OutputModesDecideWhatIsSavedAndPrinted) {
  struct Row {
    int output;
    bool pdf;
    bool page;
    bool outputElement;
  } rows[] = {{0, true, false, false}, {1, true, true, true}, {2, false, true, true}, {3, false, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE("output " + std::to_string(row.output));
    fs::remove_all(PrintsFolder());
    fs::remove_all(Prints());
    fs::remove(m_shots + "/IMG_0001.xml");
    m_view->m_nPhotoboothSaveJpegCopyOfPrints = row.output;
    m_view->m_nPhotoboothPrintCopies = 2;
    // The call returns with the run finished, which the cleared m_bProcessingUnderWay on the next
    // line shows.
    ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
    EXPECT_FALSE(m_view->m_bProcessingUnderWay);
    EXPECT_EQ(row.pdf ? 1u : 0u, Pdfs().size());
    // Two copies go out as one PDF of two pages.
    if (row.pdf && !Pdfs().empty()) { EXPECT_EQ(2, PdfPages(Pdfs()[0])); }
    EXPECT_EQ(row.page ? 1u : 0u, Jpegs(Prints()).size());
    std::string record = RecordText();
    EXPECT_NE(std::string::npos, record.find("<prints>2</prints>")) << record;
    EXPECT_EQ(row.outputElement, record.find("<output>prints") != std::string::npos) << record;
    // The last print path names the saved page, which a later reprint uses.
    if (row.page) { EXPECT_EQ(m_view->m_strLastPrintPath, CString((Prints() + "/" + Jpegs(Prints())[0]).c_str())); }
  }
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

// Confirm answers: 1 prints and copies, 40 prints without the copy JPEG, 2 cancels. A cancel
// prints nothing and records zero prints, yet with save-rejected on the page and its copy are
// still written.
TEST_F(PhotoboothProcessingWorkerTest, ConfirmAnswersTable) {
  struct Row {
    const char* name;
    int result;
    BOOL saveRejected;
    bool pdf, page, copy;
    const char* prints;
  } rows[] = {
      {"print", 1, FALSE, true, true, true, "<prints>1</prints>"},
      {"print without the copy JPEG", 40, FALSE, true, true, false, "<prints>1</prints>"},
      {"cancel saves nothing", 2, FALSE, false, false, false, "<prints>0</prints>"},
      {"cancel with save-rejected keeps the page", 2, TRUE, false, true, true, "<prints>0</prints>"},
  };
  CFullscreenDlg booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_bPhotoboothCopyJpegPrint = TRUE;
  // An empty copy folder puts copy JPEGs in m_shots/copy, where the rows count them.
  m_view->m_strPhotoboothCopyJpegPrintDir = "";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(PrintsFolder());
    fs::remove_all(Prints());
    fs::remove_all(m_shots + "/copy");
    m_view->m_bPhotoboothSaveLayoutEvenIfRejected = row.saveRejected;
    Confirm(row.result);
    ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
    // exchange(0) checks one call per run and resets the count for the next row.
    EXPECT_EQ(1, m_confirmCalls.exchange(0));
    // The confirm screen's background is confirm_printing.jpg from the booth images folder.
    EXPECT_EQ(m_images + "/confirm_printing.jpg", m_confirmBackground);
    EXPECT_EQ(row.pdf ? 1u : 0u, Pdfs().size());
    EXPECT_EQ(row.page ? 1u : 0u, Jpegs(Prints()).size());
    EXPECT_EQ(row.copy ? 1u : 0u, Jpegs(m_shots + "/copy").size());
    EXPECT_NE(std::string::npos, RecordText().find(row.prints)) << RecordText();
  }
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
}

// Three copies chosen on the screen replace the setting, print as one three-page PDF and charge
// three pages: 100 − 3 = 97, read back with a zero change.
TEST_F(PhotoboothProcessingWorkerTest, CopiesChosenOnTheConfirmScreenPrintInOneJobAndStay) {
  CFullscreenDlg booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  Confirm(IDOK, 3);
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  EXPECT_EQ(3, m_view->m_nPhotoboothPrintCopies);
  ASSERT_EQ(1u, Pdfs().size());
  EXPECT_EQ(3, PdfPages(Pdfs()[0]));
  EXPECT_EQ(97u, UpdatePhotoboothPrintCounter(0));
}

// StartPage fails on the second of three copies: two calls, then the worker stops; the PDF holds
// the one printed page and only it is charged, 100 − 1 = 99.
TEST_F(PhotoboothProcessingWorkerTest, AFailedStartPageEndsTheCopiesAndChargesOnlyPagesPrinted) {
  m_view->m_nPhotoboothPrintCopies = 3;
  g_failPagesFrom = 2;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  EXPECT_EQ(2, g_pagesStarted.load());
  ASSERT_EQ(1u, Pdfs().size());
  EXPECT_EQ(1, PdfPages(Pdfs()[0]));
  EXPECT_EQ(99u, UpdatePhotoboothPrintCounter(0));
}

// A printer name that does not exist: the worker reports it in one error box with this exact text
// and saves no page.
TEST_F(PhotoboothProcessingWorkerTest, NoPrinterIsReportedAndNothingIsSaved) {
  AfxGetApp()->SelectPrinter(AfxMakeDevNames("winspool", "No Such Printer", "", 0), nullptr, TRUE);
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  ASSERT_EQ(1u, GetShownMessageBoxes().size());
  EXPECT_EQ("Error preparing images for printing:\nUnable to connect to printer to print images",
            GetShownMessageBoxes()[0].text);
  EXPECT_EQ(UINT(MB_ICONERROR), GetShownMessageBoxes()[0].icon);
  EXPECT_TRUE(Jpegs(Prints()).empty());
}

// Three runs that only save pages: the first takes a yyyymmdd_hhmmss name, the next two get _1 and
// _2. Sorting puts base.jpg first because '.' sorts before '_'.
TEST_F(PhotoboothProcessingWorkerTest, ExistingPagesGetNumberedNames) {
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 2;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  std::vector<std::string> names = Jpegs(Prints());
  ASSERT_EQ(3u, names.size());
  std::string base = names[0].substr(0, names[0].size() - 4);
  EXPECT_EQ(15u, base.size()) << base;  // yyyymmdd_hhmmss
  EXPECT_EQ(base + "_1.jpg", names[1]);
  EXPECT_EQ(base + "_2.jpg", names[2]);
}

// With a 10-second minimum and the fake clock from 1000000, the run must end exactly at 1000010:
// at least ten one-second sleeps, none past the minimum.
TEST_F(PhotoboothProcessingWorkerTest, MinimumDurationKeepsTheRunOnTheClock) {
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 3;
  m_view->m_nPhotoboothMinProcessingDuration = 10;
  g_clock = 1000000;
  g_sleeps = 0;
  PhotoboothProcessingWorker::s_pfnNow = FakeNow;
  PhotoboothProcessingWorker::s_pfnSleep = FakeSleep;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  EXPECT_EQ(1000010, g_clock);
  EXPECT_GE(g_sleeps, 10);
}

// Each row restores a ready view, then breaks one condition; the start must be refused and leave
// m_bReprint clear.
TEST_F(PhotoboothProcessingWorkerTest, StartIsRefusedWhileNotReady) {
  struct Row {
    const char* name;
    std::function<void(CMyQuilletView*)> setup;
  } rows[] = {
      {"busy camera", [](CMyQuilletView* v) { v->m_bBusy = true; }},
      {"photobooth mode off", [](CMyQuilletView* v) { v->m_bPhotoboothActive = false; }},
      {"a sequence counts", [](CMyQuilletView* v) { v->m_nShotsLeft = 0; }},
      {"too few photos", [](CMyQuilletView* v) { v->m_nNumberOfPhotoboothImages = 3; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_view->m_bBusy = false;
    m_view->m_bPhotoboothActive = true;
    m_view->m_nShotsLeft = -1;
    m_view->m_nNumberOfPhotoboothImages = 2;
    row.setup(m_view);
    EXPECT_FALSE(m_view->StartPhotoboothProcessingIfReady(false));
    EXPECT_FALSE(m_view->m_bReprint);
  }
  m_view->m_bBusy = false;
  m_view->m_nShotsLeft = -1;
  m_view->m_nNumberOfPhotoboothImages = 2;
  // No refused start created the prints folder.
  EXPECT_FALSE(fs::exists(Prints()));
}

// A first run saves a page and leaves the booth on its ready screen; the confirm seam then answers
// cancel, so any confirm call during a reprint would show in the count. Mode 1 prints the saved
// page again, or processes the session again into a new page if it was deleted; mode 0 processes
// again without keeping a page; modes 2 and 3 print nothing and show no reprinting screen.
TEST_F(PhotoboothProcessingWorkerTest, ReprintTable) {
  CScreenRecordingBooth booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  WriteJpeg(m_images + "/reprinting.jpg", 64, 48, QColor(10, 10, 10));
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  ASSERT_FALSE(m_view->m_strLastPrintPath.IsEmpty());
  ASSERT_TRUE(booth.IsReadyScreen());
  Confirm(2);  // the confirm screen must never come with a reprint
  struct Row {
    const char* name;
    int output;
    bool deleteLast;
    size_t pdfs;
    bool newPage;  // the session was processed again
    bool reprintingScreen;
  } rows[] = {
      {"print and save: the saved page again", 1, false, 1, false, true},
      {"saved page gone: processed again", 1, true, 1, true, true},
      {"print only: processed again", 0, false, 1, false, true},
      {"JPEG only: nothing", 2, false, 0, false, false},
      {"none: nothing", 3, false, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(PrintsFolder());
    m_view->m_nPhotoboothSaveJpegCopyOfPrints = row.output;
    m_view->m_nPhotoboothPrintCopies = 2;
    // Deleting the saved page makes the reprint process the session again.
    if (row.deleteLast) fs::remove(m_view->m_strLastPrintPath.GetString());
    size_t pagesBefore = Jpegs(Prints()).size();
    booth.m_screens.clear();
    m_view->StartReprint();
    EXPECT_FALSE(m_view->m_bProcessingUnderWay);
    EXPECT_FALSE(m_view->m_bReprint);
    EXPECT_EQ(row.pdfs, Pdfs().size());
    if (!Pdfs().empty()) { EXPECT_EQ(2, PdfPages(Pdfs()[0])); }
    EXPECT_EQ(0, m_confirmCalls.load());
    EXPECT_EQ(row.newPage ? pagesBefore + 1 : pagesBefore, Jpegs(Prints()).size());
    // The reprinting screen is recognised by file name among the screens the booth was asked for.
    bool reprinting = std::find(booth.m_screens.begin(), booth.m_screens.end(), "reprinting.jpg") != booth.m_screens.end();
    EXPECT_EQ(row.reprintingScreen, reprinting);
  }
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

TEST_F(PhotoboothProcessingWorkerTest, TheFastReprintTurnsThePageToThePaper) {
  // A landscape page file reprinted on portrait paper lands turned: the PDF page stays portrait
  // and the picture fills it.
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;
  std::string wide = m_shots + "/wide.jpg";
  // A red picture twice as wide as tall becomes the last print.
  WriteJpeg(wide, 600, 300, QColor(200, 0, 0));
  m_view->m_strLastPrintPath = wide.c_str();
  m_view->StartReprint();
  ASSERT_EQ(1u, Pdfs().size());
  EXPECT_EQ(1, PdfPages(Pdfs()[0]));
  std::string png = m_shots + "/reprint-page";
  // pdftoppm renders the page at 20 dpi; -singlefile writes one file without a page suffix, hence
  // the .png added below.
  ASSERT_EQ(0, std::system(("pdftoppm -r 20 -png -singlefile '" + Pdfs()[0] + "' '" + png + "'").c_str()));
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_LT(page.width(), page.height());
  QColor middle = page.pixelColor(page.width() / 2, page.height() / 2);
  QColor nearTop = page.pixelColor(page.width() / 2, page.height() / 10);
  EXPECT_GT(middle.red(), 150);
  EXPECT_GT(nearTop.red(), 150);  // unturned, the wide picture would leave the top of the page blank
  EXPECT_LT(nearTop.green(), 80);
}

TEST_F(PhotoboothProcessingWorkerTest, TheFastReprintHoldsTheProcessingFlag) {
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  // The hook is a plain function pointer, so the captureless lambda reaches the view and its
  // result through statics.
  static std::atomic<int> s_flagDuringPrint{-1};
  static CMyQuilletView* s_view = nullptr;
  s_view = m_view;
  s_flagDuringPrint = -1;
  // Records whether the view still says processing when the reprint starts its page.
  PhotoboothProcessingWorker::s_pfnStartPage = [](HDC dc) {
    s_flagDuringPrint = s_view->m_bProcessingUnderWay ? 1 : 0;
    return StartPage(dc);
  };
  m_view->StartReprint();
  EXPECT_EQ(1, s_flagDuringPrint.load());
  // After the reprint the flag is clear again.
  EXPECT_FALSE(m_view->m_bProcessingUnderWay);
}

// Keys on the confirm screen, scripted when IDD_CONFIRM_PRINTING opens: A confirms, X cancels, P
// confirms without the copy JPEG, Ctrl+3 confirms three copies as one three-page PDF.
TEST_F(PhotoboothProcessingWorkerTest, TheConfirmScreenAnswersByKey) {
  CFullscreenDlg booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_bPhotoboothConfirmPrinting = TRUE;
  m_view->m_bPhotoboothCopyJpegPrint = TRUE;
  m_view->m_strPhotoboothCopyJpegPrintDir = "";
  WriteJpeg(m_images + "/confirm_printing.jpg", 320, 240, QColor(30, 30, 30));
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int pages;  // 0: nothing printed
    bool page, copy;
  } rows[] = {
      {"A confirms", Qt::Key_A, Qt::NoModifier, 1, true, true},
      {"X cancels", Qt::Key_X, Qt::NoModifier, 0, false, false},
      {"P confirms without the copy JPEG", Qt::Key_P, Qt::NoModifier, 1, true, false},
      {"Ctrl+3 confirms three copies", Qt::Key_3, Qt::ControlModifier, 3, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(PrintsFolder());
    fs::remove_all(Prints());
    fs::remove_all(m_shots + "/copy");
    // Reset each row, since a count chosen on the screen stays in the setting.
    m_view->m_nPhotoboothPrintCopies = 1;
    bool shown = false;
    PushDialogScript(DialogScript(IDD_CONFIRM_PRINTING).Call([&](CDialog* dialog) {
      // The dialog must have loaded its image before the key is pressed.
      shown = static_cast<CConfirmPrintingDlg*>(dialog)->m_image.GetWidth() > 0;
      Activate(dialog->m_hWnd);
      PressKey(dialog->m_hWnd, row.key, row.modifiers);
    }));
    ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
    EXPECT_TRUE(shown);  // the composed page was on the screen
    EXPECT_EQ(row.pages ? 1u : 0u, Pdfs().size());
    if (row.pages && !Pdfs().empty()) { EXPECT_EQ(row.pages, PdfPages(Pdfs()[0])); }
    EXPECT_EQ(row.page ? 1u : 0u, Jpegs(Prints()).size());
    EXPECT_EQ(row.copy ? 1u : 0u, Jpegs(m_shots + "/copy").size());
  }
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
}

// With print only and printing offered on the sharing screen, the screen shows a temporary page
// file that exists while it is open and is deleted once it closes; the PDF is printed after.
TEST_F(PhotoboothProcessingWorkerTest, PrintOnlySharesATemporaryPageAndRemovesIt) {
  CFullscreenDlg booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 0;
  m_view->m_bPrintOptionInSharingScreen = TRUE;
  std::string shared, background;
  bool existed = false;
  PushDialogScript(DialogScript(IDD_CONFIRM_PRINTING).Call([&](CDialog* dialog) {
    auto* screen = static_cast<CConfirmPrintingDlg*>(dialog);
    shared = screen->m_strImagePath.GetString();
    background = screen->m_strBackgroundPath.GetString();
    // Checked while the screen is open: the file exists and the image has loaded.
    existed = fs::exists(shared) && screen->m_image.GetWidth() > 0;
    Activate(dialog->m_hWnd);
    PressKey(dialog->m_hWnd, Qt::Key_X);  // close the sharing screen
  }));
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  EXPECT_EQ(m_images + "/share.jpg", background);
  EXPECT_TRUE(existed) << shared;
  EXPECT_FALSE(fs::exists(shared));           // gone once the screen closed
  EXPECT_TRUE(Jpegs(Prints()).empty());       // "Print Only" keeps no page
  EXPECT_EQ(1u, Pdfs().size());               // and prints it after the sharing screen
}

// "Print Only" keeps no page, yet an e-mail the log holds unsent is sent later from the page its
// line names: with the log on, that page outlives the sharing screen; without it the page is
// only the screen's. The guest e-mails by keys, offline, then closes the screen.
TEST_F(PhotoboothProcessingWorkerTest, PrintOnlyKeepsThePageOfAnEmailTheLogHoldsForLater) {
  CFullscreenDlg booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 0;
  m_view->m_bPhotoboothEmail = TRUE;
  m_view->m_strPhotoboothEmailHost = "127.0.0.1";
  m_view->m_strPhotoboothEmailUsername = "booth";
  m_view->m_strPhotoboothEmailPassword = ScramblePassword("pw");
  m_view->m_bPhotoboothEmailOfflineMode = TRUE;
  const std::string log = m_shots + "/emails.csv";
  // One pass with the address log on, one with it off; each pass clears the PDFs, pages and log.
  for (bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "logged" : "not logged");
    fs::remove_all(PrintsFolder());
    fs::remove_all(Prints());
    fs::remove(log);
    m_view->m_bPhotoboothLogEmailAddresses = logged;
    m_view->m_strPhotoboothLogEmailPathname = log.c_str();
    std::string shared;
    // On the sharing screen E starts the e-mail, then X closes the screen.
    PushDialogScript(DialogScript(IDD_CONFIRM_PRINTING).Call([&](CDialog* dialog) {
      shared = static_cast<CConfirmPrintingDlg*>(dialog)->m_strImagePath.GetString();
      Activate(dialog->m_hWnd);
      PressKey(dialog->m_hWnd, Qt::Key_E);
      Activate(dialog->m_hWnd);
      PressKey(dialog->m_hWnd, Qt::Key_X);
    }));
    // The upload window runs at a hundredth of its timing and ends on its own; offline mode sends
    // nothing.
    PushDialogScript(DialogScript(IDD_UPLOAD)
                         .Call([](CDialog* dialog) { static_cast<CUploadDlg*>(dialog)->m_timeScale = 0.01; })
                         .RunUntil([] { return false; }));
    // The on-screen keyboard takes the guest's address, then Return.
    PushDialogScript(DialogScript(IDD_KEYBOARD).Call([](CDialog* dialog) {
      TypeOnKeyboard(dialog, "guest@example.com");
      PressQtKey(dialog, Qt::Key_Return, "\r");
    }));
    ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(1u, Pdfs().size());
    if (logged) {
      // The log line holds the address, 0 and the shared page's path, and that page stays in
      // Prints() for a later send.
      EXPECT_NE(ReadFile(log).find("guest@example.com,0," + shared + "\n"), std::string::npos) << ReadFile(log);
      EXPECT_TRUE(fs::exists(shared)) << shared;
      EXPECT_EQ(Prints(), fs::path(shared).parent_path().string());
    } else {
      EXPECT_FALSE(fs::exists(log));
      EXPECT_FALSE(fs::exists(shared)) << shared;
      EXPECT_TRUE(Jpegs(Prints()).empty());
    }
  }
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
}

// Needs a CUPS queue: two copies of the session must reach it as one job, one two-page PDF from
// cups-pdf rather than two one-page files.
TEST_F(PhotoboothProcessingWorkerTest, ASessionPrintsItsCopiesAsOneJobOnACupsQueue) {
  if (!CupsTestQueueListed())
    GTEST_SKIP() << "cupsd is not reachable or has no " << kCupsTestQueue << " queue; run scripts/start-cups as root";
  DEVMODEA mode{};
  std::strcpy(reinterpret_cast<char*>(mode.dmDeviceName), kCupsTestQueue);
  mode.dmSpecVersion = DM_SPECVERSION;
  mode.dmSize = sizeof(DEVMODEA);
  // Custom paper 103 × 155 mm, since DEVMODE sizes are in tenths of a millimetre, at 100 dpi, with
  // one copy in the device mode so the two copies come from the job itself.
  mode.dmFields = DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COPIES;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPaperSize = DMPAPER_USER;
  mode.dmPaperWidth = 1030;
  mode.dmPaperLength = 1550;
  mode.dmPrintQuality = mode.dmYResolution = 100;
  mode.dmCopies = 1;
  HGLOBAL devMode = GlobalAlloc(GHND, sizeof(mode));
  // SelectPrinter takes the device mode as a global memory handle, so it is filled through
  // GlobalLock.
  std::memcpy(GlobalLock(devMode), &mode, sizeof(mode));
  GlobalUnlock(devMode);
  AfxGetApp()->SelectPrinter(AfxMakeDevNames("winspool", kCupsTestQueue, "", 0), devMode, TRUE);
  std::set<std::string> before;
  std::error_code error;
  // Files already present belong to other runs and are skipped when looking for this job's output.
  for (const auto& entry : fs::directory_iterator(kCupsTestOutput, error)) before.insert(entry.path().string());

  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 0;
  m_view->m_nPhotoboothPrintCopies = 2;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  EXPECT_TRUE(GetShownMessageBoxes().empty());
  EXPECT_TRUE(Pdfs().empty()) << "nothing on the built-in printer";
  // Two pages charged: 100 − 2 = 98.
  EXPECT_EQ(98u, UpdatePhotoboothPrintCounter(0));

  // cups-pdf names the file after the job's title and writes it once the job has passed its
  // filters. Other runs may print on the same queue: the job of both copies is one new file
  // of the title with two pages (two jobs would leave two one-page files).
  std::string twoPages;
  // Polls for up to 900 × 100 ms = 90 seconds.
  for (int i = 0; i < 900 && twoPages.empty(); ++i) {
    for (const auto& entry : fs::directory_iterator(kCupsTestOutput, error)) {
      std::string path = entry.path().string();
      if (entry.path().extension() == ".pdf" && !before.count(path) &&
          path.find("Photobooth_Edition") != std::string::npos && PdfPages(path) == 2)
        twoPages = path;
    }
    if (twoPages.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(twoPages.empty()) << "no two-page PDF of the job in " << kCupsTestOutput;
  fs::remove(twoPages);
}

namespace {

// A progress window that writes down where it stands whenever the worker sends a text.
class CPlacedProgressDlg : public CProgressDlg2 {
 public:
  using CProgressDlg2::CProgressDlg2;
  // Records the window's top each time the worker sends a progress text, before the normal
  // handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PROGRESS_TEXT) {
      CRect window;
      GetWindowRect(&window);
      m_tops.push_back(window.top);
    }
    return CProgressDlg2::WindowProc(message, wParam, lParam);
  }
  std::vector<int> m_tops;
};

}  // namespace

// First with position −1 to learn where the window opens by itself, then with 150; every text must
// find the window at that one place.
TEST_F(PhotoboothProcessingWorkerTest, TheProgressWindowStandsAtItsStoredVerticalPosition) {
  int opened = -1;
  for (int position : {-1, 150}) {
    SCOPED_TRACE(position);
    CPlacedProgressDlg progress(m_view);
    progress.m_strTitle = "Tavorin";
    progress.m_nVerticalPos = position;
    CProgressDlg2* own = m_view->m_pProgressDlg2;
    m_view->m_pProgressDlg2 = &progress;
    m_view->m_bProcessingProgressEnded = false;
    // The worker runs on its own thread while this thread runs the modal progress dialog, scripted
    // to stay until the worker is done.
    auto worker = std::make_unique<PhotoboothProcessingWorker>(*m_view, false);
    std::atomic<bool> done{false};
    std::thread thread([&] {
      worker->Run();
      done = true;
    });
    PushDialogScript(DialogScript(IDD_PROGRESS2).RunUntil([&] { return done.load(); }));
    progress.DoModal();
    m_view->m_bProcessingProgressEnded = true;
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));  // the worker may still ask the view
    thread.join();
    worker.reset();
    // The view's own progress dialog is put back before the next pass.
    m_view->m_pProgressDlg2 = own;
    ASSERT_GE(progress.m_tops.size(), 2u);  // "Preparing images for printing", then the steps
    if (position < 0) {
      opened = progress.m_tops.front();  // where the window opens by itself
      EXPECT_NE(150, opened);
    }
    for (int top : progress.m_tops) EXPECT_EQ(position < 0 ? opened : position, top);
  }
}

// In a 1366 × 768 booth each progress text must find the window's top below three fifths of the
// client height, past 460 for a client 768 tall, and above its bottom.
TEST_F(PhotoboothProcessingWorkerTest, OverTheBoothTheProgressWindowStandsInTheLowerArea) {
  CScreenRecordingBooth booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  booth.SetWindowPos(nullptr, 0, 0, 1366, 768, SWP_NOZORDER);
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_bPhotoboothConfirmPrinting = FALSE;
  CPlacedProgressDlg progress(m_view);
  CProgressDlg2* own = m_view->m_pProgressDlg2;
  m_view->m_pProgressDlg2 = &progress;
  // The script keeps the dialog until the worker closes it.
  PushDialogScript(DialogScript(IDD_PROGRESS2).RunUntil([] { return false; }));  // until the worker closes it
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  m_view->m_pProgressDlg2 = own;
  m_view->m_pFullscreenDlg = nullptr;
  CRect client;
  booth.GetClientRect(&client);
  CPoint origin(0, 0);
  booth.ClientToScreen(&origin);
  booth.DestroyWindow();
  ASSERT_GT(client.Height(), 0);
  ASSERT_GE(progress.m_tops.size(), 2u);  // "Preparing images for printing", then the steps
  // Below the screen's message line, which reaches down to three fifths of the booth window.
  for (int top : progress.m_tops) {
    EXPECT_GT(top, origin.y + client.Height() * 3 / 5);
    EXPECT_LT(top, origin.y + client.Height());
  }
}

// Live view 320 × 240 with an evf crop of 40 and a 100-wide GIF: the photos are cut to the 240 ×
// 240 square the live view showed, so the GIF comes out 100 × 100.
TEST_F(PhotoboothProcessingWorkerTest, TheGifIsCutToWhatTheBoothsLiveViewShowed) {
  CScreenRecordingBooth booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  booth.m_nLiveViewWidth = 320;
  booth.m_nLiveViewHeight = 240;
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_bPhotoboothConfirmPrinting = FALSE;
  m_view->m_bPhotoboothEnableLiveView = TRUE;
  m_view->m_nPhotoboothEvfCrop = 40;
  m_view->m_bPhotoboothGifCreate = TRUE;
  m_view->m_nPhotoboothGifWidth = 100;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  // 320 x 240 photos less 40 of 320 at each side: a square, 100 wide.
  std::vector<std::string> gifs;
  for (const auto& entry : fs::directory_iterator(m_shots + "/GIF")) gifs.push_back(entry.path().string());
  ASSERT_EQ(gifs.size(), 1u);
  const std::string gif = ReadFile(gifs[0]);
  ASSERT_GE(gif.size(), 10u);
  // A GIF header holds the logical screen width in bytes 6–7 and the height in 8–9, little-endian.
  const int width = BYTE(gif[6]) | BYTE(gif[7]) << 8, height = BYTE(gif[8]) | BYTE(gif[9]) << 8;
  EXPECT_EQ(100, width);
  EXPECT_EQ(100, height);
}

// Without a camera the dated folder comes from today's local date, /yyyy/mm/dd, with the page in
// its prints folder and none in the undated one.
TEST_F(PhotoboothProcessingWorkerTest, WithoutACameraThePageGoesUnderTodaysDatedFolder) {
  ASSERT_EQ(m_view->m_pCamera, nullptr);
  m_view->m_bYear = m_view->m_bMonth = m_view->m_bDay = TRUE;
  m_view->m_bFlattenDate = FALSE;
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  const time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  char dated[32];
  std::snprintf(dated, sizeof dated, "/%04d/%02d/%02d", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
  EXPECT_EQ(1u, Jpegs(m_shots + dated + "/prints").size());
  EXPECT_TRUE(Jpegs(Prints()).empty());
  EXPECT_EQ(m_view->m_strLastPrintPath.Find((m_shots + dated + "/prints/").c_str()), 0);
}

// The sharing seam reads the %o token and the page path: %o must be the page file's stem, not the
// first photo's name.
TEST_F(PhotoboothProcessingWorkerTest, SharingTextsSpeakOfThePage) {
  CScreenRecordingBooth booth(m_view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  m_view->m_pFullscreenDlg = &booth;
  m_view->m_bPhotoboothConfirmPrinting = FALSE;
  m_view->m_bPrintOptionInSharingScreen = TRUE;
  std::string original, page;
  PhotoboothProcessingWorker::s_sharingScreen = [&](SharingRequest& request) {
    CString value;
    request.tokens.Lookup("%o", value);
    original = value.GetString();
    page = request.pagePath.GetString();
    return true;  // printed from the sharing screen
  };
  ASSERT_TRUE(m_view->StartPhotoboothProcessingIfReady(false));
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(fs::path(page).stem().string(), original);
  EXPECT_NE("IMG_0001", original);
}

// A page that could not be saved or printed: the operator is told why, the counter is charged
// for no page, and the session record written before says in the end what really happened.
TEST_F(PhotoboothProcessingWorkerTest, AFailedSaveOrPrintIsReportedUnchargedAndRecordedAsItWas) {
  // Two ways a page is lost: the PDF printer writing under a 6000-byte file-size limit, and a
  // plain file standing where the prints folder goes. Either way one error box gives the reason,
  // no PDF or leftover remains, the counter stays 100, and the record says zero prints and no
  // output.
  struct Row {
    const char* name;
    int output;
    bool fullDisk;     // the built-in PDF printer's file hits a file-size limit
    bool blockPrints;  // a file where the prints folder goes
    const char* reason;
  } rows[] = {
      {"PDF printer on a full disk", 0, true, false, "The printer did not accept the job"},
      {"prints folder not writable", 1, false, true, "Unable to save "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClearMessageBoxes();
    fs::remove_all(PrintsFolder());
    fs::remove_all(Prints());
    fs::remove(m_shots + "/IMG_0001.xml");
    if (row.blockPrints) std::ofstream(Prints()) << "a file";
    m_view->m_nPhotoboothSaveJpegCopyOfPrints = row.output;
    m_view->m_nPhotoboothPrintCopies = 2;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    if (row.fullDisk) {
      // SIGXFSZ is ignored so an oversized write fails with an error instead of ending the
      // process.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limited{6000, old.rlim_max};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    const bool started = m_view->StartPhotoboothProcessingIfReady(false);
    // The limit is lifted and the blocking file removed before any assertion can end the row
    // early.
    setrlimit(RLIMIT_FSIZE, &old);
    fs::remove(Prints());
    ASSERT_TRUE(started);
    auto boxes = GetShownMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    // rfind from position 0 only matches at the start, so this checks the text's prefix.
    EXPECT_EQ(0u, boxes[0].text.rfind(std::string("Error preparing images for printing:\n") + row.reason, 0))
        << boxes[0].text;
    EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].icon);
    EXPECT_TRUE(Pdfs().empty());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PrintsFolder(), error))
      ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_EQ(100u, UpdatePhotoboothPrintCounter(0));
    std::string record = RecordText();
    EXPECT_NE(std::string::npos, record.find("<prints>0</prints>")) << record;
    EXPECT_EQ(std::string::npos, record.find("<output>")) << record;
  }
}

// A logout (SIGTERM) during printing: the copies stop at once so the close can finish, and no
// page is charged for the job that was dropped.
TEST_F(PhotoboothProcessingWorkerTest, ASignalStopsThePrintOfTheCopies) {
  // A SIGTERM raised before the copies: nine requested copies print none, StartPage is never
  // called, no PDF appears and nothing is charged.
  AfxCloseMainWindowOnSignals();
  // A printer DC and a 200 × 300 red image for the copies.
  HDC printer = CreateApplicationPrinterDC();
  ASSERT_NE(nullptr, printer);
  PipSession page;
  ASSERT_TRUE(cNewImage(page.m_hSession, 200, 300, RGB(200, 30, 30)));
  // The job is started before the signal so PrintCopies meets a job already under way.
  ASSERT_TRUE(PhotoboothProcessingWorker::StartPrintJob(printer));
  raise(SIGTERM);  // the handler only notes it and asks the main window to close
  const int printed = PhotoboothProcessingWorker::PrintCopies(printer, page.m_hSession, 200, 300, 9);
  DeleteDC(printer);
  EXPECT_EQ(0, printed);
  EXPECT_EQ(0, g_pagesStarted.load());
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_EQ(100u, UpdatePhotoboothPrintCounter(0));
}
