#include "script/name_resolver.h"

#include <string_view>
#include <unordered_map>

#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/variable_names.h"

#if __has_include("script/constants.h")
#include "script/constants.h"
#endif

namespace {

template <class... A>
concept HasResolveIdentifier = requires(A&&... a) { ResolveIdentifier(static_cast<A&&>(a)...); };

// The constant table answers names of resources and constants; until it is
// linked in, no name is a constant.
template <class S = std::string>
bool LookUpConstant(const S& name, RValue& value) {
  if constexpr (HasResolveIdentifier<const S&, RValue&>) {
    return ResolveIdentifier(name, value);
  } else {
    (void)name, (void)value;
    return false;
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void ResolveFunctionToken(const CCode* code, const std::string& name, int32_t position, RToken2& out) {
  int32_t id = -1;
  if (FindFunction(name, id)) {
    out.kind = kTok2Function;
    out.index = id;
  } else {
    out.kind = -1;
    BuildCompileErrorText(code, position, "Unknown function or script: " + name);
  }
}

void ResolveIdentifierToken(const std::string& name, RToken2& out) {
  RValue value;
  if (LookUpConstant(name, value)) {
    out.kind = kTok2Constant;
    out.value = std::move(value);
  } else {
    out.kind = kTok2Variable;
    out.index = GetVariableId(name);
  }
}

// What names resolved to earlier in the same code: a name comes back many
// times, and resolving it searches the resources, constants, built-in
// variables and functions by name. Nothing those tables hold changes while
// one code is resolved, so each name is resolved once as a call and once as
// a variable at most. Keys view the source text, which outlives the cache.
class CResolvedNames {
 public:
  // The token for a name, from the cache or resolved now; false after an
  // error was recorded.
  bool Resolve(const CCode* code, std::string_view name, int32_t position, bool call, RToken2& out) {
    auto& known = call ? calls_ : variables_;
    const auto found = known.find(name);
    if (found != known.end()) {
      out.kind = found->second.kind;
      out.index = found->second.index;
      out.value = found->second.value;
      return true;
    }
    const std::string text(name);
    if (call) {
      ResolveFunctionToken(code, text, position, out);
    } else {
      ResolveIdentifierToken(text, out);
    }
    if (g_errors.code_error_latched) return false;
    known.emplace(name, RResolved{out.kind, out.index, out.value});
    return true;
  }

 private:
  struct RResolved {
    int32_t kind;
    int32_t index;
    RValue value;
  };
  std::unordered_map<std::string_view, RResolved> calls_, variables_;
};

}  // namespace

bool ResolveSpans(const CCode* code, const std::string& text, const RTokenSpanList& tokens, RTokenList2& out) {
  g_errors.code_error_latched = false;
  const size_t count = tokens.size();
  out.assign(count, RToken2());
  CResolvedNames names;
  for (size_t i = 0; i < count; ++i) {
    RToken2& token = out[i];
    token.position = tokens[i].position;
    const std::string_view name = SpanText(text, tokens[i]);
    switch (tokens[i].kind) {
      case kTokName:
        if (!names.Resolve(code, name, token.position, i + 1 < count && tokens[i + 1].kind == 106, token))
          return false;
        break;
      case kTokNumber:
        token.kind = kTok2Constant;
        token.value = RValue(ConvertNumberText(name));
        break;
      case kTokString:
        token.kind = kTok2Constant;
        token.value = RValue(std::string(name));
        break;
      default:
        token.kind = tokens[i].kind;
        break;
    }
    if (g_errors.code_error_latched) return false;
  }
  return true;
}

double ConvertNumberText(std::string_view text) {
  double value = 0;
  if (!text.empty() && text[0] == '$') {
    for (size_t i = 1; i < text.size(); ++i) value = value * 16 + HexDigitValue(text[i]);
    return value;
  }
  bool fraction = false;
  double f = 1;
  for (char c : text) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    double d = c - '0';
    if (!fraction) {
      value = value * 10 + d;
    } else {
      f = f / 10;
      value = value + d * f;
    }
  }
  return value;
}

