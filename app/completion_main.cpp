// Writes a completion script of maskcraft-report for the build to install:
// maskcraft-completion bash|zsh|fish FILE
#include <fstream>
#include <iostream>

#include "completion.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: maskcraft-completion bash|zsh|fish FILE\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!maskcraft::WriteCompletion(argv[1], out)) {
        std::cerr << "maskcraft-completion: no such shell: " << argv[1] << "\n";
        return 2;
    }
    out.close();
    if (!out) {
        std::cerr << "maskcraft-completion: could not write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
