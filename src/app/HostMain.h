#pragma once
#include <string>

namespace app {

struct HostOptions {
    std::string appFolder;
    std::string dataFolder;
    long frames = -1;  // run until quit when negative
    std::string scene; // the first scene; empty: the first of app.json's list
};

// Exit codes: 0 after a clean quit, 2 for a bad command line, app folder or data folder.
// SIGTSTP pauses the app (its pause callbacks run) and then stops the process; SIGCONT resumes
// it. "pause" and "resume" typed on the terminal do the same without stopping the process.
int RunHost(const HostOptions& options);
std::string UsageText();  // --help: the options, the terminal commands, the exit codes
void RegisterAllTypes();
void RegisterSystemTypes();  // generated from the folders the build has
void AfterFirstScene();

}  // namespace app
