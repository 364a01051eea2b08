// Entry of varnok-reader: the command line and the daemon. The window is a program of its own.
#include <exception>
#include <iostream>

#include "app/cli.hpp"

int main(int argc, char** argv) {
    // Whatever escapes is one line and status 1, never an abort with a core dump.
    try {
        return varnok::app::runCli(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "varnok-reader: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "varnok-reader: an unknown error ended the program\n";
    }
    return 1;
}
