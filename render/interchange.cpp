// The widely shared text form of IFS sets: "name { a b c d e f p ... }" blocks with ";" comments.
#include "render/interchange.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/message.h"

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

namespace {

struct Position {
  int Line, Column;
};

Position PositionOf(const std::string& text, std::size_t offset) {
  Position at{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.Line;
      at.Column = 1;
    } else {
      ++at.Column;
    }
  }
  return at;
}

// A word or a set name of the input, as messages show it.
std::string Quoted(const std::string& word) { return "\"" + Printable(word) + "\""; }

[[noreturn]] void FailAt(const std::string& origin, const std::string& text, std::size_t offset,
                         const std::string& message) {
  Position at = PositionOf(text, offset);
  throw InputError{origin + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + ": " + message};
}

// Past blanks and ";" comments.
std::size_t SkipBlank(const std::string& text, std::size_t at) {
  while (at < text.size()) {
    if (IsSpace(text[at])) {
      ++at;
    } else if (text[at] == ';') {
      while (at < text.size() && text[at] != '\n') ++at;
    } else {
      break;
    }
  }
  return at;
}

std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

struct Block {
  std::string Name;
  std::size_t NameAt;
  std::vector<double> Numbers;
};

// Every "name { numbers }" block of the interchange form, checked number by number.
std::vector<Block> ReadBlocks(const std::string& text, const std::string& origin) {
  std::vector<Block> blocks;
  std::size_t at = SkipBlank(text, 0);
  while (at < text.size()) {
    Block block;
    block.NameAt = at;
    std::string name;
    while (at < text.size() && text[at] != '{') {
      if (text[at] == '}') FailAt(origin, text, at, "a \"}\" without its \"{\"");
      if (text[at] == ';') {
        at = SkipBlank(text, at);
        name += ' ';
        continue;
      }
      name += text[at++];
    }
    if (at >= text.size()) FailAt(origin, text, block.NameAt, "a set name without a \"{\" after it");
    block.Name = Trimmed(name);
    if (block.Name.empty()) FailAt(origin, text, at, "a set without a name before its \"{\"");
    if (block.Name.find("(3D)") != std::string::npos) FailAt(origin, text, block.NameAt, "3D sets are not supported");
    std::size_t open = at++;
    for (;;) {
      at = SkipBlank(text, at);
      if (at >= text.size()) FailAt(origin, text, open, "set " + Quoted(block.Name) + " has no closing \"}\"");
      if (text[at] == '}') break;
      std::size_t end = at;
      while (end < text.size() && !IsSpace(text[end]) && text[end] != '}' && text[end] != ';' && text[end] != '{') ++end;
      std::string word = text.substr(at, end - at);
      char* stop = nullptr;
      double value = word.empty() ? 0 : std::strtod(word.c_str(), &stop);
      if (word.empty() || stop != word.c_str() + word.size()) FailAt(origin, text, at, Quoted(word.empty() ? text.substr(at, 1) : word) + " is not a number");
      if (!std::isfinite(value)) FailAt(origin, text, at, Quoted(word) + " is out of range");
      block.Numbers.push_back(value);
      at = end;
    }
    if (block.Numbers.size() % 7 != 0) {
      FailAt(origin, text, at, "set " + Quoted(block.Name) + " holds " + std::to_string(block.Numbers.size()) +
                                   " numbers; each map takes seven: a b c d e f p");
    }
    blocks.push_back(block);
    at = SkipBlank(text, at + 1);
  }
  return blocks;
}

// The shortest decimal that reads back as the value: as a float where the value is one, so that numbers
// from the editor's file stay as short as they were written.
std::string ShortestText(double value) {
  char text[40];
  bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    double back = std::strtod(text, nullptr);
    if (back == value || (isFloat && digits <= 9 && static_cast<float>(back) == static_cast<float>(value))) break;
  }
  return text;
}

}  // namespace

std::string TextPosition(const std::string& text, std::size_t offset) {
  Position at = PositionOf(text, offset);
  return std::to_string(at.Line) + ":" + std::to_string(at.Column);
}

MapSystem ReadInterchange(const std::string& text, const std::string& origin, const std::string& name) {
  std::vector<Block> blocks = ReadBlocks(text, origin);
  const Block* chosen = nullptr;
  for (const Block& block : blocks) {
    if (name.empty() || block.Name == name) {
      chosen = &block;
      break;
    }
  }
  if (!chosen) throw InputError{origin + ": no set named " + Quoted(name)};
  MapSystem system{chosen->Name, InputForm::Interchange, {}};
  const std::vector<double>& n = chosen->Numbers;
  double total = 0;
  for (std::size_t i = 0; i + 7 <= n.size(); i += 7) {
    if (n[i + 6] < 0) FailAt(origin, text, chosen->NameAt, "set " + Quoted(chosen->Name) + " has a negative probability");
    system.Maps.push_back({n[i], n[i + 1], n[i + 2], n[i + 3], n[i + 4], n[i + 5], n[i + 6]});
    total += n[i + 6];
  }
  if (system.Maps.empty()) FailAt(origin, text, chosen->NameAt, "set " + Quoted(chosen->Name) + " holds no maps");
  if (!(total > 0)) FailAt(origin, text, chosen->NameAt, "the probabilities of set " + Quoted(chosen->Name) + " add up to 0");
  // Beyond the largest number every share would come out 0.
  if (!std::isfinite(total)) {
    FailAt(origin, text, chosen->NameAt, "the probabilities of set " + Quoted(chosen->Name) + " add up to more than 1e308");
  }
  return system;
}

std::string InterchangeText(const MapSystem& system) {
  std::string text = (system.Name.empty() ? std::string("boxshape") : system.Name) + " {\n";
  text += "  ; a b c d e f p: x' = a x + b y + e, y' = c x + d y + f\n";
  for (const AffineMap& m : system.Maps) {
    text += " ";
    for (double v : {m.A, m.B, m.C, m.D, m.E, m.F, m.P}) text += " " + ShortestText(v);
    text += "\n";
  }
  return text + "}\n";
}

