// The watched expressions of the debugger: each one's text, its value text
// and its compiled code, kept while the text stays the same so that a
// refresh after every step only runs what it watches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCode;

class CWatchList {
 public:
  CWatchList();
  ~CWatchList();
  CWatchList(const CWatchList&) = delete;
  CWatchList& operator=(const CWatchList&) = delete;

  // The watches; the grid shows them between its header and one empty row,
  // whose index is count().
  int32_t count() const { return int32_t(watches_.size()); }
  const std::string& Expression(int32_t index) const { return watches_[size_t(index)].expression; }
  // Empty until the first Update after the watch came or changed.
  const std::string& Value(int32_t index) const { return watches_[size_t(index)].value; }

  // Appends a watch (also an empty text: Load appends every line).
  void Append(const std::string& expression);
  // Replaces the text of a watch; at the empty row (count()) it appends.
  void Change(int32_t index, const std::string& expression);
  // Removes a watch, the later ones moving up; the empty row or any index
  // outside the list changes nothing.
  void Delete(int32_t index);
  void Clear();

  // The watch file: one expression a line, each ended with CR LF.
  std::string FileText() const;
  // The lines of a watch file (CR LF, LF or a lone CR end a line; a last
  // line without an end counts too), in order.
  static std::vector<std::string> FileLines(const std::string& text);

  // Evaluates every watch with a temporary instance as self and other:
  // "COMPILE ERROR" when its text is no expression, "ERROR" when it fails
  // while running, else its value text. Nothing is reported elsewhere.
  void Update();

 private:
  struct RWatch {
    std::string expression;
    std::string value;
    std::unique_ptr<CCode> code;  // compiled for expression; null until then
    bool compile_failed = false;
  };
  static void Evaluate(RWatch& watch);
  std::vector<RWatch> watches_;
};
