// Program entry of the runner: everything happens in the application's run.
#include "core/runner_form.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
