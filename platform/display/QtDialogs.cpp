// The desktop's file and print dialogs, and printing itself.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWindow>
#include <map>

#include "platform/display/QtSupport.h"

namespace {

// The printer's resolution is set to this, so that one unit of the painter is one point.
constexpr int kPointsPerInch = 72;

// The map is never destroyed, so none of it is torn down while the process exits. A dialog stays
// here, shown or hidden, until QtDialogs_CloseFileDialog takes it out.
std::map<DialogId, QFileDialog*>& FileDialogs() {
  static auto& dialogs = *new std::map<DialogId, QFileDialog*>;
  return dialogs;
}

// The last window that had the keyboard, menus and other pop-ups aside.
QPointer<QWindow>& LastFocused() {
  // Tracking starts with the first call, so the window focused at that moment is noted by hand
  // before the signal takes over. A null focus window is ignored, which keeps the last one on
  // record while nothing has the keyboard. The QPointer turns null by itself when its window is
  // destroyed.
  static auto& last = *[] {
    auto* window = new QPointer<QWindow>;
    const auto note = [window](QWindow* focused) {
      if (focused && focused->type() != Qt::Popup && focused->type() != Qt::ToolTip) {
        *window = focused;
      }
    };
    note(QGuiApplication::focusWindow());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, note);
    return window;
  }();
  return last;
}

// The window that had the keyboard when a dialog came, which has it again when the dialog goes,
// as a window manager would give it back; without one the keyboard would go nowhere.
std::map<DialogId, QPointer<QWindow>>& FocusBefore() {
  static auto& windows = *new std::map<DialogId, QPointer<QWindow>>;
  return windows;
}

// The current folder travels in text and the chosen files in paths, which stays empty for a
// cancelled dialog or a mere change of folder.
void Report(DisplayEvent::Kind kind, DialogId id, const QFileDialog& dialog,
            const QStringList& paths = {}) {
  DisplayEvent event{.kind = kind,
                     .window = id,
                     .text = dialog.directory().absolutePath().toStdString(),
                     .frame = FromQt(dialog.geometry())};
  for (const QString& path : paths) event.paths.push_back(path.toStdString());
  Display_Report(event);
}

// The accept mode, the file mode and hideWhenDone are fixed here by the first request for an id. A
// later request that finds the dialog still in the map changes none of them.
QFileDialog* MakeFileDialog(DialogId id, const FileDialogRequest& request) {
  auto* dialog = new QFileDialog;
  dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(request.save       ? QFileDialog::AnyFile
                      : request.folders  ? QFileDialog::Directory
                      : request.multiple ? QFileDialog::ExistingFiles
                                         : QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::ShowDirsOnly, request.folders);
  QObject::connect(dialog, &QDialog::finished, [=, stays = !request.hideWhenDone](int result) {
    const bool accepted = result == QDialog::Accepted;
    // The name field's completions are a window of their own that holds the keyboard; they go
    // with the dialog, and the keyboard goes back to the window that had it.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
      if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
    }
    // An id without an entry gives a null pointer here, which skips the step. A dialog that stays
    // after being accepted keeps the keyboard.
    if (QWindow* before = FocusBefore()[id];
        before && before->isVisible() && !(stays && accepted)) {
      before->requestActivate();
    }
    Report(DisplayEvent::Kind::FilesChosen, id, *dialog,
           accepted ? dialog->selectedFiles() : QStringList());
    // Qt has already hidden the dialog when finished arrives, so one that stays has to be shown
    // again.
    if (stays && accepted) dialog->show();
  });
  QObject::connect(dialog, &QFileDialog::directoryEntered,
                   [=] { Report(DisplayEvent::Kind::FileDialogChanged, id, *dialog); });
  return dialog;
}

void Configure(QPrinter& printer, const PrintSettings& settings) {
  if (!settings.printer.empty()) printer.setPrinterName(ToQt(settings.printer));
  if (!settings.outputFile.empty()) {
    printer.setOutputFileName(ToQt(settings.outputFile));
    printer.setOutputFormat(QPrinter::PdfFormat);
  }
  // Qt counts the last row and column as part of a rectangle, so paper from 0, 0 to 594, 841
  // becomes 595 by 842 points.
  const QSize paper = ToQt(settings.paper).size();
  const bool landscape = paper.width() > paper.height();
  // The margins are the gaps between the two rectangles: with paper ending at 594 and the
  // printable area at 558, the right one is 36.
  const QoPoint before = settings.printable.LeftTop();
  const QoPoint after = settings.paper.RightBottom() - settings.printable.RightBottom();
  // The page size is given upright and the orientation turns it, so 842 by 595 goes in as 595 by
  // 842 with Landscape. The margins follow because they refer to the turned page.
  printer.setPageSize(QPageSize(landscape ? paper.transposed() : paper));
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins({before.x, before.y, after.x, after.y}, QPageLayout::Point);
  printer.setCopyCount(settings.copies);
}

