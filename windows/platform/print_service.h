// The system's print service, behind a small interface: the windows hand it
// a finished PDF and learn from the service itself whether it took the job.
// CUPS provides it here; another system can bring its own.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace maskcraft {

struct PrintOutcome {
    enum class Result {
        Printed,           // the service accepted the whole job
        NoDefaultPrinter,  // no printer was named and none is the default
        NotRunning,        // nothing answers where the service should be
        NotResponding,     // it took the connection and went silent
        Refused,           // it answered and turned the job down
        NotRendered,       // the pages never got as far as the service
        Unavailable,       // this program's link to the service could not be loaded
    };
    Result result = Result::NotRendered;
    QString printer;  // the queue, once known
    QString where;    // the service's address, for the notices
    QString reason;   // in the service's (or the system's) own words
};

// The printers a service offers, or why it could not say.
struct PrinterList {
    PrintOutcome::Result result = PrintOutcome::Result::Printed;  // Printed: the service answered
    QStringList names;
    QString defaultName;  // empty when none is the default
    QString where, reason;
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // Blocks, so it runs off the user-interface thread; gives up, as not
    // responding, at `deadline`. A service that cannot list its printers
    // answers with none, and jobs go to its default.
    virtual PrinterList printers(std::chrono::milliseconds deadline) {
        (void)deadline;
        return {};
    }
    // Blocks, so it runs off the user-interface thread; gives up, as not
    // responding, when the service has not taken the job within `deadline`.
    // An empty `printer` is the default.
    virtual PrintOutcome submit(const QString& pdfPath, const QString& title, const QString& printer, int copies,
                                std::chrono::milliseconds deadline) = 0;
};

// The service every print job goes to; replaceable, for tests and other systems.
std::shared_ptr<PrintService> CurrentPrintService();
void SetPrintService(std::shared_ptr<PrintService> service);

// This system's own service. Its client is loaded on the first question
// put to it, on the asking (worker) thread, never at start-up; when it
// cannot be loaded, every answer is Unavailable with the loader's reason.
std::shared_ptr<PrintService> SystemPrintService();

// The module that holds the system's service: its path, and the name of the
// function in it that makes the service.
inline constexpr char kPrintServiceFactory[] = "maskcraft_create_print_service";
using PrintServiceFactory = PrintService* (*)();

}  // namespace maskcraft
