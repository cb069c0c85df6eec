// Pages for a printer or a PDF file. Sizes are in points, 72 to the inch.
#pragma once

#include <memory>
#include <string>

#include "platform/display/Canvas.h"

enum class PrintDialog { Page, Job };

struct PrintSettings {
  std::string printer;     // empty for the default one
  std::string outputFile;  // when set, a PDF file is written in place of printing
  QoRect paper = {0, 0, 594, 841};
  QoRect printable = paper.InsetByCopy(36, 36);
  int32_t copies = 1;
  int32_t firstPage = 1;
  int32_t lastPage = INT32_MAX;
};

// Its origin is the corner of the printable area.
class PrintCanvas : public Canvas {
 public:
  virtual bool StartNextPage() = 0;
  // Hands over the document. Destroying the canvas before that abandons it.
  virtual bool Finish() = 0;
};

// A document at the start of its first page, or null when it can't be started.
std::unique_ptr<PrintCanvas> Printer_Open(const std::string& title, const PrintSettings& settings);
