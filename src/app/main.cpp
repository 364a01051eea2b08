// Entry of varnok-reader: the command line and the daemon. The window is a program of its own.
#include "app/cli.hpp"

int main(int argc, char** argv) { return varnok::app::runCli(argc, argv); }
