#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/dialogscript.h"

#include "platform/mfc/filedialog.h"
#include "platform/mfc/filedialog_p.h"
#include "platform/win32/sync.h"

namespace fs = std::filesystem;

TEST(ProgramFilterTest, TheExeFilterListsFoldersAndExecutableFilesOnly) {
  EXPECT_TRUE(mfc_p::IsProgramPattern("*.exe"));
  EXPECT_TRUE(mfc_p::IsProgramPattern("*.EXE"));
  EXPECT_FALSE(mfc_p::IsProgramPattern("*.exe *.bat"));
  EXPECT_FALSE(mfc_p::IsProgramPattern("*.*"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  fs::path root = dir.path().toStdString();
  std::ofstream(root / "editor") << "#!/bin/sh\n";
  std::ofstream(root / "notes.txt") << "text\n";
  fs::create_directory(root / "tools");
  fs::permissions(root / "editor", fs::perms(0755));
  fs::permissions(root / "notes.txt", fs::perms(0644));

  QFileSystemModel files;
  bool loaded = false;
  QObject::connect(&files, &QFileSystemModel::directoryLoaded, [&](const QString&) { loaded = true; });
  QModelIndex folder = files.setRootPath(dir.path());
  ULONGLONG until = GetTickCount64() + 20000;
  while ((!loaded || files.rowCount(folder) < 3) && GetTickCount64() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(files.rowCount(folder), 3);

  bool active = true;
  mfc_p::ProgramFilterModel programs([&active] { return active; }, nullptr);
  programs.setSourceModel(&files);
  auto names = [&] {
    QStringList shown;
    QModelIndex parent = programs.mapFromSource(folder);
    for (int row = 0; row < programs.rowCount(parent); ++row) shown << programs.index(row, 0, parent).data().toString();
    shown.sort();
    return shown;
  };
  EXPECT_EQ(names(), QStringList({"editor", "tools"}));
  active = false;
  programs.invalidate();
  EXPECT_EQ(names(), QStringList({"editor", "notes.txt", "tools"}));
}

namespace {

enum { IDD_FILE_OWNER = 9401, IDC_FILE_OWNER_NOTE = 1401 };

}  // namespace

// Return in the file name field opens the file, as the dialog's default button does: the key is
// the file dialog's own, not the window it is shown over (whose own Return would press its OK).
TEST(FileDialogKeysTest, ReturnInTheFileNameFieldOpensTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string log = dir.path().toStdString() + "/email-log.csv";
  std::ofstream(log) << "date,address\n";
  AfxRegisterDialogTemplate({IDD_FILE_OWNER, "Owner", {{IDC_FILE_OWNER_NOTE, DlgItemKind::Edit, "Note:"},
                                                        {IDOK, DlgItemKind::DefButton, "OK"},
                                                        {IDCANCEL, DlgItemKind::Button, "Cancel"}}});
  INT_PTR chosen = -1;
  CString path;
  PushDialogScript(DialogScript(IDD_FILE_OWNER).Call([&](CDialog* owner) {
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, "Email log file (*.csv)|*.csv||", owner);
    const std::string folder = dir.path().toStdString();
    open.m_ofn.lpstrTitle = "Load Email Log File";
    open.m_ofn.lpstrInitialDir = folder.c_str();
    // Once the file dialog is up: the name typed in, then Return as the display gives it.
    std::function<void()> type = [&] {
      auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QLineEdit* name = box ? box->findChild<QLineEdit*>("fileNameEdit") : nullptr;
      if (!name || !name->isVisible()) {
        QTimer::singleShot(20, type);
        return;
      }
      if (name->text() != "email-log.csv") {
        name->setFocus();
        name->setText("email-log.csv");
      }
      // The dialog offers Open once it has found the file in its folder.
      auto* buttons = box->findChild<QDialogButtonBox*>();
      QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
      if (!accept || !accept->isEnabled()) {
        QTimer::singleShot(20, type);
        return;
      }
      for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(kind, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->windowHandle(), &key);
      }
      // A dialog still up after that is answered with Escape, so the test ends either way.
      QTimer::singleShot(2000, [] {
        if (auto* still = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) still->reject();
      });
    };
    QTimer::singleShot(20, type);
    // The real file dialog, not the test run's scripted answer.
    const std::string testRun = std::getenv("TAVORIN_TEST") ? std::getenv("TAVORIN_TEST") : "";
    unsetenv("TAVORIN_TEST");
    chosen = open.DoModal();
    if (!testRun.empty()) setenv("TAVORIN_TEST", testRun.c_str(), 1);
    path = open.GetPathName();
  }));
  CDialog owner(IDD_FILE_OWNER);
  owner.DoModal();
  EXPECT_EQ(IDOK, chosen) << "Return did not open the file";
  EXPECT_EQ(fs::path(log), fs::path(path.GetString()));
}
