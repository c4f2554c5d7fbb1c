// The file family's registration: the secure-mode flag first, then every
// file slot closed, then the names of the three groups in the family's order.
#include "functions/function_file.h"

#include "core/game_state.h"
#include "core/secure_mode.h"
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
  ReadSecureMode();
  ResetFileTables();
  RegisterFunctions(FileTextRows());
  RegisterFunctions(FileSystemRows());
  RegisterFunctions(FileRegistryRows());
  RegisterFunctions(FileDiskRows());
}
