// The list view window class: a Qt item view over a model of rows (items) and columns
// (sub-items) inside the control's window, answering the LVM_ messages and telling the
// parent of selection changes, clicks and custom drawing by WM_NOTIFY.
#include "platform/mfc/listctrl.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <vector>
#include <string>

#include "platform/gdi/dc_p.h"
#include "platform/user/qtstring_p.h"
#include "platform/user/window_p.h"

namespace mfc_p {
QImage ImageListPicture(HIMAGELIST list, int index);
}

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

class ListHost;

// Hands each item to the parent first when it asked to draw items (custom draw).
class ItemDelegate : public QStyledItemDelegate {
 public:
  explicit ItemDelegate(ListHost* host);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ListHost* m_host;
};

// An item view that asks the parent at the start of each paint whether it draws items.
template <class Base>
class DrawnView : public Base {
 public:
  DrawnView(ListHost* host, QWidget* parent) : Base(parent), m_host(host) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  ListHost* m_host;
};

class ListHost : public QWidget {
 public:
  // Builds a flat tree view for report style and a wrapping icon grid for every other style. The
  // model starts with one column, so rows inserted before any InsertColumn still have a cell 0 to
  // hold text, data and image.
  ListHost(HWND hwnd, DWORD style, QWidget* parent) : QWidget(parent), m_hwnd(hwnd), m_style(style) {
    // m_columns separately counts the columns callers inserted; this first model column is reused
    // by the first InsertColumn rather than added to.
    m_model.setColumnCount(1);
    if ((style & LVS_TYPEMASK) == LVS_REPORT) {
      auto* tree = new DrawnView<QTreeView>(this, this);
      tree->setRootIsDecorated(false);
      tree->setUniformRowHeights(true);
      tree->setItemsExpandable(false);
      tree->setAllColumnsShowFocus(true);
      // Without stretching, widths set by LVM_INSERTCOLUMNA or LVM_SETCOLUMNWIDTH keep their exact
      // value.
      tree->header()->setStretchLastSection(false);
      m_view = tree;
    } else {
      auto* list = new DrawnView<QListView>(this, this);
      list->setViewMode(QListView::IconMode);
      list->setResizeMode(QListView::Adjust);
      list->setMovement(QListView::Static);
      list->setWrapping(true);
      list->setWordWrap(!(style & LVS_NOLABELWRAP));
      list->setUniformItemSizes(true);
      m_view = list;
    }
    m_view->setModel(&m_model);
    m_view->setItemDelegate(new ItemDelegate(this));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole-row selection makes every range span columns 0 to last, which SelectRow checks before
    // it merges ranges.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    // The cache is dropped before SelectionChanged runs, so its IsSelected calls read the
    // selection as it stands after the change.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
              m_selectionKnown = false;
              SelectionChanged(selected, deselected);
            });
    // Rows that come or go move the selected rows along with them.
    auto forget = [this] { m_selectionKnown = false; };
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(&m_model, &QAbstractItemModel::modelReset, this, forget);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { Activate(NM_CLICK, i); });
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { Activate(NM_DBLCLK, i); });
  }

  bool IsReport() const { return (m_style & LVS_TYPEMASK) == LVS_REPORT; }
  int Count() const { return m_model.rowCount(); }
  bool ValidRow(int row) const { return row >= 0 && row < Count(); }
  QAbstractItemView* View() const { return m_view; }
  QSize Spacing() const { return m_spacing; }

  // Fills in the sender handle and control ID, then sends WM_NOTIFY synchronously to the parent
  // and returns its answer; a window without a parent gets 0.
  LRESULT Notify(NMHDR* hdr) {
    hdr->hwndFrom = m_hwnd;
    hdr->idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hwnd));
    HWND parent = ::GetParent(m_hwnd);
    return parent ? ::SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
  }

  // Reads the LPARAM stored on column 0; a missing row gives 0.
  LPARAM DataOf(int row) const {
    QStandardItem* item = m_model.item(row, 0);
    return item ? static_cast<LPARAM>(item->data(kDataRole).toLongLong()) : 0;
  }

  // The binary search holds because SelectedRows is kept sorted and free of duplicates.
  bool IsSelected(int row) const {
    const std::vector<int>& rows = SelectedRows();
    return std::binary_search(rows.begin(), rows.end(), row);
  }
  /// The first selected row after `start`, or -1.
  int NextSelected(int start) const {
    const std::vector<int>& rows = SelectedRows();
    // upper_bound finds the first row strictly after start: with rows {2,5,9}, start 5 gives 9,
    // start -1 gives 2 and start 9 gives -1.
    auto next = std::upper_bound(rows.begin(), rows.end(), start);
    return next == rows.end() ? -1 : *next;
  }
  bool IsFocused(int row) const { return m_view->selectionModel()->currentIndex().row() == row; }

  // Only LVIS_SELECTED and LVIS_FOCUSED are tracked; any other bit in the mask reads as clear.
  UINT StateOf(int row, UINT mask) const {
    UINT state = 0;
    if ((mask & LVIS_SELECTED) && IsSelected(row)) state |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && IsFocused(row)) state |= LVIS_FOCUSED;
    return state;
  }

  void SetState(int row, UINT state, UINT mask) {
    QItemSelectionModel* selection = m_view->selectionModel();
    QModelIndex index = m_model.index(row, 0);
    // Deselecting removes the row; selecting in a single-selection list replaces the whole
    // selection; otherwise SelectRow adds the row only when it is not already selected, so no
    // duplicate range is made.
    if (mask & LVIS_SELECTED) {
      if (!(state & LVIS_SELECTED))
        selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
      else if (m_style & LVS_SINGLESEL)
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      else if (!IsSelected(row))
        SelectRow(row);
    }
    if (mask & LVIS_FOCUSED) {
      // NoUpdate moves the current index without touching the selection; clearing focus sets an
      // invalid index, leaving the list with no focused item.
      selection->setCurrentIndex((state & LVIS_FOCUSED) ? index : QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  }

  /// The state of every item at once: the selection as one range. Like the system's list, no
  /// list gives every item the focus, and a single-selection list does not select them all.
  BOOL SetStateOfAll(UINT state, UINT mask) {
    QItemSelectionModel* selection = m_view->selectionModel();
    // Refused requests return FALSE before anything changes.
    if ((state & mask & LVIS_FOCUSED) || ((state & mask & LVIS_SELECTED) && (m_style & LVS_SINGLESEL))) return FALSE;
    if ((mask & LVIS_SELECTED) && Count() > 0) {
      // One range from cell (0,0) to the last row and column: 5 rows by 3 columns give (0,0) to
      // (4,2).
      QItemSelection all(m_model.index(0, 0), m_model.index(Count() - 1, m_model.columnCount() - 1));
      selection->select(all, (state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    // Reached only when focus is being cleared, since a request to set it was refused above.
    if (mask & LVIS_FOCUSED) selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return TRUE;
  }

  int SelectedCount() const { return static_cast<int>(SelectedRows().size()); }

  // Report view uses the small image list, every other view the normal one; the image index comes
  // from kImageRole (-1 when none was given), and a null picture clears the item's decoration.
  void Decorate(int row) {
    QStandardItem* item = m_model.item(row, 0);
    if (!item) return;
    QImage picture = mfc_p::ImageListPicture(m_images[IsReport() ? LVSIL_SMALL : LVSIL_NORMAL],
                                             item->data(kImageRole).toInt());
    item->setData(picture.isNull() ? QVariant() : QVariant(picture), Qt::DecorationRole);
  }

  HIMAGELIST SetImages(int kind, HIMAGELIST list) {
    // Only the two accepted kinds may index the two-entry m_images array; any other kind returns
    // null and changes nothing.
    if (kind != LVSIL_NORMAL && kind != LVSIL_SMALL) return nullptr;
    HIMAGELIST old = m_images[kind];
    m_images[kind] = list;
    int cx = 0, cy = 0;
    // The icon size follows only the list that the current view draws from, and only when its size
    // can be read.
    if (kind == (IsReport() ? LVSIL_SMALL : LVSIL_NORMAL) && ImageList_GetIconSize(list, &cx, &cy))
      m_view->setIconSize(QSize(cx, cy));
    // Every row is redecorated, because pictures are copied into the items rather than looked up
    // at paint time.
    for (int row = 0; row < Count(); ++row) Decorate(row);
    return old;
  }

  // At least 1, since the model always has column 0 even before any column is inserted.
  int ColumnCount() const { return std::max(m_columns, 1); }

  // Clamps the index into 0..m_columns and returns it: the first insert at any index becomes 0 and
  // only names the existing column; with one column, an insert at 5 becomes 1.
  int InsertColumn(int column, const LVCOLUMNA& info) {
    column = std::clamp(column, 0, m_columns);
    if (m_columns > 0) m_model.insertColumn(column);
    ++m_columns;
    QString heading = (info.mask & LVCF_TEXT) ? user_p::ToQString(info.pszText) : QString();
    m_model.setHorizontalHeaderItem(column, new QStandardItem(heading));
    // Widths apply only to the report tree; a negative width leaves the column at its default.
    if (auto* tree = qobject_cast<QTreeView*>(m_view); tree && (info.mask & LVCF_WIDTH) && info.cx >= 0)
      tree->setColumnWidth(column, info.cx);
    return column;
  }

  BOOL SetColumnWidth(int column, int width) {
    auto* tree = qobject_cast<QTreeView*>(m_view);
    if (!tree || column < 0 || column >= ColumnCount()) return FALSE;
    tree->setColumnWidth(column, width);
    return TRUE;
  }

  // Creates a missing cell on demand, not editable, and hands it to the model, which owns it from
  // then on.
  QStandardItem* Cell(int row, int column) {
    QStandardItem* item = m_model.item(row, column);
    if (!item) {
      item = new QStandardItem;
      item->setEditable(false);
      m_model.setItem(row, column, item);
    }
    return item;
  }

  // Only iSubItem 0 inserts. The row is clamped, so with 3 items an iItem of 10 appends at 3 and
  // -1 inserts at 0. A cell is made for each column so later sub-item text has a place.
  int Insert(const LVITEMA& info) {
    if (info.iSubItem != 0) return -1;
    int row = std::clamp(info.iItem, 0, Count());
    QList<QStandardItem*> cells;
    for (int column = 0; column < ColumnCount(); ++column) {
      auto* cell = new QStandardItem;
      cell->setEditable(false);
      cells.append(cell);
    }
    cells[0]->setData(static_cast<qlonglong>((info.mask & LVIF_PARAM) ? info.lParam : 0), kDataRole);
    cells[0]->setData((info.mask & LVIF_IMAGE) ? info.iImage : -1, kImageRole);
    if (info.mask & LVIF_TEXT) cells[0]->setText(user_p::ToQString(info.pszText));
    m_model.insertRow(row, cells);
    // Decoration and state are applied after insertRow, because both look the row up in the model;
    // a selected state then notifies the parent as usual.
    Decorate(row);
    if (info.mask & LVIF_STATE) SetState(row, info.state, info.stateMask);
    return row;
  }

  // Text may go to any valid column, but data, image and state belong to the item and are taken
  // only when iSubItem is 0.
  BOOL Set(const LVITEMA& info) {
    if (!ValidRow(info.iItem) || info.iSubItem < 0 || info.iSubItem >= ColumnCount()) return FALSE;
    if (info.mask & LVIF_TEXT) Cell(info.iItem, info.iSubItem)->setText(user_p::ToQString(info.pszText));
    if (info.iSubItem == 0) {
      if (info.mask & LVIF_PARAM) Cell(info.iItem, 0)->setData(static_cast<qlonglong>(info.lParam), kDataRole);
      if (info.mask & LVIF_IMAGE) {
        Cell(info.iItem, 0)->setData(info.iImage, kImageRole);
        Decorate(info.iItem);
      }
      if (info.mask & LVIF_STATE) SetState(info.iItem, info.state, info.stateMask);
    }
    return TRUE;
  }

  /// The text of a cell; false for a missing item or column.
  bool TextOf(int row, int column, std::string* text) const {
    if (!ValidRow(row) || column < 0 || column >= ColumnCount()) return false;
    QStandardItem* item = m_model.item(row, column);
    *text = item ? user_p::FromQString(item->text()) : std::string();
    return true;
  }

  BOOL Get(LVITEMA* info) const {
    if (!info || !ValidRow(info->iItem)) return FALSE;
    if (info->mask & LVIF_TEXT) {
      std::string text;
      // Text is handled first, so a bad column fails the call before any other output field is
      // written.
      if (!TextOf(info->iItem, info->iSubItem, &text)) return FALSE;
      CopyText(text, info->pszText, info->cchTextMax);
    }
    if (info->mask & LVIF_PARAM) info->lParam = DataOf(info->iItem);
    if (info->mask & LVIF_IMAGE) info->iImage = m_model.item(info->iItem, 0)->data(kImageRole).toInt();
    if (info->mask & LVIF_STATE) info->state = StateOf(info->iItem, info->stateMask);
    return TRUE;
  }

  // Copies at most size-1 characters and always terminates: "abcdef" into a buffer of 4 gives
  // "abc" and returns 3. GetItemText depends on this length to tell when the text was cut.
  static int CopyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int n = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
  }

  BOOL Remove(int first, int count) {
    // A count of 0 is accepted, so clearing an empty list succeeds.
    if (first < 0 || count < 0 || first + count > Count()) return FALSE;
    // m_quiet makes SelectionChanged send nothing while the rows go.
    m_quiet = true;  // deleted items report no state change
    m_model.removeRows(first, count);
    m_quiet = false;
    return TRUE;
  }

  /// The item's bounds in the item area; empty for a missing item.
  QRect Bounds(int row, UINT code) const {
    if (!ValidRow(row)) return QRect();
    QRect rect = m_view->visualRect(m_model.index(row, 0));
    if (IsReport() && code == LVIR_BOUNDS) {
      for (int column = 1; column < ColumnCount(); ++column)
        rect = rect.united(m_view->visualRect(m_model.index(row, column)));
    }
    return rect;
  }

  // Runs before each paint of the view: it resets the per-paint state and asks the parent once
  // whether it wants item notifications.
  void BeginPaint() {
    m_skippedRow = -1;
    m_prepaint = CDRF_DODEFAULT;
    QSize size = m_view->viewport()->size();
    // The canvas only grows, taking the larger size in each direction: a 200x100 canvas and a
    // 150x300 viewport give 200x300.
    if (m_canvas.width() < size.width() || m_canvas.height() < size.height())
      m_canvas = QImage(size.expandedTo(m_canvas.size()), QImage::Format_ARGB32_Premultiplied);
    // If the image could not be made, m_prepaint stays CDRF_DODEFAULT and no item is offered to
    // the parent.
    if (m_canvas.isNull()) return;
    // What the parent draws here is not shown; only its answer counts.
    HDC dc = gdi_p::CreatePaintDeviceDC(&m_canvas);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = {0, 0, size.width(), size.height()};
    m_prepaint = Notify(&draw.nmcd.hdr);
    if (dc) gdi_p::DestroyDC(dc);
  }

  /// True when the parent drew the item itself (its drawing is copied to the view).
  bool DrawItem(QPainter* painter, const QModelIndex& index) {
    if (!(m_prepaint & CDRF_NOTIFYITEMDRAW)) return false;
    int row = index.row();
    if (index.column() > 0) return row == m_skippedRow;
    QRect rect = Bounds(row, LVIR_BOUNDS);
    // QRect's right and bottom are inclusive: a 100x18 rect at (10,20) ends at 109,37, so the
    // canvas must be at least 110x38.
    QSize needed(rect.right() + 1, rect.bottom() + 1);
    // Rows that are empty or reach above or left of the viewport get the default painting.
    if (rect.isEmpty() || rect.left() < 0 || rect.top() < 0) return false;
    if (m_canvas.width() < needed.width() || m_canvas.height() < needed.height()) {
      m_canvas = QImage(needed.expandedTo(m_canvas.size()), QImage::Format_ARGB32_Premultiplied);
      if (m_canvas.isNull()) return false;
    }
    {
      // The row's area is filled with the view's base colour so the parent's drawing starts on a
      // clean background, not on the last row's pixels.
      QPainter clear(&m_canvas);
      clear.fillRect(rect, m_view->palette().color(QPalette::Base));
    }
    HDC dc = gdi_p::CreatePaintDeviceDC(&m_canvas);
    if (!dc) return false;
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = dc;
    // RECT right and bottom are exclusive, hence the +1.
    draw.nmcd.rc = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    draw.nmcd.uItemState = (IsSelected(row) ? CDIS_SELECTED : 0u) | (IsFocused(row) ? CDIS_FOCUS : 0u);
    draw.nmcd.lItemlParam = DataOf(row);
    // Default colours are offered, but changes the parent makes to them are not read back.
    draw.clrText = RGB(0, 0, 0);
    draw.clrTextBk = RGB(255, 255, 255);
    LRESULT answer = Notify(&draw.nmcd.hdr);
    gdi_p::DestroyDC(dc);
    // Only CDRF_SKIPDEFAULT makes the parent's drawing appear; for any other answer the canvas is
    // left as is and Qt paints the cell.
    if (!(answer & CDRF_SKIPDEFAULT)) return false;
    painter->save();
    // Clipping is off so the whole row, across all columns, is copied while painting column 0.
    painter->setClipping(false);
    painter->drawImage(rect, m_canvas, rect);
    painter->restore();
    m_skippedRow = row;
    return true;
  }

  // The icon view's grid takes the spacing, and the delegate's sizeHint returns the same size so
  // items fill their cells.
  void SetSpacing(QSize spacing) {
    m_spacing = spacing;
    if (auto* list = qobject_cast<QListView*>(m_view)) list->setGridSize(spacing);
  }

  // Only stored and returned by the LVM_SET/GETEXTENDEDLISTVIEWSTYLE messages; nothing else here
  // reads it.
  DWORD m_exStyle = 0;

 private:
  // Selects a row, widening the range of a selected neighbour when there is one: rows selected
  // one after another stay one range, so testing and changing the selection stays cheap.
  void SelectRow(int row) {
    QItemSelectionModel* selection = m_view->selectionModel();
    const int lastColumn = m_model.columnCount() - 1;
    QItemSelection current = selection->selection();
    // Searches from the last range back for a full-width range whose bottom is row-1 or top is
    // row+1: with rows 3-5 selected, row 6 gives 3-6 and row 2 gives 2-5. The changed list is
    // written back whole with ClearAndSelect.
    for (qsizetype i = current.size() - 1; i >= 0; --i) {
      const QItemSelectionRange& range = current.at(i);
      if (range.left() != 0 || range.right() != lastColumn) continue;
      int top = range.top(), bottom = range.bottom();
      if (bottom == row - 1) bottom = row;
      else if (top == row + 1) top = row;
      else continue;
      current[i] = QItemSelectionRange(m_model.index(top, 0), m_model.index(bottom, lastColumn));
      selection->select(current, QItemSelectionModel::ClearAndSelect);
      return;
    }
    // With no neighbouring range, the row becomes a range of its own.
    selection->select(m_model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  /// The selected rows in order, read from the selection's ranges once after each change.
  const std::vector<int>& SelectedRows() const {
    if (m_selectionKnown) return m_selectedRows;
    m_selectedRows.clear();
    const QItemSelection ranges = m_view->selectionModel()->selection();
    for (const QItemSelectionRange& range : ranges)
      for (int row = range.top(); row <= range.bottom(); ++row) m_selectedRows.push_back(row);
    SortUnique(m_selectedRows);
    m_selectionKnown = true;
    return m_selectedRows;
  }

  static void SortUnique(std::vector<int>& rows) {
    // Ranges often arrive in row order, so the sort is skipped when already sorted.
    if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }

  static std::vector<int> RowsOf(const QItemSelection& ranges) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : ranges)
      for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    SortUnique(rows);
    return rows;
  }

  // Silent while m_quiet is set. A deselected row still selected through another range is not
  // reported, which covers SelectRow's ClearAndSelect rewriting ranges. Each newly selected row
  // goes out as old state 0, new LVIS_SELECTED.
  void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (m_quiet) return;
    for (int row : RowsOf(deselected)) {
      if (IsSelected(row)) continue;
      SendItemChanged(row, LVIS_SELECTED, 0);
    }
    for (int row : RowsOf(selected)) SendItemChanged(row, 0, LVIS_SELECTED);
  }

  void SendItemChanged(int row, UINT oldState, UINT newState) {
    NMLISTVIEW change{};
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = row;
    change.uOldState = oldState;
    change.uNewState = newState;
    change.uChanged = LVIF_STATE;
    change.lParam = DataOf(row);
    Notify(&change.hdr);
  }

  void Activate(UINT code, const QModelIndex& index) {
    NMITEMACTIVATE activate{};
    activate.hdr.code = code;
    // An invalid index gives item -1, sub-item 0 and data 0.
    activate.iItem = index.isValid() ? index.row() : -1;
    activate.iSubItem = index.isValid() ? index.column() : 0;
    activate.lParam = index.isValid() ? DataOf(index.row()) : 0;
    Notify(&activate.hdr);
  }

  HWND m_hwnd;
  DWORD m_style;
  QStandardItemModel m_model;
  QAbstractItemView* m_view = nullptr;
  HIMAGELIST m_images[2] = {nullptr, nullptr};
  QSize m_spacing;
  int m_columns = 0;
  bool m_quiet = false;
  mutable std::vector<int> m_selectedRows;
  mutable bool m_selectionKnown = false;
  LRESULT m_prepaint = CDRF_DODEFAULT;
  int m_skippedRow = -1;
  QImage m_canvas;
};

// Parenting to the host lets Qt delete the delegate along with it.
ItemDelegate::ItemDelegate(ListHost* host) : QStyledItemDelegate(host), m_host(host) {}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (m_host->DrawItem(painter, index)) return;
  QStyledItemDelegate::paint(painter, option, index);
}

// With a spacing set, every icon item reports the spacing as its size.
QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // With a set spacing an icon item fills its cell, as the parent's drawing expects.
  if (!m_host->IsReport() && m_host->Spacing().isValid()) return m_host->Spacing();
  return QStyledItemDelegate::sizeHint(option, index);
}

