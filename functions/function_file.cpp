// The file family's registration: every file slot closed, then the names of
// the three groups in the family's order. The secure-mode flag it tests has
// been read by the program's start-up just before (RunApplication), so tests
// that register the families never read the user's own preference.
#include "functions/function_file.h"

#include "core/game_state.h"
#include "functions/function_families.h"

bool SecureRefusesName(const std::string& name) {
  return GameState.secure_mode && name.find_first_of("\\/") != std::string::npos;
}

void ResetFileTables() {
  CloseAllFiles();
  ResetFileSearch();
  ResetRegistryAndIni();
}

void RegisterFileFunctions() {
  ResetFileTables();
  RegisterFunctions(FileTextRows());
  RegisterFunctions(FileSystemRows());
  RegisterFunctions(FileRegistryRows());
  RegisterFunctions(FileDiskRows());
}
