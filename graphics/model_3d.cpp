#include "graphics/model_3d.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "graphics/mode_3d.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"

namespace {

constexpr int32_t kFormatVersion = 100;
// The most records a file may announce: a count up to it is kept even when
// the file holds fewer records (the rest stay zero), one above it loads
// nothing. It bounds what a few bytes can make the reader allocate (about
// 90 MB).
constexpr int32_t kMaxFileRecords = 1000000;

// ---- reading ----

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Numbers in the model text: each may be preceded by blanks, tabs and line
// ends and ends at the next of them. Nothing here consults the locale.
class ModelTextReader {
 public:
  ModelTextReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  size_t Remaining() const { return size_t(end_ - p_); }

  bool ReadInteger(int32_t& out) {
    std::string_view token = Token();
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    if (token.empty() || token[0] == '+') return false;
    int64_t value = 0;
    const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || rest != token.data() + token.size()) return false;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
    out = int32_t(value);
    return true;
  }

  // Plain decimal notation: a sign, digits with at most one ".", and an
  // optional exponent; no names such as "inf".
  bool ReadReal(double& out) {
    std::string_view token = Token();
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    if (!IsDecimalNumber(token)) return false;
    const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), out);
    return error == std::errc() && rest == token.data() + token.size();
  }

  // Past the next line end (CR, LF or CR LF), or to the end.
  void SkipLine() {
    while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
    if (p_ < end_ && *p_ == '\r') ++p_;
    if (p_ < end_ && *p_ == '\n') ++p_;
  }

 private:
  std::string_view Token() {
    while (p_ < end_ && IsBlank(*p_)) ++p_;
    const uint8_t* start = p_;
    while (p_ < end_ && !IsBlank(*p_)) ++p_;
    return {reinterpret_cast<const char*>(start), size_t(p_ - start)};
  }

  static bool IsDecimalNumber(std::string_view t) {
    size_t i = 0, digits = 0;
    if (i < t.size() && t[i] == '-') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
      ++i;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      size_t exponent_digits = 0;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent_digits;
      if (exponent_digits == 0) return false;
    }
    return i == t.size();
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

// A stored value as an integer argument: halves to even, held in range (a
// loaded file may hold any value).
int32_t RoundedValue(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// ---- the table ----

std::vector<std::unique_ptr<C3D_Model>> g_models;

}  // namespace

void C3D_Model::AddModelRecord(int32_t kind, std::initializer_list<double> values) {
  RModelRecord record;
  record.kind = kind;
  size_t i = 0;
  for (double v : values) {
    if (i == 10) break;
    record.values[i++] = v;
  }
  records_.push_back(record);
}

bool C3D_Model::ReadModelText(const uint8_t* data, size_t size) {
  Clear();
  ModelTextReader in(data, size);
  int32_t version = 0;
  if (!in.ReadInteger(version) || version != kFormatVersion) return false;
  in.SkipLine();
  int32_t count = 0;
  if (!in.ReadInteger(count)) return false;
  in.SkipLine();
  if (count < 0 || count > kMaxFileRecords) return false;
  records_.assign(size_t(count), RModelRecord{});
  for (RModelRecord& record : records_) {
    if (!in.ReadInteger(record.kind)) return false;
    for (double& value : record.values)
      if (!in.ReadReal(value)) return false;
    in.SkipLine();
  }
  return true;
}

bool C3D_Model::LoadModel(const std::string& file_name) {
  Clear();
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(platform::NativePath(file_name), bytes)) return false;
  return ReadModelText(bytes.data(), bytes.size());
}

std::string FormatModelValue(double value) {
  // The reader takes decimal numbers only: a value that is not a number is
  // written as 0, an infinite one as the largest finite value of its sign.
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<double>::max(), value);
  // Four decimals, fewer from a million on so that at most ten significant
  // digits remain, none from a billion on (every integer digit is kept).
  const double magnitude = std::fabs(value);
  int decimals = 4;
  for (double limit = 1e6; decimals > 0 && magnitude >= limit; limit *= 10) --decimals;
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0.0000";
  std::string out(text, end);
  if (decimals == 0) out += '.';
  out.append(size_t(4 - decimals), '0');
  // A negative value that rounds to zero is written as zero.
  if (out[0] == '-' && out.find_first_of("123456789") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string C3D_Model::ModelText() const {
  std::string text = std::to_string(kFormatVersion) + "\r\n" + std::to_string(records_.size()) + "\r\n";
  for (const RModelRecord& record : records_) {
    text += std::to_string(record.kind);
    for (double value : record.values) {
      text += ' ';
      text += FormatModelValue(value);
    }
    text += "\r\n";
  }
  return text;
}

bool C3D_Model::SaveModel(const std::string& file_name) const {
  const std::string text = ModelText();
  // Flushed to disk before it takes the old file's place.
  return platform::WriteFileAtomically(platform::NativePath(file_name),
                                       reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void C3D_Model::DrawModel(int32_t texture, double x, double y, double z) const {
  for (const RModelRecord& r : records_) {
    const double* v = r.values;
    const double px = x + v[0], py = y + v[1], pz = z + v[2];
    switch (r.kind) {
      case 0: Begin3DPrimitive(RoundedValue(v[0]), texture); break;
      case 1: End3DPrimitive(); break;
      case 2: Add3DVertex(px, py, pz); break;
      case 3: Add3DVertexColor(px, py, pz, RoundedValue(v[3]), v[4]); break;
      case 4: Add3DVertexTexture(px, py, pz, v[3], v[4]); break;
      case 5: Add3DVertexTextureColor(px, py, pz, v[3], v[4], RoundedValue(v[5]), v[6]); break;
      case 6: Add3DVertexNormal(px, py, pz, v[3], v[4], v[5]); break;
      case 7: Add3DVertexNormalColor(px, py, pz, v[3], v[4], v[5], RoundedValue(v[6]), v[7]); break;
      case 8: Add3DVertexNormalTexture(px, py, pz, v[3], v[4], v[5], v[6], v[7]); break;
      case 9: Add3DVertexNormalTextureColor(px, py, pz, v[3], v[4], v[5], v[6], v[7], RoundedValue(v[8]), v[9]); break;
      case 10: Draw3DBlock(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
      case 11:
        Draw3DCylinder(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7], v[8] >= 0.5, RoundedValue(v[9]));
        break;
      case 12:
        Draw3DCone(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7], v[8] >= 0.5, RoundedValue(v[9]));
        break;
      case 13: Draw3DEllipsoid(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7], RoundedValue(v[8])); break;
      case 14: Draw3DWall(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
      case 15: Draw3DFloor(px, py, pz, x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
      default: break;
    }
  }
}

int32_t CreateModel() {
  for (size_t i = 0; i < g_models.size(); ++i)
    if (!g_models[i]) {
      g_models[i] = std::make_unique<C3D_Model>();
      return int32_t(i);
    }
  g_models.push_back(std::make_unique<C3D_Model>());
  return int32_t(g_models.size() - 1);
}

void DestroyModel(int32_t index) {
  if (GetModel(index) != nullptr) g_models[size_t(index)].reset();
}

C3D_Model* GetModel(int32_t index) {
  if (index < 0 || size_t(index) >= g_models.size()) return nullptr;
  return g_models[size_t(index)].get();
}

void ResetModelTable() { g_models.clear(); }
