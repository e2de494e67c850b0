// Printing a plan or a report. The print dialog opens at once, offering a
// PDF file, while the printers are asked for off the window's thread; they
// join it when the service answers, or never, past the lookup's deadline.
// The pages are then drawn into a PDF as a job, which the service takes on
// a thread of its own. Nothing here waits on the service.
#pragma once

#include <QPageLayout>
#include <optional>
#include <utility>

#include "output/output_job.h"
#include "platform/printing.h"
#include "output/document_content.h"

class QWidget;

namespace maskcraft {

// Print...: the dialog, then the job.
void PrintDocument(QWidget* parent, const DocumentContent& content);

// Every page on the default printer, with no dialog.
void PrintToDefaultPrinter(const DocumentContent& content, QWidget* parent);

// Draws pages `first` to `last` (from 0, inclusive; all when not given) of
// `content` on `paper` into a temporary PDF: the job itself.
JobResult RenderReport(const DocumentContent& content, const QPageLayout& paper,
                       std::optional<std::pair<UInt128, UInt128>> pages, JobControl& control, PdfFile* pdf);

}  // namespace maskcraft
