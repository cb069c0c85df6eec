// Printing. Views draw the pages, in points: one of their pixels is 1/72 inch.
#pragma once

#include "platform/display/Printer.h"
#include "platform/interface/View.h"

class QoPrintJob {
 public:
  explicit QoPrintJob(const char* name);
  // Abandons a job that wasn't committed.
  ~QoPrintJob();

  // The settings as a message, to keep for later jobs. Its string "output_file" names a PDF file to
  // write in place of printing.
  QoMessage Settings() const;
  void SetSettings(const QoMessage& settings);
  // These let the user choose the paper, or the printer and the pages: QO_OK or QO_CANCELED.
  status_t ConfigPage();
  status_t ConfigJob();
  // Within the paper.
  QoRect PrintableRect() const { return settings_.printable; }

  void BeginJob();
  // False once the job has failed or has all the pages that the user wants.
  bool CanContinue() const;
  // Has a view draw a rectangle of its own, in sight or not, at a point of the printable area. The
  // caller holds the view's lock.
  void DrawView(QoView* view, QoRect rect, QoPoint where);
  void SpoolPage();
  status_t CommitJob();

 private:
  class Pages;

  status_t RunDialog(PrintDialog kind);
  bool WantsPage() const { return CanContinue() && page_ >= settings_.firstPage; }

  std::string name_;
  PrintSettings settings_;
  std::unique_ptr<Pages> pages_;
  int32_t page_ = 1;
};
