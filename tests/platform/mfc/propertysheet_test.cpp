/*
 * Checks a wizard-mode property sheet with three pages that are built from templates registered in
 * every SetUp. Each test pushes a DialogScript for the sheet dialog before DoModal; its steps run
 * in order against the sheet, calling lambdas, setting controls and pressing buttons, and DoModal
 * returns the id that ended it. Each page counts its init, activation and finish calls. On
 * activation it posts PSM_SETWIZBUTTONS with the buttons it wants, so button states change only
 * once events are pumped by Settle. The page subclasses move control values into members by DDX,
 * which the tests read after DoModal returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/window_p.h"

namespace {

// These ids tie the registered templates to the DDX calls and the script steps that name controls.
enum { IDD_PAGE_A = 9201, IDD_PAGE_B = 9202, IDD_PAGE_C = 9203, IDC_A_CHOICE = 1101, IDC_B_NAME = 1102,
       IDC_B_COUNT = 1103, IDC_C_FLAG = 1104 };

// Each caption is what the sheet shows in AFX_IDC_PAGE_CAPTION while that page is active.
void RegisterPages() {
  AfxRegisterDialogTemplate({IDD_PAGE_A, "Step 1 of 3: Choose", {{IDC_A_CHOICE, DlgItemKind::Check, "Choice"}}});
  AfxRegisterDialogTemplate({IDD_PAGE_B,
                             "Step 2 of 3: Name",
                             {{IDC_B_NAME, DlgItemKind::Edit, "Name:"}, {IDC_B_COUNT, DlgItemKind::Edit, "Count:"}}});
  AfxRegisterDialogTemplate({IDD_PAGE_C, "Step 3 of 3: Finish", {{IDC_C_FLAG, DlgItemKind::Check, "Flag"}}});
}

// Records what the sheet asks of it; each page says which buttons it wants, as wizard pages do.
class CTestPage : public CPropertyPage {
 public:
  // buttons holds the PSWIZB flags the page asks for each time it becomes active.
  CTestPage(UINT id, DWORD buttons) : CPropertyPage(id), m_buttons(buttons) {}
  BOOL OnInitDialog() override {
    ++m_inits;
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    ++m_activations;
    // The request is posted rather than sent, so the sheet's buttons stay as they were until the
    // queue runs; this is why tests call Settle before reading button states.
    GetParent()->PostMessage(PSM_SETWIZBUTTONS, 0, m_buttons);
    return CPropertyPage::OnSetActive();
  }
  // -1 keeps the sheet on this page, and 0 lets it move on.
  LRESULT OnWizardNext() override { return m_refuseNext ? -1 : 0; }
  // Counts finishes and returns TRUE so the sheet may close.
  BOOL OnWizardFinish() override {
    ++m_finishes;
    return TRUE;
  }
  DWORD m_buttons;
  bool m_refuseNext = false;
  int m_inits = 0, m_activations = 0, m_finishes = 0;
};

class CPageA : public CTestPage {
 public:
  CPageA() : CTestPage(IDD_PAGE_A, PSWIZB_NEXT) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, IDC_A_CHOICE, m_choice); }
  int m_choice = 0;
};

class CPageB : public CTestPage {
 public:
  CPageB() : CTestPage(IDD_PAGE_B, PSWIZB_BACK | PSWIZB_NEXT) {}
  // The range check runs after the count is read, so a count outside 1 to 9 fails the exchange and
  // Next stays on page B.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_B_NAME, m_name);
    DDX_Text(dx, IDC_B_COUNT, m_count);
    DDV_MinMaxInt(dx, m_count, 1, 9);
  }
  CString m_name = "Booth";
  int m_count = 3;
};

class CPageC : public CTestPage {
 public:
  // Only page C asks for Finish, and it does not ask for Next.
  CPageC() : CTestPage(IDD_PAGE_C, PSWIZB_BACK | PSWIZB_FINISH) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, IDC_C_FLAG, m_flag); }
  int m_flag = 0;
};

// Five rounds of event processing, each up to 5 ms, let posted messages such as the button request
// be handled.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A button counts as offered only if it exists, is visible and is enabled.
bool ButtonEnabled(CDialog* sheet, int id) {
  HWND button = ::GetDlgItem(sheet->m_hWnd, id);
  return button && ::IsWindowVisible(button) && ::IsWindowEnabled(button);
}

class PropertySheetTest : public ::testing::Test {
 protected:
  // Old scripts and message boxes are cleared first so nothing left from an earlier test is
  // consumed. Pages are added in A, B, C order, and wizard mode is set before DoModal.
  void SetUp() override {
    RegisterPages();
    ClearDialogScripts();
    ClearMessageBoxes();
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    sheet.SetWizardMode();
  }
  void TearDown() override { ClearDialogScripts(); }
  CPageA a;
  CPageB b;
  CPageC c;
  CPropertySheet sheet{"Setup Wizard"};
};

// Page A asks for Next only and page B asks for Back too, so Back reads hidden on the first page
// and shown on the second. The values set in the controls end up in the members after DoModal.
TEST_F(PropertySheetTest, ScriptDrivesTheWizardPageByPageAndTheMembersKeepTheValues) {
  std::vector<std::string> captions;
  auto caption = [&](CDialog* dialog) {
    CString text;
    dialog->GetDlgItemText(AFX_IDC_PAGE_CAPTION, text);
    captions.push_back(text.str());
  };
  std::vector<bool> backShown;
  PushDialogScript(DialogScript(AFX_IDD_PROPSHEET)
                       .Call(caption)
                       .Call([&](CDialog* s) {
                         // Settled first so that page A's posted button request has been applied.
                         Settle();
                         backShown.push_back(ButtonEnabled(s, ID_WIZBACK));
                       })
                       .SetCheck(IDC_A_CHOICE, 1)
                       .Press(ID_WIZNEXT)
                       .Call([](CDialog*) { Settle(); })
                       .Call(caption)
                       .Call([&](CDialog* s) { backShown.push_back(ButtonEnabled(s, ID_WIZBACK)); })
                       .SetText(IDC_B_NAME, "Party")
                       .SetText(IDC_B_COUNT, "7")
                       .Press(ID_WIZNEXT)
                       .Call([](CDialog*) { Settle(); })
                       .Call(caption)
                       .SetCheck(IDC_C_FLAG, 1)
                       .Press(ID_WIZFINISH));
  EXPECT_EQ(ID_WIZFINISH, sheet.DoModal());
  EXPECT_EQ((std::vector<std::string>{"Step 1 of 3: Choose", "Step 2 of 3: Name", "Step 3 of 3: Finish"}), captions);
  Settle();
  EXPECT_EQ((std::vector<bool>{false, true}), backShown);
  EXPECT_EQ(1, a.m_choice);
  EXPECT_EQ("Party", std::string(b.m_name.str()));
  EXPECT_EQ(7, b.m_count);
  EXPECT_EQ(1, c.m_flag);
  EXPECT_EQ(1, c.m_finishes);
  // Only the sheet is recorded as a shown dialog; its pages are not.
  auto shown = GetShownDialogs();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("Setup Wizard", shown[0].caption);
}

// Finish is pressed on page A, where it is not offered, so nothing happens. Two presses of Next
// reach page C, where Next is hidden and Finish shown. The script then runs out without pressing
// any button, and DoModal returns IDCANCEL.
TEST_F(PropertySheetTest, FinishStaysHiddenUntilThePageAsksForItAndNextIsHiddenThen) {
  std::vector<std::pair<bool, bool>> nextFinish;
  auto look = [&](CDialog* s) {
    Settle();
    nextFinish.push_back({ButtonEnabled(s, ID_WIZNEXT), ButtonEnabled(s, ID_WIZFINISH)});
  };
  // A press on a button that is not offered does nothing.
  PushDialogScript(DialogScript(AFX_IDD_PROPSHEET)
                       .Call(look)
                       .Press(ID_WIZFINISH)
                       .Press(ID_WIZNEXT)
                       .Press(ID_WIZNEXT)
                       .Call(look)
                       .Call([&](CDialog*) { EXPECT_EQ(2, sheet.GetActiveIndex()); }));
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_EQ((std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}), nextFinish);
  // Finish was never pressed on page C, so its handler never ran.
  EXPECT_EQ(0, c.m_finishes);
}

// Traced: a refused Next stays on 0, an allowed Next reaches 1, a count of 12 keeps page 1, Back
// returns to 0 and Next reaches 1 again. Back leaves page B even with an invalid count. Revisiting
// a page activates it again but never initialises it again.
TEST_F(PropertySheetTest, MinusOneOrARefusedValueKeepsThePageAndBackLeavesWithoutAskingOrANewInit) {
  a.m_refuseNext = true;
  std::vector<int> pages;
  auto where = [&](CDialog*) {
    Settle();
    pages.push_back(sheet.GetActiveIndex());
  };
  PushDialogScript(DialogScript(AFX_IDD_PROPSHEET)
                       .Press(ID_WIZNEXT)
                       .Call(where)
                       .Call([&](CDialog*) { a.m_refuseNext = false; })
                       .Press(ID_WIZNEXT)
                       .Call(where)
                       .SetText(IDC_B_COUNT, "12")  // out of range: the page stays
                       .Press(ID_WIZNEXT)
                       .Call(where)
                       .Call([](CDialog*) { ClearMessageBoxes(); })
                       .Press(ID_WIZBACK)
                       .Call(where)
                       .Press(ID_WIZNEXT)
                       .Call(where)
                       .Press(IDCANCEL));
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 1}), pages);
  // Each page is initialised once and activated twice: A at the start and after Back, B on both
  // Nexts.
  EXPECT_EQ(1, a.m_inits);
  EXPECT_EQ(1, b.m_inits);
  EXPECT_EQ(2, a.m_activations);
  EXPECT_EQ(2, b.m_activations);
}

// One Next by a mouse click on the button's centre, then Return in page B's name edit, which takes
// the wizard to page C.
TEST_F(PropertySheetTest, AMouseClickOnNextAndEnterInAnEditWalkOn) {
  PushDialogScript(DialogScript(AFX_IDD_PROPSHEET)
                       .Call([](CDialog* s) {
                         Settle();
                         QWidget* next = user_p::WidgetOf(::GetDlgItem(s->m_hWnd, ID_WIZNEXT));
                         ASSERT_NE(nullptr, next);
                         QPointF centre(next->width() / 2.0, next->height() / 2.0);
                         QMouseEvent press(QEvent::MouseButtonPress, centre, next->mapToGlobal(centre), Qt::LeftButton,
                                           Qt::LeftButton, Qt::NoModifier);
                         QMouseEvent release(QEvent::MouseButtonRelease, centre, next->mapToGlobal(centre),
                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                         QApplication::sendEvent(next, &press);
                         QApplication::sendEvent(next, &release);
                         Settle();
                       })
                       .Call([&](CDialog* s) {
                         EXPECT_EQ(1, sheet.GetActiveIndex());
                         QWidget* window = user_p::WidgetOf(s->m_hWnd);
                         window->activateWindow();
                         // Waits up to 500 rounds of 10 ms for the window to become active before
                         // keys are sent to it.
                         for (int spin = 0; spin < 500 && !window->isActiveWindow(); ++spin)
                           QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                         QWidget* edit = user_p::WidgetOf(::GetDlgItem(b.m_hWnd, IDC_B_NAME));
                         edit->setFocus();
                         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                         // Sent to the window's QWindow, so the key goes to the focus widget the
                         // way input from the window system does.
                         QApplication::sendEvent(window->windowHandle(), &enter);
                         Settle();
                         EXPECT_EQ(2, sheet.GetActiveIndex());
                       })
                       .Press(IDCANCEL));
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  // Page B became active once, through the click on Next.
  EXPECT_EQ(1, b.m_activations);
}

// Return through the window as a key press: the focused button is pressed, elsewhere the
// default one, which on the last page is Finish (the focus moving to it when it was on Next).
// The sheet keeps its size and Back, Next and Finish their places from page to page.
TEST_F(PropertySheetTest, ReturnWalksOnAndFinishesWithTheButtonsInPlace) {
  struct Row {
    const char* focus;  // where the keyboard is when Return is pressed
  } rows[] = {{"the default button"}, {"a check box on the last page"}};
  // Each row builds new pages and a new sheet, so the counters and the remembered focus start
  // over.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.focus);
    const bool onButton = std::string(row.focus) == "the default button";
    CPageA pageA;
    CPageB pageB;
    CPageC pageC;
    CPropertySheet wizard("Setup Wizard");
    wizard.AddPage(&pageA);
    wizard.AddPage(&pageB);
    wizard.AddPage(&pageC);
    wizard.SetWizardMode();
    std::vector<QRect> places;
    auto look = [&](CDialog* s) {
      Settle();
      QWidget* window = user_p::WidgetOf(s->m_hWnd);
      // Next is hidden on the last page, so the forward button recorded there is Finish.
      const int going = ::IsWindowVisible(::GetDlgItem(s->m_hWnd, ID_WIZNEXT)) ? ID_WIZNEXT : ID_WIZFINISH;
      for (int id : {ID_WIZBACK, going, IDCANCEL}) {
        QWidget* button = user_p::WidgetOf(::GetDlgItem(s->m_hWnd, id));
        // Positions are taken relative to the sheet window. Four rectangles per page (Back,
        // forward, Cancel, window) over three pages make twelve.
        places.push_back(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
      }
      places.push_back(QRect(QPoint(0, 0), window->size()));
    };
    auto enter = [&](CDialog* s) {
      QWidget* window = user_p::WidgetOf(s->m_hWnd);
      window->activateWindow();
      for (int spin = 0; spin < 500 && !window->isActiveWindow(); ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // In the check box row, the focus is put in page C's check box on the last page. In the
      // button row, it is put on Next on the first page only, and the following presses rely on
      // where the focus then moves.
      if (!onButton && wizard.GetActiveIndex() == 2) user_p::WidgetOf(::GetDlgItem(pageC.m_hWnd, IDC_C_FLAG))->setFocus();
      if (onButton && wizard.GetActiveIndex() == 0) user_p::WidgetOf(::GetDlgItem(s->m_hWnd, ID_WIZNEXT))->setFocus();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(window->windowHandle(), &press);
      Settle();
    };
    PushDialogScript(DialogScript(AFX_IDD_PROPSHEET)
                         .Call(look)
                         .Call(enter)
                         .Call(look)
                         .Call(enter)
                         .Call(look)
                         .Call([&](CDialog*) { EXPECT_EQ(2, wizard.GetActiveIndex()); })
                         .Call(enter));
    EXPECT_EQ(ID_WIZFINISH, wizard.DoModal());
    EXPECT_EQ(1, pageC.m_finishes);
    ASSERT_EQ(12u, places.size());
    // Each rectangle is compared with the first page's entry in the same slot, i % 4.
    for (size_t i = 4; i < places.size(); ++i) EXPECT_EQ(places[i % 4], places[i]) << "page " << i / 4 + 1;
  }
}

}  // namespace
