// "--version" for every program, from the one version number of the project.
#pragma once

#include <string>

namespace lanterra::version {

// The project's version ("3.0.9").
const char* projectVersion();

// Whether the command line asks only for the version: "--version" as its
// first argument.
bool versionAsked(int argc, char** argv);

// Prints "<program> (Lanterra) <version>" on standard output; returns the
// exit status for main.
int printVersion(const std::string& program);

}  // namespace lanterra::version
