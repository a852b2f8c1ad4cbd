// A group of a dialog template that the program places itself: its controls stand in an area
// of their own that keeps its place in the layout, follows their rows in height and passes
// their clicks on to the dialog.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMouseEvent>
#include <QWidget>

#include "platform/mfc/afxwin.h"
#include "platform/user/window_p.h"

namespace {

enum { IDD_PLACED = 9201, IDC_PLACED_BOX = 1201, IDC_PLACED_ONE = 1202, IDC_PLACED_TWO = 1203, IDC_ABOVE = 1204 };

class CPlacedDlg : public CDialog {
 public:
  CPlacedDlg() : CDialog(IDD_PLACED) {
    DlgTemplate dialog{IDD_PLACED,
                       "Placed",
                       {{IDC_ABOVE, DlgItemKind::Combo, "Above:", nullptr, 0, 0, "Settings"},
                        {IDC_PLACED_ONE, DlgItemKind::Button, "One", nullptr, 0, 0, "Row"},
                        {IDC_PLACED_TWO, DlgItemKind::Button, "Two\nlines", nullptr, 0, 0, "Row"}}};
    dialog.groupIds = {{"Row", IDC_PLACED_BOX}};
    dialog.placedGroups = {"Row"};
    AfxRegisterDialogTemplate(dialog);
  }
  std::vector<int> m_clicked;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) m_clicked.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QRect RectIn(QWidget* widget, QWidget* ancestor) { return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size()); }

void Click(QWidget* widget) {
  QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(DlgTemplateTest, APlacedGroupsAreaFollowsItsControlsAndPassesTheirClicksOn) {
  CPlacedDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_PLACED));
  Settle();
  HWND box = ::GetDlgItem(dialog.m_hWnd, IDC_PLACED_BOX);
  HWND one = ::GetDlgItem(dialog.m_hWnd, IDC_PLACED_ONE);
  HWND two = ::GetDlgItem(dialog.m_hWnd, IDC_PLACED_TWO);
  ASSERT_TRUE(box && one && two);
  HWND area = ::GetParent(box);
  ASSERT_NE(dialog.m_hWnd, area);
  EXPECT_EQ(dialog.m_hWnd, ::GetParent(area));
  EXPECT_EQ(area, ::GetParent(one));
  EXPECT_EQ(area, ::GetParent(two));
  QWidget* areaWidget = user_p::WidgetOf(area);
  QWidget* oneWidget = user_p::WidgetOf(one);
  QWidget* twoWidget = user_p::WidgetOf(two);
  QWidget* above = user_p::WidgetOf(::GetDlgItem(dialog.m_hWnd, IDC_ABOVE));
  QWidget* window = user_p::WidgetOf(dialog.m_hWnd);
  ASSERT_TRUE(areaWidget && oneWidget && twoWidget && above && window);

  // First places: one to a row inside the box, both as tall as the taller, below the other box.
  EXPECT_EQ(oneWidget->height(), twoWidget->height());
  EXPECT_GE(twoWidget->y(), oneWidget->y() + oneWidget->height());
  EXPECT_TRUE(user_p::WidgetOf(box)->geometry().contains(twoWidget->geometry()));
  EXPECT_FALSE(RectIn(areaWidget, window).intersects(RectIn(above, window)));
  EXPECT_EQ(user_p::WidgetOf(box)->geometry().bottom() + 1, areaWidget->height());

  // The program's own places, in the area's coordinates; the area grows and shrinks with them.
  RECT client{};
  ::GetClientRect(area, &client);
  EXPECT_EQ(areaWidget->width(), client.right);
  ::MoveWindow(box, 0, 0, client.right, 40, TRUE);
  ::MoveWindow(one, 4, 10, 50, 20, TRUE);
  ::MoveWindow(two, 4, 120, 50, 30, TRUE);
  Settle();
  EXPECT_EQ(150, areaWidget->height());
  EXPECT_EQ(QRect(4, 120, 50, 30), RectIn(twoWidget, areaWidget));
  ::ShowWindow(two, SW_HIDE);
  Settle();
  EXPECT_EQ(40, areaWidget->height());
  ::ShowWindow(box, SW_HIDE);
  ::ShowWindow(one, SW_HIDE);
  Settle();
  EXPECT_EQ(0, areaWidget->height());
  ::ShowWindow(box, SW_SHOW);
  ::ShowWindow(one, SW_SHOW);
  ::ShowWindow(two, SW_SHOW);
  Settle();
  EXPECT_EQ(150, areaWidget->height());

  // A click on a placed button reaches the dialog as its own control's.
  Click(twoWidget);
  Click(oneWidget);
  EXPECT_EQ((std::vector<int>{IDC_PLACED_TWO, IDC_PLACED_ONE}), dialog.m_clicked);
  dialog.DestroyWindow();
}

