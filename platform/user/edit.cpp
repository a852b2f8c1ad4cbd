// "Edit": single-line (QLineEdit) and multi-line (QPlainTextEdit) edits. Multi-line text uses
// "\r\n" line ends as the program expects.
#include <QEvent>
#include <QFontMetrics>
#include <QIntValidator>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "platform/gdi/dc_p.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/message.h"
#include "platform/user/controls_p.h"
#include "platform/user/qtstring_p.h"
#include "platform/user/window.h"

namespace user_p {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so a replacement that contains `from` (as "\n"
  // to "\r\n" does) is not found again. Example: "a\nb" matches at 1 and becomes "a\r\nb", and the
  // next search starts at 1+2=3 and finds nothing.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Gives the text in the program's form: a multi-line edit's "\n" breaks become "\r\n", so
// WM_GETTEXT and WM_GETTEXTLENGTH agree on the same string. A widget of neither kind yields an
// empty string.
std::string EditText(QWidget* widget) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return FromQString(line->text());
  if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) return Replace(FromQString(multi->toPlainText()), "\n", "\r\n");
  return "";
}

// Tells the parent when the edit gains or loses the keyboard focus.
class FocusNotifier : public QObject {
 public:
  FocusNotifier(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) NotifyParent(m_hwnd, EN_SETFOCUS);
    if (event->type() == QEvent::FocusOut) NotifyParent(m_hwnd, EN_KILLFOCUS);
    // Returning false lets the focus event still reach the edit itself.
    return false;
  }

 private:
  HWND m_hwnd;
};

// Only red, green and blue cross between the two forms; alpha is dropped.
COLORREF ToColorRef(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }
QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// A single-line edit that asks its parent for its colours (WM_CTLCOLOREDIT) before each paint:
// the text colour set on the DC and the brush returned; no brush keeps the system's colours.
class LineEdit : public QLineEdit {
 public:
  // m_system keeps the palette the edit was created with, so each paint starts from the system
  // colours. A parent that stops returning a brush gets them back.
  LineEdit(HWND hwnd, QWidget* parent) : QLineEdit(parent), m_hwnd(hwnd), m_system(palette()) {}

  // A read-only field shows what the program writes (a status, a path): wide enough for the
  // longest text it has shown, so that a changing status does not make its dialog jitter.
  QSize sizeHint() const override {
    QSize hint = QLineEdit::sizeHint();
    if (m_widestText == 0) return hint;
    // `around` is the frame and margin that Qt's hint adds beyond its text room of 17 'x'.
    // Example: a hint of 120 and an 'x' of 6 give 18, so a widest text of 200 asks for max(120,
    // 220) = 220.
    const int around = hint.width() - QFontMetrics(font()).horizontalAdvance(QLatin1Char('x')) * 17;  // room for 17
    hint.setWidth(std::max(hint.width(), m_widestText + around + 2));
    return hint;
  }
  void TextChanged() {
    // Only read-only fields with normal echo grow; editable and password fields keep Qt's hint.
    // The width kept only ever grows.
    if (!isReadOnly() || echoMode() != QLineEdit::Normal) return;
    const int width = QFontMetrics(font()).horizontalAdvance(text());
    if (width <= m_widestText) return;
    m_widestText = width;
    // Makes the layout ask sizeHint() again.
    updateGeometry();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The colours are set before the base paint, so this same pass already uses them.
    ApplyParentColours();
    QLineEdit::paintEvent(event);
  }

 private:
  void ApplyParentColours() {
    QPalette wanted = m_system;
    HWND parent = GetParent(m_hwnd);
    // A 1x1 image gives the parent a DC to set colours on; without a parent no message is sent.
    QImage probe(1, 1, QImage::Format_RGB32);
    HDC dc = parent ? gdi_p::CreatePaintDeviceDC(&probe) : nullptr;
    if (dc) {
      // The DC starts with the system colours, so a changed text colour shows that the parent
      // chose one.
      const COLORREF text = ToColorRef(m_system.color(QPalette::Text));
      SetTextColor(dc, text);
      SetBkColor(dc, ToColorRef(m_system.color(QPalette::Base)));
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
      LOGBRUSH fill{};
      // Only a solid brush gives a Base colour, and the text colour is taken only together with
      // it.
      if (brush && GetObjectA(brush, sizeof(fill), &fill) == sizeof(fill) && fill.lbStyle == BS_SOLID) {
        wanted.setColor(QPalette::Base, ToQColor(fill.lbColor));
        if (GetTextColor(dc) != text) wanted.setColor(QPalette::Text, ToQColor(GetTextColor(dc)));
      }
      gdi_p::DestroyDC(dc);
    }
    // Changing the palette repaints once more; the second pass finds it unchanged.
    if (wanted != palette()) setPalette(wanted);
  }

