#include "platform/print_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

namespace maskcraft {
namespace {

// Set and read on the user-interface thread only; each job takes its own copy.
std::shared_ptr<PrintService>& Current() {
    static std::shared_ptr<PrintService> service = SystemPrintService();
    return service;
}

QString ModulePath() {
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/") + QString::fromUtf8(MASKCRAFT_PRINT_MODULE_FROM_BIN));
    if (QFileInfo::exists(installed)) return installed;
    return QString::fromUtf8(MASKCRAFT_PRINT_MODULE_BUILT);
}

// The module's service, loaded once for the whole process and never unloaded:
// a worker left behind past its deadline may still be running in it.
struct Loaded {
    std::shared_ptr<PrintService> service;
    QString error;
};

const Loaded& Load() {
    static std::once_flag once;
    // Never destroyed: a worker may still be inside the service at exit.
    static Loaded& loaded = *new Loaded;
    std::call_once(once, [] {
        QLibrary module(ModulePath());
        auto factory = reinterpret_cast<PrintServiceFactory>(module.resolve(kPrintServiceFactory));
        if (factory) loaded.service.reset(factory());
        if (!loaded.service)
            loaded.error = QStringLiteral("Maskcraft's printing module could not be loaded: %1").arg(module.errorString());
    });
    return loaded;
}

// Stands in for the module's service until the first question, which runs
// on a worker thread: loading reads files and may wait on the disk.
class ModulePrintService : public PrintService {
public:
    PrinterList printers(std::chrono::milliseconds deadline) override {
        const Loaded& loaded = Load();
        if (!loaded.service) return {PrintOutcome::Result::Unavailable, {}, {}, {}, loaded.error};
        return loaded.service->printers(deadline);
    }
    PrintOutcome submit(const QString& pdfPath, const QString& title, const QString& printer, int copies,
                        std::chrono::milliseconds deadline) override {
        const Loaded& loaded = Load();
        if (!loaded.service) return {PrintOutcome::Result::Unavailable, printer, {}, loaded.error};
        return loaded.service->submit(pdfPath, title, printer, copies, deadline);
    }
};

}  // namespace

std::shared_ptr<PrintService> CurrentPrintService() { return Current(); }

void SetPrintService(std::shared_ptr<PrintService> service) {
    Current() = service ? std::move(service) : SystemPrintService();
}

std::shared_ptr<PrintService> SystemPrintService() { return std::make_shared<ModulePrintService>(); }

}  // namespace maskcraft
