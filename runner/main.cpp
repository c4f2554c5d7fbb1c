// Program entry of the runner: everything happens in the application's run,
// which registers the built-in function families at their point of the
// start-up.
#include "runner/main_window.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