  HWND m_hwnd;
  QPalette m_system;
  int m_widestText = 0;
};

}  // namespace

QWidget* CreateEdit(HWND hwnd, DWORD style, QWidget* parent) {
  // Of the style bits, the multi-line edit uses only ES_READONLY; password, number and alignment
  // bits reach only the single-line edit.
  if (style & ES_MULTILINE) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(style & ES_READONLY);
    // Tab moves the focus instead of typing a tab character.
    edit->setTabChangesFocus(true);
    QObject::connect(edit, &QPlainTextEdit::textChanged, [hwnd] { NotifyParent(hwnd, EN_CHANGE); });
    edit->installEventFilter(new FocusNotifier(hwnd, edit));
    return edit;
  }
  auto* edit = new LineEdit(hwnd, parent);
  edit->setReadOnly(style & ES_READONLY);
  if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
  // Digits only; the empty text also passes.
  if (style & ES_NUMBER) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  if (style & ES_CENTER) edit->setAlignment(Qt::AlignCenter);
  // Checked after ES_CENTER, so with both bits set the text is aligned right.
  if (style & ES_RIGHT) edit->setAlignment(Qt::AlignRight);
  QObject::connect(edit, &QLineEdit::textChanged, [hwnd, edit] {
    // The widest-text record grows before the parent hears of the change.
    edit->TextChanged();
    NotifyParent(hwnd, EN_CHANGE);
  });
  edit->installEventFilter(new FocusNotifier(hwnd, edit));
  return edit;
}

LRESULT CALLBACK EditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* widget = WidgetOf(hWnd);
  auto* line = qobject_cast<QLineEdit*>(widget);
  auto* multi = qobject_cast<QPlainTextEdit*>(widget);
  if (!line && !multi) return DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT: {
      // Text coming in loses its "\r\n" breaks; EditText restores them on the way out.
      QString text = ToQString(Replace(TextIn(lParam), "\r\n", "\n"));
      if (line) line->setText(text); else multi->setPlainText(text);
      return TRUE;
    }
    case WM_GETTEXT: return CopyTextOut(EditText(widget), wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(EditText(widget).size());
    case EM_LIMITTEXT:
      // A limit of 0 or above 32767 becomes 32767; a multi-line edit ignores the message.
      if (line) line->setMaxLength(wParam ? static_cast<int>(std::min<WPARAM>(wParam, 32767)) : 32767);
      return 0;
    case EM_SETREADONLY:
      if (line) line->setReadOnly(wParam); else multi->setReadOnly(wParam);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      // Any non-zero character turns on password echo; the character itself is not used.
      if (line) line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
      return 0;
    case EM_SETSEL:
      if (line) {
        int length = line->text().size();
        // Example: "hello" with (2, -1) sets end to 5 and selects 3 characters from 2. A negative
        // start removes the selection, and a start past the end is clamped to 5.
        int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (start < 0) {
          line->deselect();
        } else {
          if (end < 0 || end > length) end = length;
          line->setSelection(std::min(start, length), end - std::min(start, length));
        }
      } else if (static_cast<int>(wParam) == 0 && static_cast<int>(lParam) == -1) {
        multi->selectAll();
      }
      return 0;
    case EM_GETSEL: {
      int start = 0, end = 0;
      if (line) {
        // With no selection, start and end are both the cursor position.
        start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        end = start + static_cast<int>(line->selectedText().size());
      } else {
        start = multi->textCursor().selectionStart();
        end = multi->textCursor().selectionEnd();
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // Each half of the result holds 16 bits, so larger positions come through whole only through
      // the pointers.
      return MAKELRESULT(start, end);
    }
    case EM_REPLACESEL: {
      QString text = ToQString(TextIn(lParam));
      // The text replaces the selection, or is inserted at the cursor when nothing is selected.
      if (line) line->insert(text); else multi->insertPlainText(text);
      return 0;
    }
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace user_p