// A screen reader names each field by the label in front of it, not by the value it shows.
TEST(DlgTemplateTest, FieldsAreNamedByTheirLabelsForScreenReaders) {
  enum { IDD_NAMED = 9202, IDC_MODE = 1210, IDC_NOTE = 1211, IDC_LOCK = 1212, IDC_BARE = 1213, IDC_STEPS = 1214 };
  DlgTemplate named{IDD_NAMED,
                    "Named",
                    {{IDC_MODE, DlgItemKind::Combo, "&Exp mode:", "ExpMode"},
                     {IDC_NOTE, DlgItemKind::Edit, "Comment for\nfile names:", nullptr},
                     {IDC_LOCK, DlgItemKind::Check, "AF lock", nullptr},
                     {IDC_STEPS, DlgItemKind::Slider, "Steps && stops:", nullptr, 0, 10},
                     {IDC_BARE, DlgItemKind::Combo, nullptr, "FlashOutput"}}};
  AfxRegisterDialogTemplate(named);
  CDialog dialog(IDD_NAMED);
  ASSERT_TRUE(dialog.Create(IDD_NAMED));
  Settle();
  // What a screen reader asks for: the name and the value of the field's accessible object.
  auto spoken = [&](int id, QAccessible::Text what) {
    QWidget* widget = user_p::WidgetOf(dialog.GetDlgItem(id)->m_hWnd);
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(what).toStdString() : std::string("(none)");
  };
  auto nameOf = [&](int id) { return spoken(id, QAccessible::Name); };
  dialog.SendDlgItemMessage(IDC_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Program"));
  dialog.SendDlgItemMessage(IDC_MODE, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(nameOf(IDC_MODE), "Exp mode");
  EXPECT_EQ(spoken(IDC_MODE, QAccessible::Value), "Program");
  EXPECT_EQ(nameOf(IDC_NOTE), "Comment for file names");
  EXPECT_EQ(nameOf(IDC_LOCK), "AF lock");
  EXPECT_EQ(nameOf(IDC_STEPS), "Steps & stops");
  dialog.DestroyWindow();
}

namespace {

enum { IDD_SMALL_TITLED = 9203, IDD_LONG_TEXT = 9204, IDC_SMALL_NAME = 1205 };

QFont Bold(const QWidget* widget) {
  QFont bold = widget->font();
  bold.setBold(true);
  return bold;
}

}  // namespace

// A small dialog is wide enough for its caption beside a window manager's title bar buttons; a
// long line of text wraps at a width that reads well instead of stretching its dialog, and all
// of it shows; none of it makes a dialog smaller than its controls.
TEST(DlgTemplateTest, ACaptionFitsItsTitleBarAndALongTextWraps) {
  AfxRegisterDialogTemplate({IDD_SMALL_TITLED,
                             "Rename Image",
                             {{IDC_SMALL_NAME, DlgItemKind::Edit, "To:"},
                              {IDOK, DlgItemKind::DefButton, "OK"},
                              {IDCANCEL, DlgItemKind::Button, "Cancel"}}});
  const char* text =
      "The exposure is changed with exposure compensation, unless the camera is set to manual exposure; then the "
      "shutter speed or the aperture is changed instead. The values may be adjusted to fit the camera's range.";
  AfxRegisterDialogTemplate({IDD_LONG_TEXT, "Auto Bracket Settings", {{-1, DlgItemKind::Label, text},
                                                                        {IDOK, DlgItemKind::DefButton, "OK"}}});
  CDialog small(IDD_SMALL_TITLED), wrapped(IDD_LONG_TEXT);
  ASSERT_TRUE(small.Create(IDD_SMALL_TITLED));
  ASSERT_TRUE(wrapped.Create(IDD_LONG_TEXT));
  Settle();
  QWidget* smallWindow = user_p::WidgetOf(small.m_hWnd);
  QWidget* wrappedWindow = user_p::WidgetOf(wrapped.m_hWnd);
  ASSERT_TRUE(smallWindow && wrappedWindow);
  const QFontMetrics title(Bold(smallWindow));
  // The title bar holds the window's icon, three buttons and their margins beside the caption.
  EXPECT_GE(smallWindow->width(), title.horizontalAdvance("Rename Image") + 8 * title.height())
      << "the caption would be cut short beside the title bar's buttons";

  const QFontMetrics metrics(wrappedWindow->font());
  EXPECT_LT(wrappedWindow->width(), metrics.horizontalAdvance(text) / 2) << "one unwrapped line";
  EXPECT_LE(wrappedWindow->width(), 80 * metrics.averageCharWidth());
  QWidget* label = nullptr;
  for (QWidget* child : wrappedWindow->findChildren<QWidget*>())
    if (user_p::HwndOf(child) && ::GetDlgCtrlID(user_p::HwndOf(child)) == -1) label = child;
  ASSERT_NE(nullptr, label);
  const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, text);
  EXPECT_GE(label->height(), needed.height()) << "the wrapped text is cut";
  small.DestroyWindow();
  wrapped.DestroyWindow();
}
