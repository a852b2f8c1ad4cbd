// Our own printer properties dialog: paper size, orientation, resolution.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>

#include "platform/user/window_p.h"
#include "platform/winspool/properties_p.h"

namespace winspool_p {

namespace {

// Shows a modal Qt dialog that edits the paper size, orientation and resolution held in a
// DEVMODEA, and writes the user's choices back into it on OK. When a test answer has been
// installed through SetPropertiesDialogAnswer, ShowPropertiesDialog calls that function instead
// and no window appears; the mutex keeps the two calls apart. Without a QApplication the call
// returns false and leaves the structure untouched. The current paper is found by exact width and
// length in a fixed table, and a size not in the table is offered as an extra custom entry.
std::mutex answerMutex;
// When set, this function replaces the dialog for every later ShowPropertiesDialog call; an empty
// function brings the real dialog back.
std::function<bool(DEVMODEA&)> testAnswer;

struct Paper {
  const char* label;
  SHORT code;
  SHORT width, length;  // tenths of a millimetre
  const char* form;
};
// Combo item i is kPapers[i], so the index picked maps straight back into this table; for example
// A4 is 2100 x 2970 tenths, which is 210 x 297 mm.
const Paper kPapers[] = {
    {"4 x 6 in", DMPAPER_USER, 1016, 1524, "4x6"}, {"5 x 7 in", DMPAPER_USER, 1270, 1778, "5x7"},
    {"6 x 8 in", DMPAPER_USER, 1524, 2032, "6x8"}, {"Letter", DMPAPER_LETTER, 2159, 2794, "Letter"},
    {"A4", DMPAPER_A4, 2100, 2970, "A4"},          {"A5", DMPAPER_A5, 1480, 2100, "A5"},
    {"A6", DMPAPER_A6, 1050, 1480, "A6"},
};
const int kResolutions[] = {150, 300, 600};

}  // namespace

// The answer is moved in under the lock, so it cannot change halfway through a
// ShowPropertiesDialog call that is reading it.
void SetPropertiesDialogAnswer(std::function<bool(DEVMODEA&)> answer) {
  std::lock_guard<std::mutex> lock(answerMutex);
  testAnswer = std::move(answer);
}

bool ShowPropertiesDialog(HWND owner, const std::string& printerName, DEVMODEA& dm) {
  {
    std::lock_guard<std::mutex> lock(answerMutex);
    // The answer runs while the lock is still held, so it must not call SetPropertiesDialogAnswer
    // itself; its result is returned unchanged.
    if (testAnswer) return testAnswer(dm);
  }
  // With only a core application, or no application at all, no widgets can be created, so the call
  // reports the same result as Cancel.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;

  // Owned by the window it was opened from, so that it stays above it wherever that is raised.
  QWidget* ownerWidget = user_p::WidgetOf(owner);
  QDialog dialog(ownerWidget ? ownerWidget->window() : nullptr);
  dialog.setWindowTitle(QString::fromStdString(printerName) + QStringLiteral(" Properties"));
  auto* form = new QFormLayout;
  auto* paper = new QComboBox;
  int current = -1;
  for (int i = 0; i < int(std::size(kPapers)); ++i) {
    paper->addItem(kPapers[i].label);
    // Both sizes must match exactly, so a swapped width and length do not select an entry; for
    // example 2100 x 2970 selects A4.
    if (kPapers[i].width == dm.dmPaperWidth && kPapers[i].length == dm.dmPaperLength) current = i;
  }
  if (current < 0) {
    // Example: 1000 x 1500 tenths shows as "100 x 150 mm". This entry sits past the end of the
    // table, so keeping it leaves the paper fields as they were.
    paper->addItem(QStringLiteral("%1 x %2 mm").arg(dm.dmPaperWidth / 10.0).arg(dm.dmPaperLength / 10.0));
    current = paper->count() - 1;
  }
  paper->setCurrentIndex(current);
  form->addRow(QStringLiteral("Paper size:"), paper);
  auto* portrait = new QRadioButton(QStringLiteral("Portrait"));
  auto* landscape = new QRadioButton(QStringLiteral("Landscape"));
  (dm.dmOrientation == DMORIENT_LANDSCAPE ? landscape : portrait)->setChecked(true);
  auto* orientation = new QVBoxLayout;
  orientation->addWidget(portrait);
  orientation->addWidget(landscape);
  form->addRow(QStringLiteral("Orientation:"), orientation);
  auto* resolution = new QComboBox;
  for (int dpi : kResolutions) {
    resolution->addItem(QStringLiteral("%1 DPI").arg(dpi), dpi);
    // A print quality that is not in kResolutions leaves the first entry, 150 DPI, selected, and
    // that value is written back on OK.
    if (dpi == dm.dmPrintQuality) resolution->setCurrentIndex(resolution->count() - 1);
  }
  form->addRow(QStringLiteral("Resolution:"), resolution);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // On Cancel or close, dm keeps every field it came in with.
  if (dialog.exec() != QDialog::Accepted) return false;

  if (paper->currentIndex() < int(std::size(kPapers))) {
    const Paper& p = kPapers[paper->currentIndex()];
    dm.dmPaperSize = p.code;
    dm.dmPaperWidth = p.width;
    dm.dmPaperLength = p.length;
    // The whole field is zeroed first so that no bytes of a longer old form name remain after the
    // new terminator.
    std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
    std::strcpy(reinterpret_cast<char*>(dm.dmFormName), p.form);
  }
  dm.dmOrientation = landscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The same DPI goes into both the print quality and the Y resolution.
  dm.dmPrintQuality = dm.dmYResolution = static_cast<SHORT>(resolution->currentData().toInt());
  // The flags are ORed in, so fields that were already marked stay marked.
  dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION |
                 DM_FORMNAME;
  return true;
}

}  // namespace winspool_p
