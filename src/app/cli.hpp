// The command line of varnok-reader.
#pragma once

namespace varnok::app {

// Runs the verb the arguments name; returns the process exit status.
int runCli(int argc, char** argv);

}  // namespace varnok::app
