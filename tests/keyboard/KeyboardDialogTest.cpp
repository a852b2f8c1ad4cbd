/*
 * Tests the on-screen keyboard dialog end to end by queueing scripts that run when a dialog with a
 * given template opens, then calling DoModal(). Scripts are taken in the order dialogs open, so a
 * message box or sub-keyboard opened from inside a keyboard script takes the next queued script.
 * Answers for folder pickers and message boxes are queued the same way. SetUp clears every queue,
 * ForbiddenWords and KeyboardTimeout, and gives each test a fresh layout folder named after it,
 * which TearDown deletes. The tests expect DoModal() to return 1 after acceptance and 2 after
 * cancelling.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "KeyboardDialogTestSupport.h"
#include "keyboard/KeyboardResource.h"
#include "keyboard/MyMessageBox.h"
#include "platform/mfc/commondialog.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/messagebox.h"
#include "support/XmlDocument.h"

namespace {

// Owner window that counts the WM_KEYBOARD_ACCEPTED messages it receives and passes every message
// on to CWnd.
class CountingParent : public CWnd {
 public:
  // A 10 by 10 popup is created so the keyboard gets a real window as its parent.
  CountingParent() { CreateEx(0, nullptr, "booth", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYBOARD_ACCEPTED) ++m_accepted;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int m_accepted = 0;
};

class KeyboardDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDialogScripts();
    ClearMessageBoxes();
    ClearCommonDialogAnswers();
    ForbiddenWords.clear();
    // 300 is restored both before and after each test because a test may change this global.
    KeyboardTimeout = 300;
    // Naming the folder after the test keeps each test's layout files apart.
    m_folder = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    ClearDialogScripts();
    std::filesystem::remove_all(m_folder);
    KeyboardTimeout = 300;
  }
  CString Folder() const { return m_folder.string().c_str(); }
  // The keys of the MMS keyboard opened over the layouts in the test's folder.
  INT_PTR KeysWhenOpened() {
    CKeyboardDialog keyboard(nullptr, FALSE, KeyboardMms);
    keyboard.m_layoutFolder = Folder();
    // Stays -1 if the keyboard script never ran.
    INT_PTR keys = -1;
    PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
      keys = static_cast<CKeyboardDialog*>(dialog)->m_editor.m_layout.m_keys.GetSize();
    }));
    keyboard.DoModal();
    return keys;
  }

  std::filesystem::path m_folder;
};

// A layout holding only a prompt and no keys; one test puts it in the subkeyboard folder.
const char kEditLayout[] =
    "<morvane_systems_photobooth version=\"2.2\"><photobooth_settings><keyboard>"
    "<prompt>Edit the text:</prompt></keyboard></photobooth_settings></morvane_systems_photobooth>";

}  // namespace

// Without an email layout the email keyboard falls back to the general 48-key layout. Send email
// with an empty address shows a message box for three seconds and tells the parent nothing. After
// a valid address is accepted with Return, pressing Send email again must not send a second
// acceptance, so the count ends at 1.
TEST_F(KeyboardDialogTest, EmailKeyboardWithoutLayoutRefusesAnEmptyAddressThenAcceptsOnce) {
  CountingParent parent;
  CKeyboardDialog keyboard(&parent, FALSE, KeyboardEmail);
  keyboard.m_layoutFolder = Folder();
  CString seenMessage;
  int seenTimeout = -1;
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    EXPECT_EQ(kb->m_layoutName, "keyboard") << "no email_keyboard.xml: the general layout";
    EXPECT_EQ(kb->Field(0).m_prompt, "Please enter your email address:");
    EXPECT_EQ(kb->m_editor.m_layout.m_keys.GetSize(), 48);
    TouchKey(kb, "Send email");
    EXPECT_EQ(seenMessage, KeyboardEmailErrorMessage);
    EXPECT_EQ(seenTimeout, 3);
    EXPECT_EQ(parent.m_accepted, 0);
    TypeOnKeyboard(kb, "ann");
    TouchKey(kb, "@");
    TypeOnKeyboard(kb, "example");
    TouchKey(kb, ".com");
    EXPECT_EQ(kb->Field(0).m_text, "ann@example.com");
    PressQtKey(kb, Qt::Key_Return, "\r");
    TouchKey(kb, "Send email");  // a second OK after acceptance changes nothing
  }));
  // This script runs when the error box opens inside TouchKey, so seenMessage and seenTimeout are
  // set before the checks that follow it.
  PushDialogScript(DialogScript(IDD_MYMESSAGEBOX).Call([&](CDialog* dialog) {
    seenMessage = static_cast<CMyMessageBox*>(dialog)->m_text;
    seenTimeout = static_cast<CMyMessageBox*>(dialog)->m_timeoutSeconds;
  }));
  EXPECT_EQ(keyboard.DoModal(), 1);
  EXPECT_EQ(parent.m_accepted, 1);
  EXPECT_EQ(LastKeyboardTexts[0], "ann@example.com");
  bool boxShown = false;
  // Every dialog shown is checked for its caption, and at least one message box must be among
  // them.
  for (const ShownDialog& shown : GetShownDialogs()) {
    if (shown.templateId == IDD_MYMESSAGEBOX) {
      boxShown = true;
      EXPECT_EQ(shown.caption, "Morvane Systems Photobooth - MessageBox");
    }
    if (shown.templateId == IDD_KEYBOARD) {
      EXPECT_EQ(shown.caption, "Morvane Systems Photobooth - keyboard");
    }
  }
  EXPECT_TRUE(boxShown);
}

// A physical keyboard types what a Windows edit field would: Alt+letter is a menu's letter and
// the Super key's combinations are the desktop's, while AltGr (its key, the group-switch
// modifier, or Ctrl+Alt) types its symbol.
TEST_F(KeyboardDialogTest, OnlyKeysThatTypeACharacterTypeIt) {
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardEmail);
  keyboard.m_layoutFolder = Folder();
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    QWidget* w = WidgetOfDialog(kb);
    // Each row names a key sequence and the text it must append; SCOPED_TRACE names the failing
    // row.
    struct Row {
      const char* name;
      std::function<void()> keys;
      const char* typed;
    } rows[] = {
        {"a plain letter", [&] { QTest::keyClick(w, Qt::Key_A, Qt::NoModifier); }, "a"},
        {"Alt+b", [&] { QTest::keyClick(w, Qt::Key_B, Qt::AltModifier); }, ""},
        {"Super+c", [&] { QTest::keyClick(w, Qt::Key_C, Qt::MetaModifier); }, ""},
        {"Alt+Shift+d", [&] { QTest::keyClick(w, Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier); }, ""},
        {"Shift+e",
         [&] {
           QTest::sendKeyEvent(QTest::Press, w, Qt::Key_E, QStringLiteral("E"), Qt::ShiftModifier);
           QTest::sendKeyEvent(QTest::Release, w, Qt::Key_E, QStringLiteral("E"), Qt::ShiftModifier);
         },
         "E"},
        {"'@' with the group-switch modifier (AltGr+Q, German)",
         [&] {
           QTest::sendKeyEvent(QTest::Press, w, Qt::Key_At, QStringLiteral("@"), Qt::GroupSwitchModifier);
           QTest::sendKeyEvent(QTest::Release, w, Qt::Key_At, QStringLiteral("@"), Qt::NoModifier);
         },
         "@"},
        {"'{' with AltGr's own key held (AltGr+7, German)",
         [&] {
           // AltGr's own key is pressed first, so the brace that arrives with only Alt held must
           // still be typed.
           QTest::sendKeyEvent(QTest::Press, w, Qt::Key_AltGr, QString(), Qt::NoModifier);
           QTest::sendKeyEvent(QTest::Press, w, Qt::Key_BraceLeft, QStringLiteral("{"), Qt::AltModifier);
           QTest::sendKeyEvent(QTest::Release, w, Qt::Key_BraceLeft, QStringLiteral("{"), Qt::AltModifier);
           QTest::sendKeyEvent(QTest::Release, w, Qt::Key_AltGr, QString(), Qt::NoModifier);
         },
         "{"},
        {"Ctrl+Alt+Q, AltGr as Windows spells it",
         [&] {
           // Ctrl and Alt together count as AltGr, so the character is typed even though Alt alone
           // typed nothing in the Alt+b row.
           QTest::sendKeyEvent(QTest::Press, w, Qt::Key_At, QStringLiteral("@"),
                               Qt::ControlModifier | Qt::AltModifier);
           QTest::sendKeyEvent(QTest::Release, w, Qt::Key_At, QStringLiteral("@"),
                               Qt::ControlModifier | Qt::AltModifier);
         },
         "@"},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const CString before = kb->Field(0).m_text;
      row.keys();
      EXPECT_EQ(kb->Field(0).m_text, before + row.typed);
    }
    // The rows together leave "a", "E", "@", "{" and "@" in that order.
    EXPECT_EQ(kb->Field(0).m_text, "aE@{@");
    // Escape cancels, which DoModal reports as 2.
    PressQtKey(kb, Qt::Key_Escape);
  }));
  EXPECT_EQ(keyboard.DoModal(), 2);
}

TEST_F(KeyboardDialogTest, ReleaseOnAnotherKeyPerformsThatKey) {
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardFacebook);
  keyboard.m_layoutFolder = Folder();
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    // Pressed on q and released on w, the touch types w, the key under the release.
    Touch(kb, CentreOf(KeyWithLegend(kb, "q")), Qt::NoModifier, CentreOf(KeyWithLegend(kb, "w")));
    // Shift applies to the next key only: e becomes E while r stays lower case.
    TouchKey(kb, "Shift");
    TouchKey(kb, "e");
    TouchKey(kb, "r");
    EXPECT_EQ(kb->Field(0).m_text, "wEr");
    // The tablet's press-and-hold query is a touch, answered "off".
    QPoint t = CentreOf(KeyWithLegend(kb, "t"));
    // The message is answered 1 and marks t as pressed; the following touch then types t.
    EXPECT_EQ(kb->SendMessage(0x2CC, 0, MAKELPARAM(t.x(), t.y())), 1);
    EXPECT_EQ(kb->m_pressedKey.m_legend, "t");
    Touch(kb, t);
    // A touch on field 2's box selects it.
    const KeyboardTextField& second = kb->Field(1);
    ASSERT_TRUE(second.IsDefined());
    // Touching the centre of field 2's box moves the editor there without changing field 1's text.
    Touch(kb, QPoint((second.m_x + second.m_right) / 2, (second.m_y + second.m_bottom) / 2));
    EXPECT_EQ(kb->m_editor.m_currentField, 1);
    EXPECT_EQ(kb->Field(0).m_text, "wErt");
    TouchKey(kb, "Cancel");
  }));
  EXPECT_EQ(keyboard.DoModal(), 2);
}

TEST_F(KeyboardDialogTest, SubKeyboardEditsTheTouchedField) {
  // A layout in the subkeyboard folder makes a touch on a field open a second keyboard for it.
  std::filesystem::create_directories(m_folder / "subkeyboard");
  std::ofstream((m_folder / "subkeyboard" / "keyboard.xml").string()) << kEditLayout;
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardMessage);
  keyboard.m_layoutFolder = Folder();
  keyboard.Field(0).m_text = "hello";
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    EXPECT_EQ(kb->m_editor.m_cursorPosition, 5) << "the cursor starts after a pre-filled text";
    const KeyboardTextField& field = kb->Field(0);
    // The touch opens the sub-keyboard, whose script below runs before Touch returns; on Return
    // its text replaces field 1's.
    Touch(kb, QPoint(field.m_x + 5, field.m_y + 5));
    EXPECT_EQ(kb->Field(0).m_text, "hello world");
    TouchKey(kb, "Cancel");
  }));
  CString prefilled;
  // Queued second, this script serves the sub-keyboard that the first script's touch opens, and it
  // sees the outer field's text as its start.
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* sub = static_cast<CKeyboardDialog*>(dialog);
    prefilled = sub->Field(0).m_text;
    TypeOnKeyboard(sub, " world");
    PressQtKey(sub, Qt::Key_Return, "\r");
  }));
  EXPECT_EQ(keyboard.DoModal(), 2);
  EXPECT_EQ(prefilled, "hello");
}

TEST_F(KeyboardDialogTest, InactivityEndsTheKeyboardUnlessTheTimeOutIsZero) {
  struct Row {
    int timeout;
    INT_PTR result;
  };
  // The test expects a 5 s timeout to end the dialog as cancelled after the clock jump, and a 0
  // timeout to keep it open so the touches send and it returns 1.
  for (const Row& row : {Row{5, 2}, Row{0, 1}}) {
    SCOPED_TRACE(row.timeout);
    KeyboardTimeout = row.timeout;
    LONGLONG clock = 1000;
    CKeyboardDialog keyboard(nullptr, FALSE, KeyboardMms);
    keyboard.m_layoutFolder = Folder();
    // Starts far below 3 so reads before the clock jump cannot satisfy RunUntil.
    int readsAfterJump = -1000;
    keyboard.m_nowSeconds = [&] {
      ++readsAfterJump;
      return clock;
    };
    PushDialogScript(DialogScript(IDD_KEYBOARD)
                         .Call([&](CDialog*) {
                           // Moves the clock 100000 s ahead, far past any timeout, and counts
                           // reads from there.
                           clock += 100000;
                           readsAfterJump = 0;
                         })
                         .RunUntil([&] { return readsAfterJump >= 3; })  // three timer ticks
                         .Call([&](CDialog* dialog) {
                           auto* kb = static_cast<CKeyboardDialog*>(dialog);
                           TouchKey(kb, "5");
                           TouchKey(kb, "Send MMS");
                         }));
    EXPECT_EQ(keyboard.DoModal(), row.result);
  }
}

TEST_F(KeyboardDialogTest, ShiftCtrlReleaseWritesTheLayoutThroughTheFolderPicker) {
  // The output folder is cleared first so files from an earlier run cannot satisfy the checks.
  std::filesystem::path out = std::filesystem::path(TAVORIN_BINARY_DIR) / "test-output" / "keyboard-layout";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardGeneral);
  keyboard.m_layoutFolder = Folder();
  QSize screen;
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    screen = WidgetOfDialog(kb)->size();
    CommonDialogAnswer answer;
    answer.paths = {out.string()};
    PushCommonDialogAnswer(answer);
    // A Shift+Ctrl touch at (5, 5) opens the folder picker, which takes the queued answer; the
    // layout and images are written and the folder reported in a message box.
    Touch(kb, QPoint(5, 5), Qt::ShiftModifier | Qt::ControlModifier);
    // Again into the same folder: the guest declines to overwrite.
    PushCommonDialogAnswer(answer);
    PushMessageBoxAnswer(IDNO);
    Touch(kb, QPoint(5, 5), Qt::ShiftModifier | Qt::ControlModifier);
    // No thanks! cancels the keyboard.
    TouchKey(kb, "No thanks!");
  }));
  EXPECT_EQ(keyboard.DoModal(), 2);

  std::vector<ShownCommonDialog> pickers = GetShownCommonDialogs();
  ASSERT_EQ(pickers.size(), 2u);
  EXPECT_EQ(pickers[0].title, "Select folder to save keyboard settings");
  EXPECT_EQ(pickers[0].initialFolder, Folder().str()) << "the picker starts in the layout folder";
  std::vector<ShownMessageBox> boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Keyboard settings saved in folder:\n" + out.string());
  // rfind(..., 0) == 0 tests that the box text starts with the question followed by the first file
  // it lists.
  EXPECT_EQ(boxes[1].text.rfind("Do you wish to overwrite the following files:\n" + (out / "keyboard.xml").string(), 0), 0u);
  EXPECT_EQ(boxes[1].icon, MB_ICONQUESTION);

  XmlNode* root = XmlDocument::LoadFile((out / "keyboard.xml").string().c_str());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->m_name, "morvane_systems_photobooth");
  EXPECT_EQ(root->FindAttribute("version")->m_value, "2.2");
  int keys = 0;
  // Counts only the key elements among the keyboard element's children; the general layout has 48.
  for (XmlNode* node = root->FindChild("photobooth_settings")->FindChild("keyboard")->m_firstChild; node;
       node = node->m_nextSibling) {
    keys += node->m_name == "key" ? 1 : 0;
  }
  EXPECT_EQ(keys, 48);
  // The caller owns the loaded tree: Destroy() and then delete release it.
  root->Destroy();
  delete root;
  // Each written image must match the size of the keyboard widget measured during the script.
  for (const char* suffix : {"_uppercase", "_uppercase_pressed", "_lowercase", "_lowercase_pressed"}) {
    QImage image(QString::fromStdString((out / (std::string("keyboard") + suffix + ".tif")).string()));
    EXPECT_EQ(image.size(), screen) << suffix;
  }
}

TEST_F(KeyboardDialogTest, WrittenImagesAndLayoutComeBackOnTheNextOpening) {
  // A designer's set: the images replace the composed ones, the layout gives the keys.
  CKeyboardDialog first(nullptr, FALSE, KeyboardGeneral);
  first.m_layoutFolder = Folder();
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    // Paint a mark into the lower-case image so the reloaded set can be told from a composed one.
    Gdiplus::Graphics graphics(kb->m_images[2]);
    Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 255, 0));
    graphics.FillRectangle(&green, 0, 0, 20, 20);
    CommonDialogAnswer answer;
    // Saving into the layout folder itself means the next keyboard opened there loads this set.
    answer.paths = {Folder().str()};
    PushCommonDialogAnswer(answer);
    Touch(kb, QPoint(5, 5), Qt::ShiftModifier | Qt::ControlModifier);
  }));
  first.DoModal();
  ASSERT_TRUE(std::filesystem::exists(m_folder / "keyboard.xml"));

  CKeyboardDialog second(nullptr, FALSE, KeyboardGeneral);
  second.m_layoutFolder = Folder();
  QRgb mark = 0;
  INT_PTR keyCount = 0;
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    keyCount = kb->m_editor.m_layout.m_keys.GetSize();
    // Pixel (5, 5) lies inside the 20 by 20 green square, so green there shows the saved image was
    // loaded rather than composed.
    mark = WidgetOfDialog(kb)->grab().toImage().pixel(5, 5);
  }));
  second.DoModal();
  EXPECT_EQ(keyCount, 48);
  EXPECT_EQ(qGreen(mark), 255);
  EXPECT_EQ(qRed(mark), 0);
}

TEST_F(KeyboardDialogTest, EmailKeyboardIsSavedUnderItsOwnNameAndAFailedWriteIsReported) {
  std::filesystem::path out = m_folder / "out";
  std::filesystem::create_directories(out / "email_keyboard.xml");  // a folder where the file must go
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardEmail);
  keyboard.m_layoutFolder = Folder();
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    CommonDialogAnswer answer;
    answer.paths = {out.string()};
    PushCommonDialogAnswer(answer);
    // IDYES answers the first message box, so the write goes ahead and fails on the folder in the
    // file's place.
    PushMessageBoxAnswer(IDYES);
    Touch(kb, QPoint(5, 5), Qt::ShiftModifier | Qt::ControlModifier);
  }));
  keyboard.DoModal();
  std::vector<ShownMessageBox> boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Error writing file: " + (out / "email_keyboard.xml").string());
  EXPECT_EQ(boxes[1].icon, MB_ICONERROR);
  // The images take the email prefix too, and are written even though the layout file fails.
  EXPECT_TRUE(std::filesystem::exists(out / "email_keyboard_uppercase.tif"));
  EXPECT_FALSE(std::filesystem::exists(out / "keyboard_uppercase.tif"));
}

TEST_F(KeyboardDialogTest, LayoutErrorsAreShownAndTheKeyboardStillOpens) {
  // The only key has no top, so the layout is refused; the forbidden-words file lacks its
  // forbidden_words element.
  std::ofstream((m_folder / "mms_keyboard.xml").string())
      << "<morvane_systems_photobooth><photobooth_settings><keyboard><key><left>1</left></key>"
         "</keyboard></photobooth_settings></morvane_systems_photobooth>";
  std::ofstream((m_folder / "forbidden_words.xml").string()) << "<morvane_systems_photobooth/>";
  // Each refused file gives one message box, and the keyboard opens with the built-in 14-key
  // keypad.
  EXPECT_EQ(KeysWhenOpened(), 14) << "no key read: the built-in keypad";
  std::vector<ShownMessageBox> boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Can't find <top> tag\nXML file: " + (m_folder / "mms_keyboard.xml").string());
  EXPECT_EQ(boxes[0].caption, "Tavorin");
  EXPECT_EQ(boxes[1].text, "Can't find <forbidden_words> tag, file may not be a photobooth settings file\nXML file: " +
                               (m_folder / "forbidden_words.xml").string());
}

TEST_F(KeyboardDialogTest, DamagedLayoutFilesAreRefusedWholeAndTheKeyboardStillOpens) {
  // Both files are cut off mid-element, so even the complete first key and the word inside are not
  // used.
  std::ofstream((m_folder / "mms_keyboard.xml").string())
      << "<morvane_systems_photobooth><photobooth_settings><keyboard><key><left>1</left><top>2</top>"
         "<width>3</width><height>4</height><legend>a</legend><shifted_legend>A</shifted_legend><code>a</code>"
         "<shifted_code>A</shifted_code></key><key><left>1";
  std::ofstream((m_folder / "forbidden_words.xml").string())
      << "<morvane_systems_photobooth><forbidden_words><word>darn</word>";
  EXPECT_EQ(KeysWhenOpened(), 14) << "nothing of the damaged file: the built-in keypad";
  EXPECT_TRUE(ForbiddenWords.empty());
  std::vector<ShownMessageBox> boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Error reading file\nXML file: " + (m_folder / "mms_keyboard.xml").string());
  EXPECT_EQ(boxes[1].text, "Error reading file\nXML file: " + (m_folder / "forbidden_words.xml").string());
}

TEST_F(KeyboardDialogTest, HostileLayoutNumbersAreDrawnAndTouchedSafely) {
  // Builds a key whose legend, shifted legend, code and shifted code all equal the given text,
  // with height 80.
  auto key = [](const char* code, const char* left, const char* top, const char* width) {
    return std::string("<key><left>") + left + "</left><top>" + top + "</top><width>" + width +
           "</width><height>80</height><legend>" + code + "</legend><shifted_legend>" + code +
           "</shifted_legend><code>" + code + "</code><shifted_code>" + code + "</shifted_code></key>";
  };
  // The first field's y and both fields' row counts are near the int limit, and the far key starts
  // beyond the coordinate limit; field 2's box spans x 10 to 900 from y 300.
  std::ofstream((m_folder / "keyboard.xml").string())
      << "<morvane_systems_photobooth><photobooth_settings><keyboard>"
         "<prompt rows=\"2000000000\">Type:</prompt><text_y>2147483600</text_y>"
         "<prompt2 rows=\"2000000000\">More:</prompt2><text2_y>300</text2_y><text2_x>10</text2_x><text2_r>900</text2_r>"
      << key("far", "2147483000", "10", "2000") << key("a", "10", "500", "90") << key("Cancel", "200", "500", "300")
      << "</keyboard></photobooth_settings></morvane_systems_photobooth>";
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardGeneral);
  keyboard.m_layoutFolder = Folder();
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    // Out-of-range values are clamped to these limits when the layout is read.
    EXPECT_EQ(kb->Field(0).m_y, kKeyboardCoordinateLimit);
    EXPECT_EQ(kb->Field(1).m_rows, kKeyboardMaxFieldRows);
    EXPECT_EQ(KeyWithLegend(kb, "far").m_x, kKeyboardCoordinateLimit);
    Touch(kb, QPoint(500, 40));
    // After touching field 2's box, the typed a must land in field 2.
    Touch(kb, QPoint(400, 320));  // field 2's box
    TouchKey(kb, "a");
    EXPECT_EQ(kb->Field(1).m_text, "a");
    TouchKey(kb, "Cancel");
  }));
  EXPECT_EQ(keyboard.DoModal(), 2);
}

TEST_F(KeyboardDialogTest, AKeyboardOpenedByAWorkerRunsOnTheUiThread) {
  CKeyboardDialog keyboard(nullptr, FALSE, KeyboardPassword);
  keyboard.m_layoutFolder = Folder();
  std::thread::id scriptThread;
  PushDialogScript(DialogScript(IDD_KEYBOARD).Call([&](CDialog* dialog) {
    scriptThread = std::this_thread::get_id();
    auto* kb = static_cast<CKeyboardDialog*>(dialog);
    TypeOnKeyboard(kb, "secret");
    TouchKey(kb, "OK");
  }));
  std::atomic<bool> done{false};
  INT_PTR result = -1;
  // DoModal() runs on a worker thread while this thread, which runs Qt, pumps events every 10 ms
  // until the worker ends.
  std::thread worker([&] {
    result = keyboard.DoModal();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  // result is read only after join, so the worker's write is visible.
  EXPECT_EQ(result, 1);
  // The script ran on the test's own thread, not on the worker.
  EXPECT_EQ(scriptThread, std::this_thread::get_id());
  EXPECT_EQ(LastKeyboardTexts[0], "secret");
}
