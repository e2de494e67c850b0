// The floor for the companion's start: a C++ program linked as
// maskcraft-report is, that sets up its streams as report_main.cpp does and
// prints one line through them. What maskcraft-report takes beyond this is
// its own; what this takes beyond the C tools is the C++ runtime's.
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    std::cout << "SubNet 1: \t172.16.1.1\t to\t172.16.1.254\n" << std::flush;
    return 0;
}
