#pragma once
#include <string>

namespace app {

struct HostOptions {
    std::string appFolder;
    std::string dataFolder;
    long frames = -1;  // run until quit when negative
};

// Exit codes: 0 after a clean quit, 2 for a bad command line or app folder.
int RunHost(const HostOptions& options);
void RegisterAllTypes();
void RegisterSystemTypes();  // generated from the folders the build has
void AfterFirstScene();

}  // namespace app
