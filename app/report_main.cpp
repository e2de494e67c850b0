// maskcraft-report: prints the subnet plan for scripts.
#include <iostream>

#include "report_cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Line ends are chosen by --crlf; text mode would double them.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    return maskcraft::RunReportTool(argc, argv, std::cout, std::cerr);
}