template <class Base>
void DrawnView<Base>::paintEvent(QPaintEvent* event) {
  // BeginPaint must come first, because the base paint calls the delegate, which reads the
  // prepaint answer.
  m_host->BeginPaint();
  Base::paintEvent(event);
}

// The view makes its first item current when it gets the focus, so the first Down would
// land on the second item; a list without a current item keeps none, and Down or Up then
// makes the first item current and selects it.
template <class Base>
void DrawnView<Base>::focusInEvent(QFocusEvent* event) {
  bool hadCurrent = this->currentIndex().isValid();
  Base::focusInEvent(event);
  if (!hadCurrent && this->currentIndex().isValid())
    this->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// The host is a direct child of the window's widget, made on WM_CREATE; a window without one gives
// null.
ListHost* HostOf(HWND hWnd) {
  QWidget* widget = user_p::WidgetOf(hWnd);
  return widget ? widget->findChild<ListHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

LRESULT Answer(ListHost* host, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam goes through INT_PTR so -1 stays -1. Depending on the message it is the item, column or
  // image-list kind.
  int row = static_cast<int>(static_cast<INT_PTR>(wParam));
  auto* item = reinterpret_cast<LVITEMA*>(lParam);
  switch (message) {
    case LVM_GETITEMCOUNT: return host->Count();
    case LVM_INSERTITEMA: return item ? host->Insert(*item) : -1;
    case LVM_SETITEMA: return item ? host->Set(*item) : FALSE;
    case LVM_GETITEMA: return host->Get(item);
    case LVM_SETITEMTEXTA: {
      if (!item) return FALSE;
      // Positional fields are mask, item, sub-item, state, state mask, text, text size, image and
      // data; the item comes from wParam, not from item->iItem.
      LVITEMA text{LVIF_TEXT, row, item->iSubItem, 0, 0, item->pszText, 0, 0, 0};
      return host->Set(text);
    }
    case LVM_GETITEMTEXTA: {
      std::string text;
      // Returns 0 on failure, otherwise the copied length.
      if (!item || !host->TextOf(row, item->iSubItem, &text)) return 0;
      return ListHost::CopyText(text, item->pszText, item->cchTextMax);
    }
    case LVM_DELETEITEM: return host->Remove(row, 1);
    case LVM_DELETEALLITEMS: return host->Remove(0, host->Count());
    case LVM_SETITEMSTATE: {
      if (!item) return FALSE;
      // Item -1 means every item at once.
      if (row == -1) return host->SetStateOfAll(item->state, item->stateMask);
      if (!host->ValidRow(row)) return FALSE;
      host->SetState(row, item->state, item->stateMask);
      return TRUE;
    }
    // For this message lParam carries the state mask, not an LVITEMA.
    case LVM_GETITEMSTATE: return host->ValidRow(row) ? host->StateOf(row, static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      // Any start below -1 searches from the top; the search always looks strictly after start.
      const int start = std::max(row, -1);
      // The focused row counts only if it lies after start and, when LVNI_SELECTED is also given,
      // is selected: focused 4 gives 4 from start -1 and -1 from start 4.
      if (lParam & LVNI_FOCUSED) {
        int focused = host->View()->selectionModel()->currentIndex().row();
        bool wanted = focused > start && focused < host->Count() && (!(lParam & LVNI_SELECTED) || host->IsSelected(focused));
        return wanted ? focused : -1;
      }
      if (lParam & LVNI_SELECTED) return host->NextSelected(start);
      // With neither flag, the next row after start is returned, or -1 past the end.
      return start + 1 < host->Count() ? start + 1 : -1;
    }
    case LVM_GETSELECTEDCOUNT: return host->SelectedCount();
    case LVM_ENSUREVISIBLE:
      if (!host->ValidRow(row)) return FALSE;
      host->View()->scrollTo(host->View()->model()->index(row, 0), QAbstractItemView::EnsureVisible);
      return TRUE;
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      // The rect code arrives in rect->left, as GetItemRect puts it there.
      QRect bounds = rect ? host->Bounds(row, static_cast<UINT>(rect->left)) : QRect();
      if (bounds.isNull()) return FALSE;
      *rect = {bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
      return TRUE;
    }
    case LVM_INSERTCOLUMNA: {
      auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
      return column ? host->InsertColumn(row, *column) : -1;
    }
    case LVM_SETCOLUMNWIDTH: return host->SetColumnWidth(row, static_cast<int>(lParam));
    case LVM_SETIMAGELIST:
      return reinterpret_cast<LRESULT>(host->SetImages(row, reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_SETICONSPACING: {
      QSize old = host->Spacing();
      host->SetSpacing(QSize(LOWORD(lParam), HIWORD(lParam)));
      // Packs width in the low word and height in the high word; 0 when no spacing was set before.
      return old.isValid() ? MAKELONG(old.width(), old.height()) : 0;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = host->m_exStyle;
      // A zero wParam mask means every bit: with old 0x5, mask 0x4 and lParam 0 the style becomes
      // 0x1.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      host->m_exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return host->m_exStyle;
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK ListViewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CREATE builds the host inside the window's widget, using the window's style, and routes
  // focus to it.
  if (message == WM_CREATE) {
    // A list made off the UI thread has no widget and stays empty.
    if (QWidget* widget = user_p::WidgetOf(hWnd)) {
      auto* host = new ListHost(hWnd, static_cast<DWORD>(::GetWindowLongPtrA(hWnd, GWL_STYLE)), widget);
      auto* layout = new QVBoxLayout(widget);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(host);
      widget->setFocusProxy(host);
    }
    return 0;
  }
  // Without a host, messages that return an index answer -1 and the rest answer 0.
  if (message >= LVM_FIRST && message < LVM_FIRST + 0x100) {
    ListHost* host = HostOf(hWnd);
    if (!host) return (message == LVM_GETNEXTITEM || message == LVM_INSERTITEMA || message == LVM_INSERTCOLUMNA) ? -1 : 0;
    return Answer(host, hWnd, message, wParam, lParam);
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

// call_once registers the class once across threads; each later call returns the first result.
BOOL AfxRegisterListViewClass() {
  static std::once_flag once;
  static BOOL registered = FALSE;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ListViewProc;
    wc.lpszClassName = WC_LISTVIEW;
    registered = ::RegisterClassA(&wc) != 0;
  });
  return registered;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Registering first makes sure the class exists before the window is made.
  AfxRegisterListViewClass();
  return CWnd::Create(WC_LISTVIEW, "", style, rect, parent, id);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
  LVITEMA item{mask, index, 0, state, stateMask, const_cast<LPSTR>(text), 0, image, data};
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text) {
  LVITEMA item{LVIF_TEXT, index, subItem, 0, 0, const_cast<LPSTR>(text), 0, 0, 0};
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

// Doubles the buffer from 256 until the text fits: CopyText returning less than size-1 proves
// nothing was cut. A 300-character text copies 255 at 256, then fits at 512. Text of exactly
// size-1 characters costs one more round.
CString CListCtrl::GetItemText(int index, int subItem) const {
  CString text;
  for (int size = 256;; size *= 2) {
    LVITEMA item{LVIF_TEXT, index, subItem, 0, 0, text.GetBuffer(size), size, 0, 0};
    // The buffer starts empty so a call that writes nothing leaves an empty string; a failed call
    // returns length 0.
    item.pszText[0] = '\0';
    int length = static_cast<int>(
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    text.ReleaseBuffer(length);
    if (length < size - 1) return text;
  }
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEMA item{LVIF_PARAM, index, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(data)};
  return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEMA item{LVIF_PARAM, index, 0, 0, 0, nullptr, 0, 0, 0};
  // A failed GetItem reads as data 0.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMA item{LVIF_STATE, index, 0, state, mask, nullptr, 0, 0, 0};
  // Index -1 sets the state of every item.
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The rect code travels in rect->left to LVM_GETITEMRECT.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA info{LVCF_TEXT | LVCF_FMT, format, width, const_cast<LPSTR>(heading), 0, subItem};
  // Width and sub-item flags are set only for non-negative values; a negative width keeps the
  // column's default.
  if (width >= 0) info.mask |= LVCF_WIDTH;
  if (subItem >= 0) info.mask |= LVCF_SUBITEM;
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)));
}

// The message goes out for any kind and the host rejects unknown ones. The previous pointer
// returned comes from this object's own m_imageLists record, not from the message result.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
              reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr));
  if (kind != LVSIL_NORMAL && kind != LVSIL_SMALL) return nullptr;
  CImageList* old = m_imageLists[kind];
  m_imageLists[kind] = list;
  return old;
}
