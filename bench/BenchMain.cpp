// Runs every benchmark linked in and prints each one's ratio to its reference.
#include "bench/RatioReporter.h"

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv);
}
