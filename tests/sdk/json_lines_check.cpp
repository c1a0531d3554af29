// Checks a JSON-lines file: every line one valid JSON value. Prints the first bad line.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/sdk/json_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: json_lines_check FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    long n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (!ambrel::test::JsonCheck::Valid(line)) {
            std::fprintf(stderr, "line %ld is not valid JSON: %.200s\n", n, line.c_str());
            return 1;
        }
    }
    std::printf("%ld\n", n);
    return 0;
}