// Qt gives 0 for both ends when no page range was chosen, which becomes 1 to INT32_MAX here; a
// range of 2 to 5 stays 2 to 5.
PrintSettings SettingsOf(const QPrinter& printer) {
  return {.printer = printer.printerName().toStdString(),
          .outputFile = printer.outputFileName().toStdString(),
          .paper = FromQt(printer.pageLayout().fullRectPoints()),
          .printable = FromQt(printer.pageLayout().paintRectPoints()),
          .copies = printer.copyCount(),
          .firstPage = std::max(printer.fromPage(), 1),
          .lastPage = printer.toPage() ? printer.toPage() : INT32_MAX};
}

class QtPrintCanvas : public PrintCanvas {
 public:
  ~QtPrintCanvas() override {
    // The painter is active only between a successful Begin and Finish, so a canvas that never
    // began has nothing to abort.
    if (painter_.isActive()) printer_.abort();
  }

  // The printer is set up before the painter begins, because Qt doesn't let settings such as the
  // resolution change once a job is under way.
  bool Begin(const std::string& title, const PrintSettings& settings) {
    Configure(printer_, settings);
    printer_.setDocName(ToQt(title));
    printer_.setResolution(kPointsPerInch);
    return painter_.begin(&printer_);
  }

  void Draw(const Stroke& stroke, QoPoint origin, Clip clip) override {
    // Carets and highlights change pixels that paper doesn't have.
    if (stroke.mode == QO_OP_INVERT || stroke.mode == QO_OP_SELECT) return;
    QtCanvas_Draw(painter_, stroke, origin, clip);
  }

  bool StartNextPage() override { return printer_.newPage(); }
  bool Finish() override { return painter_.end(); }

 private:
  // Declared before the painter, and so destroyed after it: a painter must not outlive its device.
  QPrinter printer_;
  QPainter painter_;
};

}  // namespace

void QtDialogs_ShowFileDialog(DialogId id, const FileDialogRequest& request) {
  QFileDialog*& dialog = FileDialogs()[id];
  if (!dialog) dialog = MakeFileDialog(id, request);
  dialog->setWindowTitle(ToQt(request.title));
  if (!request.acceptLabel.empty()) {
    dialog->setLabelText(QFileDialog::Accept, ToQt(request.acceptLabel));
  }
  if (!request.cancelLabel.empty()) {
    dialog->setLabelText(QFileDialog::Reject, ToQt(request.cancelLabel));
  }
  // A dialog already on screen keeps the folder, place and name the user has reached; only its
  // title and labels follow the request.
  if (!dialog->isVisible()) {
    if (!request.folder.empty()) dialog->setDirectory(ToQt(request.folder));
    if (request.frame.IsValid()) dialog->setGeometry(ToQt(request.frame));
    dialog->selectFile(ToQt(request.name));
    // Read before show, after which the dialog itself may count as the last focused window.
    FocusBefore()[id] = LastFocused();
    dialog->show();
  }
  dialog->raise();
  dialog->activateWindow();
}

void QtDialogs_CloseFileDialog(DialogId id) {
  FocusBefore().erase(id);
  // Taking the entry out first means a later request with this id makes a new dialog. An unknown
  // id does nothing, and deleteLater lets handlers of the dialog that are still running finish.
  if (auto entry = FileDialogs().extract(id)) {
    entry.mapped()->hide();
    entry.mapped()->deleteLater();
  }
}

bool QtDialogs_RunPrintDialog(PrintDialog kind, PrintSettings& settings) {
  QPrinter printer;
  Configure(printer, settings);
  // exec runs an event loop of its own, so the windows go on being shown.
  const int result =
      kind == PrintDialog::Page ? QPageSetupDialog(&printer).exec() : QPrintDialog(&printer).exec();
  // The caller's settings stay untouched when the dialog is cancelled.
  if (result == QDialog::Accepted) settings = SettingsOf(printer);
  return result == QDialog::Accepted;
}

std::unique_ptr<PrintCanvas> Printer_Open(const std::string& title, const PrintSettings& settings) {
  Display_Get();
  // This has to come before the canvas is made, since its members are already Qt objects.
  QtThread_NoteUse();
  auto canvas = std::make_unique<QtPrintCanvas>();
  if (!canvas->Begin(title, settings)) return nullptr;
  return canvas;
}
