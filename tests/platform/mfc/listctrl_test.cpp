/*
 * Checks the list control and image list classes, which run on Qt item views, by building a
 * registered dialog template that holds a report list and an icon list. The fixture creates that
 * dialog in SetUp and destroys it in TearDown. CListsDlg binds both lists by id, records every
 * item-change, click and double-click notification in arrival order, and answers custom draw for
 * the icon list when asked. The tests drive the lists through their member calls and through Qt
 * mouse and key events sent to the view that ViewOf finds. They then compare text, item data,
 * selection, notifications, geometry and painted pixels. A last test checks image list sizing and
 * drawing on a memory DC without any dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/user/window_p.h"

namespace {

// The dialog id must match the template registered in SetUp, and the control ids must match both
// that template and the DDX_Control bindings; otherwise Create or the binding finds no control.
enum { IDD_LISTS = 9401, IDC_REPORT = 1301, IDC_ICONS = 1302 };

// One recorded notification. The two state fields are filled only for LVN_ITEMCHANGED and are left
// at zero for clicks; data is the item's lParam, which FillReport sets to 100 + row.
struct Notice {
  UINT code;
  int item;
  UINT oldState;
  UINT newState;
  LPARAM data;
};

// A dialog holding a report list and an icon list; it records the lists' notifications and
// draws the icon list's items itself when asked to.
class CListsDlg : public CDialog {
 public:
  // Passing the template id lets Create(IDD_LISTS) build the controls that were registered under
  // it.
  CListsDlg() : CDialog(IDD_LISTS) {}
  CListCtrl m_report;
  CListCtrl m_icons;
  // Entries are appended in the order the notifications arrive, so tests clear this vector just
  // before the action they check.
  std::vector<Notice> m_notices;
  // One rectangle per item-prepaint stage, in paint order.
  std::vector<RECT> m_drawnRects;
  // Custom draw is off by default, so every test except the icon test sees the lists draw
  // themselves.
  bool m_drawItems = false;

  // Binding gives m_report and m_icons their window handles; no member call on either list can
  // work before this exchange has run.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_REPORT, m_report);
    DDX_Control(dx, IDC_ICONS, m_icons);
  }
  // Custom draw for the icon list is handled here and returns TRUE without reaching the base
  // class. Other notifications are recorded if they are of interest and are then passed on.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // wParam carries the sending control's id, so a custom draw from the report list falls through
    // and is drawn normally.
    if (hdr->code == NM_CUSTOMDRAW && wParam == IDC_ICONS && m_drawItems) {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      // Without answering the prepaint stage with CDRF_NOTIFYITEMDRAW, no per-item stage would
      // follow. The item stage returns CDRF_SKIPDEFAULT so the list paints nothing over the fill,
      // which lets the icon test read the exact colour.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // Each item paints its box in the colour held as its data.
        m_drawnRects.push_back(draw->nmcd.rc);
        // The item's data is read as a colour; for example, data RGB(0, 160, 0) fills that item's
        // box green.
        CDC::FromHandle(draw->nmcd.hdc)->FillSolidRect(&draw->nmcd.rc, static_cast<COLORREF>(draw->nmcd.lItemlParam));
        *result = CDRF_SKIPDEFAULT;
      }
      // Any other draw stage also returns TRUE without setting a result.
      return TRUE;
    }
    // Only item changes and clicks are recorded; every other code goes straight on to the base
    // class.
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
      m_notices.push_back({hdr->code, change->iItem, change->uOldState, change->uNewState, change->lParam});
    } else if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK) {
      // The click structure carries the item under the pointer, and no state is recorded for it.
      auto* activate = reinterpret_cast<NMITEMACTIVATE*>(lParam);
      m_notices.push_back({hdr->code, activate->iItem, 0, 0, activate->lParam});
    }
    return CDialog::OnNotify(wParam, lParam, result);
  }
};

class ListCtrlTest : public ::testing::Test {
 protected:
  // The template has to be registered before Create looks it up by id. Processing events
  // afterwards handles whatever creation queued before a test starts.
  void SetUp() override {
    AfxRegisterDialogTemplate({IDD_LISTS,
                               "Lists",
                               {{IDC_REPORT, DlgItemKind::Report, "Emails:"},
                                {IDC_ICONS, DlgItemKind::Icons, "Templates:"},
                                {IDCANCEL, DlgItemKind::Button, "Cancel"}}});
    ASSERT_TRUE(m_dialog.Create(IDD_LISTS));
    QApplication::processEvents();
  }
  void TearDown() override { m_dialog.DestroyWindow(); }

  // Returns null when no widget belongs to the handle; otherwise returns the first item view under
  // the control's widget, whose viewport receives the tests' mouse events.
  QAbstractItemView* ViewOf(CListCtrl& list) {
    QWidget* widget = user_p::WidgetOf(list.m_hWnd);
    return widget ? widget->findChild<QAbstractItemView*>() : nullptr;
  }
  // Builds three columns and the given number of rows. Column 0 holds a timestamp whose day is i +
  // 1, column 1 holds the same address on every row, column 2 is left empty, and the data is 100 +
  // i. For example, FillReport(3) gives data 100, 101 and 102.
  void FillReport(int rows) {
    m_dialog.m_report.InsertColumn(0, "Date/Time", LVCFMT_LEFT, 120);
    m_dialog.m_report.InsertColumn(1, "To", LVCFMT_LEFT, 150);
    m_dialog.m_report.InsertColumn(2, "Photo", LVCFMT_LEFT, 500);
    for (int i = 0; i < rows; ++i) {
      CString when;
      when.Format("2026/01/%02d 10:00:00", i + 1);
      // InsertItem returns the index it used, and the next two calls address the row through it.
      int item = m_dialog.m_report.InsertItem(i, when);
      m_dialog.m_report.SetItemText(item, 1, "guest@example.com");
      m_dialog.m_report.SetItemData(item, 100 + i);
    }
  }

  CListsDlg m_dialog;
};

}  // namespace

// Traced: three rows, then an insert at 1 pushes the old rows 1 and 2 down to 2 and 3. Column 3
// and row 9 do not exist, so those calls fail. An insert at 99 appends at index 4, leaving five
// rows.
TEST_F(ListCtrlTest, ReportRowsKeepTheirTextDataAndOrder) {
  CListCtrl& list = m_dialog.m_report;
  FillReport(3);
  EXPECT_EQ(list.InsertItem(1, "inserted"), 1);  // rows below move down
  list.SetItemText(1, 2, "/photos/a.jpg");
  EXPECT_FALSE(list.SetItemText(1, 3, "no such column"));
  EXPECT_FALSE(list.SetItemText(9, 0, "no such row"));
  EXPECT_EQ(list.InsertItem(99, "appended"), 5 - 1);  // past the end appends

  // Row 2 holds the old second row, which shows the shift. An item past the end or an unknown
  // column reads back as an empty string rather than failing.
  struct Row {
    int item, subItem;
    const char* text;
  } rows[] = {{0, 0, "2026/01/01 10:00:00"}, {1, 0, "inserted"},          {1, 2, "/photos/a.jpg"},
              {2, 0, "2026/01/02 10:00:00"}, {2, 1, "guest@example.com"}, {2, 2, ""},
              {4, 0, "appended"},            {5, 0, ""},                  {0, 7, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.item << "," << row.subItem);
    EXPECT_EQ(list.GetItemText(row.item, row.subItem), row.text);
  }
  EXPECT_EQ(list.GetItemCount(), 5);
  // 101 is the data of the row first inserted at index 1 (100 + 1), which the insert moved to
  // index 2. The inserted row has data 0, and so does an index past the end.
  EXPECT_EQ(list.GetItemData(2), 101u);
  EXPECT_EQ(list.GetItemData(1), 0u);
  EXPECT_EQ(list.GetItemData(42), 0u);

  CString longText('x', 700);  // longer than the first buffer GetItemText tries
  list.SetItemText(3, 2, longText);
  EXPECT_EQ(list.GetItemText(3, 2), longText);

  // Removing "inserted" brings the old second row back to index 1 and leaves four rows, so index 4
  // no longer exists.
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_EQ(list.GetItemText(1, 0), "2026/01/02 10:00:00");
  EXPECT_FALSE(list.DeleteItem(4));
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

// Five rows with data 100 to 104. Only rows 1 and 3 are ever selected, so each gets exactly one
// notice when selected and one when cleared.
TEST_F(ListCtrlTest, SelectionIsWalkedWithGetNextItemAndReportedAsItemChanged) {
  CListCtrl& list = m_dialog.m_report;
  FillReport(5);
  m_dialog.m_notices.clear();
  // With nothing selected, a search from -1 finds nothing and the selection walk starts from a
  // null position.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);

  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 3);
  EXPECT_EQ(list.GetNextItem(3, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 3);
  // LVNI_ALL from 2 returns the next row, 3, whatever its state.
  EXPECT_EQ(list.GetNextItem(2, LVNI_ALL), 3);
  EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), 0u);

  std::vector<int> walked;
  // GetNextSelectedItem returns the row at pos and advances pos, which becomes null after the last
  // selected row.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) walked.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(walked, (std::vector<int>{1, 3}));

  // Mask LVIS_SELECTED with state 0 clears that bit alone. Only rows 1 and 3 actually change, so
  // only they are reported, not all five rows.
  list.SetItemState(-1, 0, LVIS_SELECTED);  // -1: every item
  EXPECT_EQ(list.GetSelectedCount(), 0u);

  // Every recorded state carries the selection bit only, even for row 3, whose focus was set in
  // the same call.
  struct Expected {
    int item;
    UINT oldState, newState;
    LPARAM data;
  } expected[] = {{1, 0, LVIS_SELECTED, 101}, {3, 0, LVIS_SELECTED, 103}, {1, LVIS_SELECTED, 0, 101},
                  {3, LVIS_SELECTED, 0, 103}};
  // The ASSERT stops the test before the loop would index past a shorter vector.
  ASSERT_EQ(m_dialog.m_notices.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m_dialog.m_notices[i].code, LVN_ITEMCHANGED);
    EXPECT_EQ(m_dialog.m_notices[i].item, expected[i].item);
    EXPECT_EQ(m_dialog.m_notices[i].oldState, expected[i].oldState);
    EXPECT_EQ(m_dialog.m_notices[i].newState, expected[i].newState);
    EXPECT_EQ(m_dialog.m_notices[i].data, expected[i].data);
  }

  // Deleting a selected item is not a state change.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Cleared after the selection is made, so any notice left afterwards could only come from the
  // deletion.
  m_dialog.m_notices.clear();
  list.DeleteAllItems();
  EXPECT_TRUE(m_dialog.m_notices.empty());
}

// 300 rows check the all-rows form of SetItemState against selecting rows one at a time.
TEST_F(ListCtrlTest, EveryRowAtOnceAndRowsOneByOneSelectExactlyThoseRows) {
  CListCtrl& list = m_dialog.m_report;
  const int count = 300;
  FillReport(count);
  auto walk = [&list] {
    std::vector<int> rows;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) rows.push_back(list.GetNextSelectedItem(pos));
    return rows;
  };
  auto range = [](int first, int last) {
    std::vector<int> rows;
    for (int i = first; i <= last; ++i) rows.push_back(i);
    return rows;
  };

  m_dialog.m_notices.clear();
  // Selecting every row reports each row once, in row order, with the selected state.
  ASSERT_TRUE(list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), UINT(count));
  EXPECT_EQ(walk(), range(0, count - 1));
  ASSERT_EQ(m_dialog.m_notices.size(), size_t(count)) << "each row that changes is reported once";
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(m_dialog.m_notices[i].item, i);
    EXPECT_EQ(m_dialog.m_notices[i].newState, LVIS_SELECTED);
  }
  // Focus belongs to one row, so the all-rows form refuses it and returns FALSE.
  EXPECT_FALSE(list.SetItemState(-1, LVIS_FOCUSED, LVIS_FOCUSED)) << "no list focuses every item";

  // A row taken out of the middle, then the first row deleted: the rest move up.
  list.SetItemState(150, 0, LVIS_SELECTED);
  EXPECT_EQ(list.GetItemState(150, LVIS_SELECTED), 0u);
  // The search from 149 skips the cleared row 150.
  EXPECT_EQ(list.GetNextItem(149, LVNI_SELECTED), 151);
  // Traced: rows 0 to 299 minus 150 are selected, which is 299 rows. Deleting the selected row 0
  // moves old rows 1 to 149 to 0 to 148 and old rows 151 to 299 to 150 to 298, leaving 298
  // selected, that is count - 2.
  ASSERT_TRUE(list.DeleteItem(0));
  std::vector<int> expected = range(0, 148);
  for (int i = 150; i < count - 1; ++i) expected.push_back(i);
  EXPECT_EQ(walk(), expected);
  EXPECT_EQ(list.GetSelectedCount(), UINT(count - 2));

  // Rows chosen one by one, in and out of order, with one chosen twice.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  // Row 11 is chosen twice yet counts once, and the walk comes back in ascending order whatever
  // the order of choice: 5, 10, 11, 12, 13, 14, 30.
  for (int row : {12, 10, 11, 13, 30, 5, 11, 14}) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  expected = {5, 10, 11, 12, 13, 14, 30};
  EXPECT_EQ(walk(), expected);
  EXPECT_EQ(list.GetSelectedCount(), UINT(expected.size()));
  // Rows 0 to 39 take in every chosen row and the gaps between them.
  for (int row = 0; row < 40; ++row) {
    const bool chosen = std::find(expected.begin(), expected.end(), row) != expected.end();
    EXPECT_EQ(list.GetItemState(row, LVIS_SELECTED), chosen ? LVIS_SELECTED : 0u) << row;
  }

  // A click on a row after that selects that row alone.
  RECT rect;
  ASSERT_TRUE(list.GetItemRect(2, &rect, LVIR_BOUNDS));
  QAbstractItemView* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  // 10 pixels in from the row's left edge, at its vertical middle, in the row rectangle's
  // coordinates, which are used as the viewport position.
  QPointF at(rect.left + 10, (rect.top + rect.bottom) / 2);
  // The press carries the left button in its button state and the release carries none, matching
  // the state after each event. The click leaves only row 2 selected, dropping the seven rows
  // chosen before.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  EXPECT_EQ(walk(), std::vector<int>{2});
}

// Press, release, double-click and release is the order Qt delivers for a real double click.
TEST_F(ListCtrlTest, DoubleClickOnAnItemTellsTheParentWhichItem) {
  CListCtrl& list = m_dialog.m_report;
  FillReport(3);
  QApplication::processEvents();
  RECT rect;
  ASSERT_TRUE(list.GetItemRect(2, &rect, LVIR_BOUNDS));
  QAbstractItemView* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  QPointF at(rect.left + 10, (rect.top + rect.bottom) / 2);
  QPointF global = view->viewport()->mapToGlobal(at);
  m_dialog.m_notices.clear();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  std::vector<UINT> codes;
  int doubleClicked = -1;
  for (const Notice& notice : m_dialog.m_notices) {
    // Selection changes caused by the click are skipped, so only click codes are compared.
    if (notice.code == LVN_ITEMCHANGED) continue;
    codes.push_back(notice.code);
    if (notice.code == NM_DBLCLK) doubleClicked = notice.item;
  }
  EXPECT_EQ(codes.front(), NM_CLICK);
  EXPECT_NE(std::find(codes.begin(), codes.end(), NM_DBLCLK), codes.end());
  EXPECT_EQ(doubleClicked, 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2) << "the click selects the row";
}

// 200 rows put row 150 below the viewport. After EnsureVisible, its whole rectangle lies between 0
// and the viewport height. Index 200 is past the last row, 199, so that call fails.
TEST_F(ListCtrlTest, EnsureVisibleScrollsTheItemIntoView) {
  CListCtrl& list = m_dialog.m_report;
  FillReport(200);
  QApplication::processEvents();
  QAbstractItemView* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  int height = view->viewport()->height();
  RECT rect;
  ASSERT_TRUE(list.GetItemRect(150, &rect, LVIR_BOUNDS));
  ASSERT_GT(rect.top, height) << "row 150 starts out of view";
  EXPECT_TRUE(list.EnsureVisible(150, FALSE));
  ASSERT_TRUE(list.GetItemRect(150, &rect, LVIR_BOUNDS));
  EXPECT_GE(rect.top, 0);
  EXPECT_LE(rect.bottom, height);
  EXPECT_FALSE(list.EnsureVisible(200, FALSE));
}

// Item bounds take the icon spacing of 50 by 60, not the 40 by 40 image size. Three cells take 150
// of the 200 pixels, so they sit side by side.
TEST_F(ListCtrlTest, IconItemsFillTheirSpacingAndAreDrawnByTheParent) {
  CListCtrl& list = m_dialog.m_icons;
  CImageList images;
  ASSERT_TRUE(images.Create(40, 40, ILC_COLOR24, 10, 10));
  // The list had no normal image list before, so the previous one returned is null.
  EXPECT_EQ(list.SetImageList(&images, LVSIL_NORMAL), nullptr);
  list.SetIconSpacing(50, 60);
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, "template");
    list.SetItemData(i, colours[i]);
  }
  m_dialog.m_drawItems = true;
  QAbstractItemView* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  view->viewport()->resize(200, 100);  // room for three cells in a row
  QApplication::processEvents();
  // Cleared after events have run, so only the paint done by grab is counted: one rectangle per
  // item, in item order.
  m_dialog.m_drawnRects.clear();
  QImage picture = view->viewport()->grab().toImage();
  // The ASSERT keeps the loop from indexing rectangles that were never drawn.
  ASSERT_EQ(m_dialog.m_drawnRects.size(), 3u);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RECT rect;
    ASSERT_TRUE(list.GetItemRect(i, &rect, LVIR_BOUNDS));
    EXPECT_EQ(rect.right - rect.left, 50);
    EXPECT_EQ(rect.bottom - rect.top, 60);
    const RECT& drawn = m_dialog.m_drawnRects[i];
    // The rectangle handed to custom draw starts where the item's bounds start.
    EXPECT_EQ(drawn.left, rect.left);
    EXPECT_EQ(drawn.top, rect.top);
    // The centre pixel must be the item's colour exactly, since default drawing was skipped.
    QColor pixel = picture.pixelColor((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(pixel.red(), GetRValue(colours[i]));
    EXPECT_EQ(pixel.green(), GetGValue(colours[i]));
    EXPECT_EQ(pixel.blue(), GetBValue(colours[i]));
  }
}

// The keys reach the list the way the window system hands them over: to the focus widget
// of the active dialog, after the focus came to the list from another control.
TEST_F(ListCtrlTest, FirstDownOrUpOnAListWithNoCurrentRowSelectsTheFirstRow) {
  // With no current row, the first Down or Up makes row 0 current. A second Down moves to row 1,
  // and Up then returns to row 0.
  struct Row {
    const char* name;
    std::vector<Qt::Key> keys;
    int expected;
  } rows[] = {{"Down", {Qt::Key_Down}, 0},
              {"Up", {Qt::Key_Up}, 0},
              {"Down, Down", {Qt::Key_Down, Qt::Key_Down}, 1},
              {"Down, Down, Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 0}};
  CListCtrl& list = m_dialog.m_report;
  FillReport(3);
  QWidget* window = user_p::WidgetOf(m_dialog.m_hWnd);
  ASSERT_NE(window, nullptr);
  // The window must be active, or the key clicks would not reach the dialog's focus widget.
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QAbstractItemView* view = ViewOf(list);
  ASSERT_NE(view, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A list filled again has no current row.
    list.DeleteAllItems();
    for (int i = 0; i < 3; ++i) list.InsertItem(i, "row");
    // Moving to Cancel first means the list gains focus anew in every row of the table, not only
    // in the first.
    m_dialog.GotoDlgCtrl(m_dialog.GetDlgItem(IDCANCEL));
    m_dialog.GotoDlgCtrl(&list);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1) << "the focus alone makes no row current";
    // After the keys, the current row and the only selected row are the same row.
    for (Qt::Key key : row.keys) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), row.expected);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), row.expected);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
  }
}

// An 8 by 8 list; a second Create on the same object fails while it still holds a list.
TEST(ImageListTest, PicturesKeepTheCellSizeAndDrawWhereAsked) {
  CImageList images;
  ASSERT_TRUE(images.Create(8, 8, ILC_COLOR32, 1, 1));
  EXPECT_FALSE(images.Create(8, 8, ILC_COLOR32, 1, 1)) << "already holds a list";
  std::vector<DWORD> red(4 * 4, 0xFFFF0000u);  // B,G,R,A bytes: pure red
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, red.data()));
  // The first image gets index 0, and a null bitmap is refused with -1, leaving one image.
  EXPECT_EQ(images.Add(&bitmap, nullptr), 0);
  EXPECT_EQ(images.Add(nullptr, nullptr), -1);
  EXPECT_EQ(images.GetImageCount(), 1);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
  // cx * 100 + cy packs both sizes into one value: 8 * 100 + 8 = 808.
  EXPECT_EQ(cx * 100 + cy, 808);

  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap surface;
  ASSERT_TRUE(surface.CreateCompatibleBitmap(&dc, 20, 20));
  // SelectObject returns the previous bitmap, which is selected back before the DC and the surface
  // go away.
  CBitmap* old = dc.SelectObject(&surface);
  dc.FillSolidRect(0, 0, 20, 20, RGB(255, 255, 255));
  // The 4 by 4 picture is stretched to the 8 by 8 cell at (5, 5), which covers pixels 5 to 12.
  // Pixels 4 and 13 stay white. Index 1 does not exist, so that draw fails.
  EXPECT_TRUE(images.Draw(&dc, 0, POINT{5, 5}, ILD_NORMAL));
  EXPECT_FALSE(images.Draw(&dc, 1, POINT{0, 0}, ILD_NORMAL));
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(12, 12), RGB(255, 0, 0)) << "scaled up to the 8 x 8 cell";
  EXPECT_EQ(dc.GetPixel(13, 13), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 255, 255));
  dc.SelectObject(old);
  EXPECT_TRUE(images.DeleteImageList());
  EXPECT_EQ(images.GetImageCount(), 0);
}
