// Entry of varnok-reader.
#include "app/cli.hpp"

int main(int argc, char** argv) { return varnok::app::runCli(argc, argv); }
