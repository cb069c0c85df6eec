/*
 * Prints in pages over a canvas that BeginJob opens and CommitJob closes. In between, drawing and
 * page ends both pass through WantsPage, so pages outside the user's range cost the caller nothing
 * but are still counted. A failure stays recorded until CommitJob reports it, and CanContinue is
 * false from then on.
 */
#include "platform/interface/PrintJob.h"

#include <utility>

#include "platform/display/Display.h"
#include "platform/interface/ViewHost.h"

// A page is started only when something goes on it, so that no empty one ends the document.
class QoPrintJob::Pages : public ViewHost {
 public:
  explicit Pages(std::unique_ptr<PrintCanvas> canvas) : canvas_(std::move(canvas)) {}

  QoWindow* Window() const override { return window_; }
  bool IsPrinting() const override { return true; }

  void Draw(const Stroke& stroke, QoPoint origin, const QoRegion& clip) override {
    canvas_->Draw(stroke, origin, clip.Rects());
  }

  void Print(QoView& view, QoRect rect, QoPoint where) {
    OpenPage();
    // Set before the drawing starts, so that Window() answers with the window of the view being
    // printed.
    window_ = view.Window();
    DrawBorrowed(view, rect, where);
  }

  // Opening first lets a page with nothing on it count: of two calls in a row, the second starts
  // the page that it then ends.
  void EndPage() {
    OpenPage();
    pageEnded_ = true;
  }

  bool Failed() const { return failed_; }
  bool Finish() { return !failed_ && canvas_->Finish(); }

 private:
  // The canvas is taken to be on its first page already, since pageEnded_ starts out false.
  void OpenPage() {
    if (std::exchange(pageEnded_, false) && !canvas_->StartNextPage()) failed_ = true;
  }

  std::unique_ptr<PrintCanvas> canvas_;
  QoWindow* window_ = nullptr;
  bool pageEnded_ = false;
  bool failed_ = false;
};

QoPrintJob::QoPrintJob(const char* name) : name_(name) {}
QoPrintJob::~QoPrintJob() = default;

// The choice of pages and copies is for one job only.
QoMessage QoPrintJob::Settings() const {
  QoMessage message;
  message.AddString("printer", settings_.printer);
  message.AddString("output_file", settings_.outputFile);
  message.AddRect("paper_rect", settings_.paper);
  message.AddRect("printable_rect", settings_.printable);
  return message;
}

void QoPrintJob::SetSettings(const QoMessage& message) {
  // Everything not named here goes back to its default, and the paper stays so if the message's
  // rectangles don't fit each other.
  settings_ = {message.GetString("printer"), message.GetString("output_file")};
  const QoRect paper = message.GetRect("paper_rect"), printable = message.GetRect("printable_rect");
  if (!printable.IsValid() || !paper.Contains(printable)) return;
  settings_.paper = paper;
  settings_.printable = printable;
}

status_t QoPrintJob::RunDialog(PrintDialog kind) {
  return Display_Get().RunPrintDialog(kind, settings_) ? QO_OK : QO_CANCELED;
}

status_t QoPrintJob::ConfigPage() { return RunDialog(PrintDialog::Page); }
status_t QoPrintJob::ConfigJob() { return RunDialog(PrintDialog::Job); }

void QoPrintJob::BeginJob() {
  page_ = 1;
  auto canvas = Printer_Open(name_, settings_);
  pages_ = canvas ? std::make_unique<Pages>(std::move(canvas)) : nullptr;
}

bool QoPrintJob::CanContinue() const {
  return pages_ && !pages_->Failed() && page_ <= settings_.lastPage;
}

void QoPrintJob::DrawView(QoView* view, QoRect rect, QoPoint where) {
  if (WantsPage()) pages_->Print(*view, round_rect(rect), where);
}

void QoPrintJob::SpoolPage() {
  if (WantsPage()) pages_->EndPage();
  // Skipped pages count too. With pages 2 to 3 wanted, page 1 isn't drawn, and after the third
  // call page_ is 4 and CanContinue is false.
  page_++;
}

status_t QoPrintJob::CommitJob() {
  // Taking the pages out ends the job whatever the result, so a second commit gives QO_IO_ERROR.
  const std::unique_ptr<Pages> pages = std::move(pages_);
  return pages && pages->Finish() ? QO_OK : QO_IO_ERROR;
}
