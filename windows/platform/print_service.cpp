#include "platform/print_service.h"

namespace maskcraft {
namespace {

// Set and read on the user-interface thread only; each job takes its own copy.
std::shared_ptr<PrintService>& Current() {
    static std::shared_ptr<PrintService> service = SystemPrintService();
    return service;
}

}  // namespace

std::shared_ptr<PrintService> CurrentPrintService() { return Current(); }

void SetPrintService(std::shared_ptr<PrintService> service) {
    Current() = service ? std::move(service) : SystemPrintService();
}

}  // namespace maskcraft
