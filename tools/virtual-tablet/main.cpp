// orientix-sim: Orientix on a virtual tablet (docs/scenarios.md).
#include "cli.h"
#include "program.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vt::RunCli(args, std::cout, std::cerr, vt::OrientixProgram());
}
