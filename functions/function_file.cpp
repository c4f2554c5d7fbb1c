// The file family's registration: every file slot closed, then the names of
// the three groups in the family's order. The secure-mode flag it tests has
// been read by the program's start-up just before (RunApplication), so tests
// that register the families never read the user's own preference.
#include "functions/function_file.h"

#include <cstdlib>

#include "core/loop/game_loop.h"
#include "functions/function_families.h"
#include "platform/files/writes_underway.h"
#include "script/error_report.h"

void ResetFileTables() {
  CloseAllFiles();
  ResetFileSearch();
  ResetRegistryAndIni();
}

namespace {

// At the process's exit files still open (after an error that ended the run
// without the game's end) are put in place without a report: nothing is
// left to show it. The INI file, open across restarts, is let go then.
void CloseFilesAtExit() {
  CloseAllFiles();
  ResetRegistryAndIni();
}

}  // namespace

void MarkWrittenFilesWhole() {
  MarkTextAndBinaryFilesWhole();
  MarkIniWhole();
}

void CloseFilesLeftOpen() {
  if (!CloseAllFiles()) ShowRuntimeError("Error closing file.", false);
  // The INI file stays open across a restart; the game's end is a whole point.
  MarkIniWhole();
}

void RegisterFileFunctions() {
  // What a run that was killed was writing is finished before this one
  // opens anything: its files as at its last whole step.
  static const int finished = platform::FinishWritesOfEndedRuns();
  (void)finished;
  static const bool at_exit = std::atexit(CloseFilesAtExit) == 0;
  (void)at_exit;
  SetGameEndHook(CloseFilesLeftOpen);
  SetBetweenStepsHook(MarkWrittenFilesWhole);
  ResetFileTables();
  RegisterFunctions(FileTextRows());
  RegisterFunctions(FileSystemRows());
  RegisterFunctions(FileRegistryRows());
  RegisterFunctions(FileDiskRows());
}
