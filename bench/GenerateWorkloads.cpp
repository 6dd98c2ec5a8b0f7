// Writes the six terminal workloads, for benchmarks and for other terminals compared on the same files.
//
//     build/bench/tavren_gen_workloads DIR [BYTES]      (BYTES defaults to 16 MiB per file)

#include "Workloads.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [BYTES]\n", argv[0]);
        return 2;
    }
    std::size_t bytes = tavren::bench::defaultWorkloadBytes;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value == 0) {
            std::fprintf(stderr, "BYTES must be a positive number, not %s\n", argv[2]);
            return 2;
        }
        bytes = static_cast<std::size_t>(value);
    }
    if (!tavren::bench::writeWorkloads(argv[1], bytes)) {
        std::fprintf(stderr, "could not write the workloads into %s\n", argv[1]);
        return 1;
    }
    for (tavren::bench::Workload workload : tavren::bench::allWorkloads)
        std::printf("%s\n", std::string(tavren::bench::workloadName(workload)).c_str());
    return 0;
}
