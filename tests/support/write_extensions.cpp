/*
 * Writes the extension packages section: a leading integer and the package count, then each
 * package's name, folder, file records and data block. Each file record holds its function records
 * and constant records. Each file, function and constant is preceded by kExtensionVersion.
 * FileCount, FunctionCount and ConstantCount supply the counts while the loops walk the vectors,
 * so the two must match.
 */
#include "core/resources/extension.h"
#include "tests/support/section_writers.h"

namespace {

constexpr int32_t kDataSeed = 0x2F3A17;

void WriteFunction(CStream& s, const CExtensionFunction& f) {
  s.WriteInteger(kExtensionVersion);
  s.WriteString(f.name);
  s.WriteString(f.external_name);
  s.WriteInteger(f.call_convention);
  s.WriteInteger(f.id);
  s.WriteInteger(f.argument_count);
  // argument_types is written whole with no length of its own; only argument_count comes before
  // it.
  for (int32_t t : f.argument_types) s.WriteInteger(t);
  s.WriteInteger(f.result_type);
}

void WriteFile(CStream& s, const CExtensionFile& file) {
  s.WriteInteger(kExtensionVersion);
  s.WriteString(file.file_name);
  s.WriteInteger(file.kind);
  s.WriteString(file.initialization_function);
  s.WriteString(file.finalization_function);
  s.WriteInteger(file.FunctionCount());
  for (const auto& f : file.functions) WriteFunction(s, *f);
  s.WriteInteger(file.ConstantCount());
  for (const auto& c : file.constants) {
    s.WriteInteger(kExtensionVersion);
    s.WriteString(c->name);
    s.WriteString(c->value);
  }
}

// A plain seed, then one compressed block per file that carries data, all
// behind the seed substituted from the second byte after it on.
void WriteDataBlock(CStream& s, const CExtensionPackage& p) {
  CStream data;
  data.WriteInteger(kDataSeed);
  for (const auto& file : p.files) {
    // Files of this kind add no block, so the block count is the number of other files rather than
    // FileCount.
    if (file->kind == kExtensionFileNoData) continue;
    CStream bytes;
    bytes.WriteBytes(file->data.data(), file->data.size());
    data.WriteCompressedStream(bytes);
  }
  data.ScrambleRange(kDataSeed, 4 + 1, 0);
  // The stream is copied into s only after scrambling, so ScrambleRange must run first.
  s.WriteStream(data);
}

}  // namespace

void WriteExtensionPackagesSection(CStream& s, const std::vector<std::shared_ptr<CExtensionPackage>>& packages) {
  s.WriteInteger(700);
  s.WriteInteger(int32_t(packages.size()));
  for (const auto& p : packages) {
    s.WriteInteger(kExtensionVersion);
    s.WriteString(p->name);
    s.WriteString(p->folder_name);
    s.WriteInteger(p->FileCount());
    for (const auto& file : p->files) WriteFile(s, *file);
    WriteDataBlock(s, *p);
  }
}
