// Extension packages: files of DLL functions, script functions and constants.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;

constexpr int32_t kExtensionVersion = 700;
constexpr int kExtensionArgumentTypes = 17;
constexpr int32_t kExtensionTypeString = 1;
constexpr int32_t kExtensionTypeReal = 2;
constexpr int32_t kExtensionCdecl = 12;
// Extension function ids run from 0 to this bound.
constexpr int32_t kMaxExtensionFunctionId = 99999;

// File kinds.
constexpr int32_t kExtensionFileDll = 1;
constexpr int32_t kExtensionFileScript = 2;
constexpr int32_t kExtensionFileNoData = 3;
constexpr int32_t kExtensionFileOther = 4;

class CExtensionConstant {
 public:
  void Clear();
  bool LoadFromStream(CStream& s);

  std::string name;
  std::string value;  // source text of an expression
};

class CExtensionFunction {
 public:
  CExtensionFunction() { Clear(); }
  void Clear();
  bool LoadFromStream(CStream& s);
  // The stored type for k in 0..15, real for any other k.
  int32_t GetArgumentType(int32_t k) const;

  std::string name;
  std::string external_name;
  int32_t call_convention = 0;
  int32_t id = 0;
  int32_t argument_count = -1;
  std::array<int32_t, kExtensionArgumentTypes> argument_types{};
  int32_t result_type = kExtensionTypeReal;
  std::string code;
};

class CExtensionFile {
 public:
  CExtensionFile() { Clear(); }
  void Clear();
  bool LoadFromStream(CStream& s);
  int32_t FunctionCount() const { return int32_t(functions.size()); }
  int32_t ConstantCount() const { return int32_t(constants.size()); }
  CExtensionFunction* GetFunction(int32_t i) const;
  CExtensionConstant* GetConstant(int32_t i) const;
  void SetFunctionCount(int32_t n);
  void SetConstantCount(int32_t n);
  CExtensionFunction* FindFunctionByName(const std::string& name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;
  // Gives each function the body of its "#define" block in a script file.
  void SplitCode(const CStream& s);

  std::string file_name;
  int32_t kind = 0;
  std::string initialization_function;
  std::string finalization_function;
  std::vector<std::unique_ptr<CExtensionFunction>> functions;
  std::vector<std::unique_ptr<CExtensionConstant>> constants;
  // The file's bytes as the game data carries them. Only the game-data writer
  // fills this; the reader writes DLL and other files to disk and splits
  // script files, keeping no copy.
  std::vector<uint8_t> data;
};

class CExtensionPackage {
 public:
  CExtensionPackage();
  void Clear();
  // Reads the record and writes the package's files into its folder of the
  // temporary folder.
  bool LoadFromStream(CStream& s);
  int32_t FileCount() const { return int32_t(files.size()); }
  CExtensionFile* GetFile(int32_t i) const;
  void SetFileCount(int32_t n);
  CExtensionFunction* FindFunctionByName(const std::string& name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;
  // The package's folder in the temporary folder (native path).
  std::string FolderPath() const;

  std::string name;
  std::string folder_name;
  std::vector<std::unique_ptr<CExtensionFile>> files;

 private:
  void TidyFunctions();
  bool WriteFiles(CStream& data);
  bool MakePackageFolder(std::string& folder) const;
};
