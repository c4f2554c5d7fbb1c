// The included-files section: version, count, one compressed record each.
#include "core/resources/included_file.h"
#include "core/resources/included_files.h"
#include "tests/support/game_writer.h"
#include "tests/support/section_writers.h"

// Each file's record is built by its own SaveToStream in a separate stream and compressed on its
// own, after the version and count.
void WriteIncludedFilesSection(CStream& s, const std::vector<std::shared_ptr<CDataFile>>& files) {
  s.WriteInteger(kIncludedFilesSectionVersion);
  s.WriteInteger(int32_t(files.size()));
  for (const auto& f : files) {
    CStream record;
    f->SaveToStream(record);
    s.WriteCompressedStream(record);
  }
}

// Builds a data file whose bytes are held in memory and whose size is taken from bytes, so the two
// match. The source path joins a fixed folder with the name: "a.txt" gives "C:\source\a.txt".
std::shared_ptr<CDataFile> MakeIncludedFile(const std::string& name, const std::string& bytes, int32_t export_mode,
                                            bool remove_at_end, bool overwrite) {
  auto f = std::make_shared<CDataFile>();
  f->name = name;
  f->source_file_name = "C:\\source\\" + name;
  f->data_held = true;
  f->data_present = true;
  f->size = int32_t(bytes.size());
  f->data.WriteBytes(bytes.data(), bytes.size());
  f->export_mode = export_mode;
  f->remove_at_end = remove_at_end;
  f->overwrite = overwrite;
  return f;
}
