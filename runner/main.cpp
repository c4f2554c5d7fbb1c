// Program entry of the runner: everything happens in the application's run.
#include "core/main_window.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
