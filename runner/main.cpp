// Program entry of the runner: everything happens in the application's run,
// which registers the built-in function families at their point of the
// start-up.
#include "runner/main_window.h"

// A section of its own marks this program as the runner: build_game packs a
// game only behind a program that has it.
[[gnu::used, gnu::section(".vantrel_runner")]] static const char kRunnerMark[] = "runner";

int main(int argc, char** argv) { return RunApplication(argc, argv); }
