#include "platform/user/appidentity.h"

#include <QApplication>
#include <QIcon>
#include <string>

#include "platform/user/qtstring_p.h"
#include "platform/win32/folders.h"

BOOL SetApplicationDesktopId(LPCSTR desktopId) {
  if (!desktopId || !*desktopId || !QCoreApplication::instance()) return FALSE;
  const std::string id = desktopId;
  QGuiApplication::setDesktopFileName(QString::fromUtf8(id.c_str()));
  QIcon icon = QIcon::fromTheme(QString::fromUtf8(id.c_str()));
  if (icon.isNull()) {
    // Not in an icon theme: a build tree's copy, or the icons of a prefix the desktop does not
    // search (beside the program's shared files).
    for (const char* size : {"48", "128", "256"}) {
      for (const std::string& name : {"desktop/" + id + "-" + size + ".png",
                                      "../icons/hicolor/" + std::string(size) + "x" + size + "/apps/" + id + ".png"}) {
        std::string path = FindShippedFile(name.c_str());
        if (path.empty()) continue;
        icon.addFile(user_p::ToQString(path));
        break;
      }
    }
  }
  if (icon.isNull()) return FALSE;
  QApplication::setWindowIcon(icon);
  return TRUE;
}
