#include "core/resources/included_file.h"

#include "core/loop/run_state.h"
#include "core/loading/secure_mode.h"
#include "core/loading/temp_folder.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "platform/process/end_removals.h"
#include "script/error_report.h"

namespace {

std::string Absolute(const std::string& native) {
  if (!native.empty() && native[0] == '/') return native;
  return platform::CurrentFolder() + "/" + native;
}

// Makes the folder of a mode-3 export with its missing parents. An empty
// folder field names no folder (joined with the name it would be the root).
bool MakeExportFolder(const std::string& folder) {
  return !folder.empty() && platform::MakeFolders(platform::NativePath(folder));
}

// Whether RemoveAtEnd deletes what an export of the file wrote.
bool RemovedAtEnd(const CDataFile& f) {
  if (!f.remove_at_end || f.export_mode < 1 || f.export_mode > 3) return false;
  if (f.export_mode == 3 && g_run.secure_mode) return false;
  return !SecureRefusesName(f.name);
}

}  // namespace

void CDataFile::Clear() {
  *this = CDataFile();
}

bool CDataFile::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kIncludedFileVersion) return false;
  name = s.ReadString();
  source_file_name = s.ReadString();
  data_held = s.ReadBoolean();
  size = s.ReadInteger();
  data_present = s.ReadBoolean();
  if (data_held && data_present) {
    std::unique_ptr<CStream> block = s.ReadStream();
    data = std::move(*block);
  }
  export_mode = s.ReadInteger();
  folder = s.ReadString();
  overwrite = s.ReadBoolean();
  free_after_export = s.ReadBoolean();
  remove_at_end = s.ReadBoolean();
  return true;
}

void CDataFile::SaveToStream(CStream& s) const {
  s.WriteInteger(kIncludedFileVersion);
  s.WriteString(name);
  s.WriteString(source_file_name);
  s.WriteBoolean(data_held);
  s.WriteInteger(size);
  s.WriteBoolean(data_present);
  if (data_held && data_present) s.WriteStream(data);
  s.WriteInteger(export_mode);
  s.WriteString(folder);
  s.WriteBoolean(overwrite);
  s.WriteBoolean(free_after_export);
  s.WriteBoolean(remove_at_end);
}

bool CDataFile::SaveToFile(const std::string& file_name) {
  if (!data_held) return false;
  std::string path = platform::NativePath(file_name);
  if (platform::PathExists(path) && !overwrite) return false;
  if (!platform::WriteWholeFile(path, data.Data(), data.Size())) return false;
  written_.push_back(Absolute(path));
  // An end that cuts the run short removes it too.
  if (RemovedAtEnd(*this)) platform::KeepFileForRemoval(written_.back());
  return true;
}

void CDataFile::Discard() {
  if (!data_held) return;
  data.Clear();
  data.Bytes().shrink_to_fit();
  data_held = false;
}

bool CDataFile::Export() {
  if (!data_held) return false;
  if (export_mode == 0) return true;
  if (SecureRefusesName(name)) {
    ShowRuntimeError("In secure mode you cannot export a data file to " + name, false);
    return false;
  }
  bool ok = false;
  switch (export_mode) {
    case 1:
      // Without a temporary folder there is nowhere to write: joining the
      // empty path would name a file in the file-system root.
      ok = !GetTempFolder().empty() && SaveToFile(GetTempFolder() + "/" + name);
      break;
    case 2:
      ok = SaveToFile(name);
      break;
    case 3:
      if (g_run.secure_mode) {
        ShowRuntimeError("In secure mode you cannot export a data file to an indicated directory.", false);
        return false;
      }
      ok = MakeExportFolder(folder) && SaveToFile(folder + "\\" + name);
      break;
    default:
      ok = false;
      break;
  }
  if (free_after_export) Discard();
  return ok;
}

bool CDataFile::RemoveAtEnd() {
  if (!remove_at_end) return true;
  if (SecureRefusesName(name)) return false;
  if (export_mode == 0) return true;
  if (export_mode < 1 || export_mode > 3) return false;
  if (export_mode == 3 && g_run.secure_mode) return false;
  // Only what this run wrote is deleted: a file of the same name that was
  // there before (and was not overwritten) belongs to the player.
  bool ok = !written_.empty();
  for (const std::string& path : written_) {
    ok = platform::DeleteFileAt(path) && ok;
    platform::ForgetFileRemoval(path);
  }
  written_.clear();
  return ok;
}
