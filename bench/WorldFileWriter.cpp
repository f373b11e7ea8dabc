// Writes a synthetic world file: tambrix_bench_world MODULES TASKS FILE. For measuring the headless check
// from outside, e.g. its peak memory with /usr/bin/time -v.
#include "SyntheticWorld.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tambrix_bench_world MODULES TASKS FILE\n";
        return 2;
    }
    std::ofstream(argv[3], std::ios::binary)
        << tambrix::bench::SyntheticWorld(std::stoi(argv[1]), std::stoi(argv[2]));
    return 0;
}
