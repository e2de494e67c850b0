// Print jobs through CUPS: one connection per job, so a job never waits on
// another, and one deadline for all of it. Built as a module of its own,
// loaded by SystemPrintService() on the first print.
#include <cups/cups.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <memory>

#include "platform/print_service.h"

namespace maskcraft {
namespace {

using Result = PrintOutcome::Result;

using Clock = std::chrono::steady_clock;

// How often a silent service is checked on: CUPS waits in steps of this, and
// a step on its own may run over the deadline by this much.
constexpr double kWaitStepSeconds = 0.25;

struct Connection {
    http_t* http = nullptr;
    Clock::time_point deadline;
    bool silent = false;  // set when the deadline passed with the service quiet
    ~Connection() {
        if (http) httpClose(http);
    }
};

// Called after each quiet step: go on waiting until the deadline. CUPS
// itself would wait for minutes, and then blame the missing printer.
int KeepWaiting(http_t*, void* data) {
    auto* connection = static_cast<Connection*>(data);
    connection->silent = Clock::now() >= connection->deadline;
    return connection->silent ? 0 : 1;
}

QString Where() {
    const QString server = QString::fromUtf8(cupsServer());
    return server.startsWith(QLatin1Char('/')) ? server : QStringLiteral("%1:%2").arg(server).arg(ippPort());
}

// CUPS says "Host is down" for every failed connection; one plain attempt of
// our own finds the real cause (no such socket, connection refused, ...).
QString WhyUnreachable(std::chrono::milliseconds deadline) {
    const QByteArray port = QByteArray::number(ippPort());
    std::unique_ptr<http_addrlist_t, decltype(&httpAddrFreeList)> addresses(
        httpAddrGetList(cupsServer(), AF_UNSPEC, port.constData()), &httpAddrFreeList);
    if (!addresses) return QString::fromUtf8(cupsLastErrorString());
    http_addr_t& address = addresses->addr;
    const int fd = ::socket(httpAddrFamily(&address), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return qt_error_string(errno);
    int error = 0;
    if (::connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            error = ::poll(&wait, 1, static_cast<int>(deadline.count())) == 1 &&
                            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                        ? error
                        : ETIMEDOUT;
        }
    }
    ::close(fd);
    return error ? qt_error_string(error) : QString::fromUtf8(cupsLastErrorString());
}

PrintOutcome Outcome(Result result, const QString& printer, const QString& reason = {}) {
    return {result, printer, Where(), reason};
}

// Why the last request failed, as the outcome the notices explain.
PrintOutcome Failure(const Connection& connection, const QString& printer) {
    if (connection.silent) return Outcome(Result::NotResponding, printer);
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return Outcome(Result::NotRunning, printer, reason);
    return Outcome(Result::Refused, printer, reason);
}

struct FreeDest {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct FreeDestInfo {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using Dest = std::unique_ptr<cups_dest_t, FreeDest>;
using DestInfo = std::unique_ptr<cups_dinfo_t, FreeDestInfo>;

class CupsPrintService : public PrintService {
public:
    PrintOutcome submit(const QString& pdfPath, const QString& title, const QString& printer, int copies,
                        std::chrono::milliseconds deadline) override {
        // Read whole before a job is opened, so a read error cannot leave half a job.
        QFile file(pdfPath);
        const QByteArray pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (pdf.isEmpty()) return Outcome(Result::NotRendered, printer, file.errorString());

        Connection connection;
        connection.deadline = Clock::now() + deadline;
        // The server is looked up in this thread: CUPS keeps its settings per thread.
        connection.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                       static_cast<int>(deadline.count()), nullptr);
        if (!connection.http) return Outcome(Result::NotRunning, printer, WhyUnreachable(deadline));
        httpSetTimeout(connection.http, kWaitStepSeconds, KeepWaiting, &connection);

        const QByteArray name = printer.toUtf8();
        Dest dest(cupsGetNamedDest(connection.http, printer.isEmpty() ? nullptr : name.constData(), nullptr));
        if (!dest) {
            if (!connection.silent && printer.isEmpty() && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
                return Outcome(Result::NoDefaultPrinter, printer);
            return Failure(connection, printer);
        }
        const QString queue = QString::fromUtf8(dest->name);

        DestInfo info(cupsCopyDestInfo(connection.http, dest.get()));
        if (!info) return Failure(connection, queue);

        int job = 0;
        const QByteArray jobTitle = title.toUtf8();
        // The pages are rendered once; the server makes the copies.
        cups_option_t* options = nullptr;
        const int optionCount =
            copies > 1 ? cupsAddOption("copies", QByteArray::number(copies).constData(), 0, &options) : 0;
        const ipp_status_t created =
            cupsCreateDestJob(connection.http, dest.get(), info.get(), &job, jobTitle.constData(), optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (created > IPP_STATUS_OK_EVENTS_COMPLETE) return Failure(connection, queue);

        if (!SendDocument(connection, dest.get(), info.get(), job, jobTitle, pdf)) {
            PrintOutcome failure = Failure(connection, queue);
            // A job left open would hold the queue until the server times it out.
            if (!connection.silent) cupsCancelDestJob(connection.http, dest.get(), job);
            return failure;
        }
        return Outcome(Result::Printed, queue);
    }

    PrinterList printers(std::chrono::milliseconds deadline) override {
        Connection connection;
        connection.deadline = Clock::now() + deadline;
        connection.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                       static_cast<int>(deadline.count()), nullptr);
        if (!connection.http) return {Result::NotRunning, {}, {}, Where(), WhyUnreachable(deadline)};
        httpSetTimeout(connection.http, kWaitStepSeconds, KeepWaiting, &connection);
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(connection.http, &dests);
        PrinterList list;
        list.where = Where();
        for (int i = 0; i < count; ++i) {
            // Instances ("queue/instance") are the same printer with other options.
            if (dests[i].instance) continue;
            list.names << QString::fromUtf8(dests[i].name);
            if (dests[i].is_default) list.defaultName = list.names.last();
        }
        cupsFreeDests(count, dests);
        if (count == 0 && connection.silent) list.result = Result::NotResponding;
        else if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                 cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            list.result = Result::NotRunning;
            list.reason = QString::fromUtf8(cupsLastErrorString());
        }
        return list;
    }

private:
    static bool SendDocument(const Connection& connection, cups_dest_t* dest, cups_dinfo_t* info, int job,
                             const QByteArray& title, const QByteArray& pdf) {
        if (cupsStartDestDocument(connection.http, dest, info, job, title.constData(), CUPS_FORMAT_PDF, 0, nullptr,
                                  1) != HTTP_STATUS_CONTINUE)
            return false;
        if (cupsWriteRequestData(connection.http, pdf.constData(), static_cast<size_t>(pdf.size())) !=
            HTTP_STATUS_CONTINUE) {
            cupsFinishDestDocument(connection.http, dest, info);
            return false;
        }
        return cupsFinishDestDocument(connection.http, dest, info) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }
};

}  // namespace

}  // namespace maskcraft

extern "C" __attribute__((visibility("default"))) maskcraft::PrintService* maskcraft_create_print_service() {
    return new maskcraft::CupsPrintService();
}
