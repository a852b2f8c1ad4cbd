// "ComboBox": drop lists and drop-downs with item data. CBN_SELCHANGE comes for the user's
// choices only, never for CB_SETCURSEL.
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <mutex>

#include "platform/user/controls.h"
#include "platform/user/controls_p.h"
#include "platform/user/qtstring_p.h"
#include "platform/user/window.h"

namespace user_p {
namespace {

// A linear scan that stops after the last item comparing equal or lower without regard to case, so
// equal texts keep the order they were added in: items "apple", "Pear" and new "banana" give index
// 1.
int SortedIndex(QComboBox* combo, const QString& text) {
  int index = 0;
  while (index < combo->count() && QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) ++index;
  return index;
}

// With after = -1 the first index is (-1 + 1 + count) % count = 0, so the search covers the whole
// list from the top; with count 3 and after 1 it checks 2, 0 and then 1. An empty text matches the
// first item checked, since every string starts with it.
int FindText(QComboBox* combo, int after, const QString& text, bool exact) {
  int count = combo->count();
  for (int step = 1; step <= count; ++step) {
    int index = (after + step + count) % count;  // starts after `after`, wraps round
    QString item = combo->itemText(index);
    bool match = exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
    if (match) return index;
  }
  return CB_ERR;
}

// A new item never becomes the choice by itself, as Qt would make the first one.
void InsertKeepingChoice(QComboBox* combo, int at, const QString& text) {
  // Qt makes the first item of an empty list current on insert; the state is read before inserting
  // and restored afterwards, with signals blocked throughout, so no change is announced. Item data
  // starts at 0, which CB_GETITEMDATA then returns.
  bool none = combo->currentIndex() < 0;
  QSignalBlocker quiet(combo);
  combo->insertItem(at, text, QVariant::fromValue<qlonglong>(0));
  if (none) combo->setCurrentIndex(-1);
}

// The toolkit names a drop-down list by its current value on this platform, so a screen reader
// would say "Auto" for a field labelled "ISO:". A list given a name says that name, and its
// value as the value.
class NamedComboAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    auto* combo = static_cast<QComboBox*>(widget());
    // Name comes from the accessible name; the value is the edit text for an editable box, else
    // the current item's text.
    if (t == QAccessible::Name) return combo->accessibleName();
    if (t == QAccessible::Value) return combo->isEditable() ? combo->lineEdit()->text() : combo->currentText();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* NamedComboFactory(const QString&, QObject* object) {
  auto* combo = qobject_cast<QComboBox*>(object);
  // A null return lets Qt choose its own interface; only named combo boxes made by CreateComboBox
  // (they carry tavorin_sort) get this one.
  if (!combo || combo->accessibleName().isEmpty() || !combo->property("tavorin_sort").isValid()) return nullptr;
  return new NamedComboAccessible(combo);
}

}  // namespace

QWidget* CreateComboBox(HWND hwnd, DWORD style, QWidget* parent) {
  static std::once_flag factory;
  // std::call_once installs the factory once per process, even when combo boxes are first created
  // on more than one thread.
  std::call_once(factory, [] { QAccessible::installFactory(NamedComboFactory); });
  auto* combo = new QComboBox(parent);
  // The low two bits are compared as a value, not tested bit by bit: CBS_DROPDOWNLIST is
  // CBS_SIMPLE | CBS_DROPDOWN, so a bit test would make a drop list editable.
  combo->setEditable((style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_SIMPLE);
  combo->setProperty("tavorin_sort", (style & CBS_SORT) != 0);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(8);
  // activated is emitted only for choices made by the user, never for setCurrentIndex, so
  // CB_SETCURSEL and CB_SELECTSTRING stay silent.
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), [hwnd] { NotifyParent(hwnd, CBN_SELCHANGE); });
  if (combo->isEditable()) {
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [hwnd] { NotifyParent(hwnd, CBN_EDITCHANGE); });
  }
  return combo;
}

LRESULT CALLBACK ComboBoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* combo = ControlWidget<QComboBox>(hWnd);
  if (!combo) return DefWindowProcA(hWnd, message, wParam, lParam);
  // wParam is read as an index for every message; valid only checks that it lies in range and is
  // ignored by messages that take no index.
  int index = static_cast<int>(wParam);
  bool valid = index >= 0 && index < combo->count();
  switch (message) {
    case CB_ADDSTRING: {
      QString text = ToQString(TextIn(lParam));
      // In a sorted box the item goes to its sorted place; either way the index where it landed is
      // returned.
      int at = combo->property("tavorin_sort").toBool() ? SortedIndex(combo, text) : combo->count();
      InsertKeepingChoice(combo, at, text);
      return at;
    }
    case CB_INSERTSTRING: {
      // An index of -1 or one past the end appends the item.
      int at = index < 0 || index > combo->count() ? combo->count() : index;
      InsertKeepingChoice(combo, at, ToQString(TextIn(lParam)));
      return at;
    }
    case CB_DELETESTRING:
      if (!valid) return CB_ERR;
      combo->removeItem(index);
      // On success the number of items left is returned.
      return combo->count();
    case CB_RESETCONTENT: combo->clear(); return 0;
    case CB_GETCOUNT: return combo->count();
    case CB_GETCURSEL: return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
    case CB_SETCURSEL:
      // An out-of-range index, including -1, clears the selection and returns CB_ERR.
      combo->setCurrentIndex(valid ? index : -1);
      return valid ? index : CB_ERR;
    case CB_GETLBTEXT: {
      if (!valid || !lParam) return CB_ERR;
      std::string text = FromQString(combo->itemText(index));
      // The caller's buffer is sized from CB_GETLBTEXTLEN, as the platform's is.
      return CopyTextOut(text, text.size() + 1, lParam);
    }
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(FromQString(combo->itemText(index)).size()) : CB_ERR;
    case CB_GETITEMDATA: return valid ? static_cast<LRESULT>(combo->itemData(index).toLongLong()) : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid) return CB_ERR;
      // The full LPARAM is kept as a 64-bit value and returned unchanged by CB_GETITEMDATA.
      combo->setItemData(index, QVariant::fromValue<qlonglong>(lParam));
      return 0;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      if (combo->count() == 0) return CB_ERR;
      // wParam is the index to search after, so a search can go on from the last match and wraps
      // round the list.
      return FindText(combo, index, ToQString(TextIn(lParam)), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      if (combo->count() == 0) return CB_ERR;
      int found = FindText(combo, index, ToQString(TextIn(lParam)), false);
      if (found != CB_ERR) combo->setCurrentIndex(found);
      return found;
    }
    case WM_SETTEXT:
      if (combo->isEditable()) combo->setEditText(ToQString(TextIn(lParam)));
      else return CB_ERR;
      return TRUE;
    case WM_GETTEXT: return CopyTextOut(FromQString(combo->currentText()), wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(FromQString(combo->currentText()).size());
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace user_p
