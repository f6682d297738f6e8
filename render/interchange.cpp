// The widely shared text form of IFS sets: "name { a b c d e f p ... }" blocks with ";" comments.
#include "render/interchange.h"

#include <algorithm>
#include <cctype>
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

std::string MessageAt(const std::string& origin, const std::string& text, std::size_t offset, const std::string& message) {
  Position at = PositionOf(text, offset);
  return origin + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + ": " + message;
}

[[noreturn]] void FailAt(const std::string& origin, const std::string& text, std::size_t offset,
                         const std::string& message) {
  throw InputError{MessageAt(origin, text, offset, message)};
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

// How the numbers of a set make maps: a flat map's six coefficients with or without its probability, or
// a map in space (twelve coefficients and a probability).
constexpr std::size_t FlatWidth = 7, UnweightedWidth = 6, SpaceWidth = 13;

struct Block {
  std::string Name;   // as written, a "(3D)" marker included
  std::string Key;    // the name without its "(3D)" marker, which --name also finds
  int Line;           // where the name starts
  std::string Error;  // why the set cannot be drawn, "" when it can
  std::size_t NameAt, CloseAt;
  bool InSpace;
  std::size_t Width;  // numbers a map
  std::size_t Maps;
  std::vector<double> Numbers;
  std::vector<std::size_t> NumberAt;  // offset of each number in the text
};

// The numbers of each line that holds any: the index of its first number and how many it holds.
struct LineRun {
  std::size_t First, Count;
};

std::vector<LineRun> LineRuns(const std::string& text, const Block& block) {
  std::vector<LineRun> runs;
  std::size_t scanned = block.NameAt;
  for (std::size_t i = 0; i < block.NumberAt.size(); ++i) {
    bool newLine = runs.empty();
    for (; scanned < block.NumberAt[i]; ++scanned) newLine = newLine || text[scanned] == '\n';
    if (newLine) runs.push_back({i, 0});
    ++runs.back().Count;
  }
  return runs;
}

std::size_t SpaceMarker(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("(3d)");
}

bool MarkedInSpace(const std::string& name) { return SpaceMarker(name) != std::string::npos; }

// The name without its "(3D)" marker: "leaf (3D)" is the set "leaf", in space.
std::string KeyOf(const std::string& name) {
  const std::size_t marker = SpaceMarker(name);
  if (marker == std::string::npos) return name;
  std::string before = Trimmed(name.substr(0, marker)), after = Trimmed(name.substr(marker + 4));
  std::string key = before.empty() || after.empty() ? before + after : before + " " + after;
  return key.empty() ? name : key;
}

// Sets block.InSpace, block.Width and block.Maps. A map is one line when every line holds six or seven numbers (or,
// in space, thirteen); otherwise the numbers are taken seven at a time.
void Lay(const std::string& text, const std::string& origin, Block& block) {
  const std::vector<LineRun> runs = LineRuns(text, block);
  auto everyLine = [&](auto fits) {
    return !runs.empty() && std::all_of(runs.begin(), runs.end(), [&](const LineRun& run) { return fits(run.Count); });
  };
  const std::string set = "set " + Quoted(block.Name);
  block.InSpace = MarkedInSpace(block.Name) || everyLine([](std::size_t n) { return n == SpaceWidth; });
  if (block.InSpace) {
    // Never drawn, so its maps need only be counted; one a line may go without its probability.
    block.Width = SpaceWidth;
    block.Maps = block.Numbers.size() / SpaceWidth;
    if (everyLine([](std::size_t n) { return n == SpaceWidth || n == SpaceWidth - 1; })) {
      block.Maps = runs.size();
    } else if (block.Numbers.size() % SpaceWidth != 0) {
      FailAt(origin, text, block.CloseAt, set + " holds " + std::to_string(block.Numbers.size()) +
                                               " numbers; each map in space takes thirteen: twelve coefficients and p");
    }
    return;
  }
  if (everyLine([](std::size_t n) { return n == UnweightedWidth || n == FlatWidth; })) {
    block.Width = runs.front().Count;
    block.Maps = runs.size();
    for (const LineRun& run : runs) {
      if (run.Count == block.Width) continue;
      FailAt(origin, text, block.NumberAt[run.First],
             set + ": this map " + (run.Count == FlatWidth ? "has a probability and the first none" : "has no probability and the first one") +
                 "; give every map its probability or none");
    }
    return;
  }
  block.Width = FlatWidth;
  block.Maps = block.Numbers.size() / FlatWidth;
  if (block.Numbers.size() % FlatWidth == 0) return;
  std::string wrong = set + " holds " + std::to_string(block.Numbers.size()) + " numbers; each map takes seven: a b c d e f p";
  if (runs.size() <= 1) FailAt(origin, text, block.CloseAt, wrong);
  // Over several lines the first that is no map line of its own is where a reader would look.
  for (const LineRun& run : runs) {
    if (run.Count != UnweightedWidth && run.Count != FlatWidth) {
      FailAt(origin, text, block.NumberAt[run.First],
             wrong + ", or one line a map of six or seven; this line holds " + std::to_string(run.Count));
    }
  }
}

// The maps of a flat set, its probabilities checked. Throws InputError.
MapSystem MapsOf(const std::string& text, const std::string& origin, const Block& block) {
  MapSystem system{block.Name, InputForm::Interchange, {}};
  system.ProbabilitiesDerived = block.Width == UnweightedWidth;
  const std::vector<double>& n = block.Numbers;
  double total = 0;
  for (std::size_t i = 0; i + block.Width <= n.size(); i += block.Width) {
    double p = system.ProbabilitiesDerived ? 0 : n[i + 6];
    if (p < 0) FailAt(origin, text, block.NameAt, "set " + Quoted(block.Name) + " has a negative probability");
    system.Maps.push_back({n[i], n[i + 1], n[i + 2], n[i + 3], n[i + 4], n[i + 5], p});
    total += p;
  }
  if (system.Maps.empty()) FailAt(origin, text, block.NameAt, "set " + Quoted(block.Name) + " holds no maps");
  if (!system.ProbabilitiesDerived && !(total > 0)) {
    FailAt(origin, text, block.NameAt, "the probabilities of set " + Quoted(block.Name) + " add up to 0");
  }
  // Beyond the largest number every share would come out 0.
  if (!std::isfinite(total)) {
    FailAt(origin, text, block.NameAt, "the probabilities of set " + Quoted(block.Name) + " add up to more than 1e308");
  }
  return system;
}

// Every "name { numbers }" block of the interchange form, checked number by number and laid into maps.
std::vector<Block> ReadBlocks(const std::string& text, const std::string& origin) {
  std::vector<Block> blocks;
  std::size_t scanned = 0;
  int line = 1;
  std::size_t at = SkipBlank(text, 0);
  while (at < text.size()) {
    Block block{};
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
    block.Key = KeyOf(block.Name);
    block.InSpace = MarkedInSpace(block.Name);
    for (; scanned < block.NameAt; ++scanned) line += text[scanned] == '\n';
    block.Line = line;
    std::size_t open = at++;
    // A fault inside the braces spoils this set alone: its first is kept, and the reading goes on to its "}".
    for (;;) {
      at = SkipBlank(text, at);
      if (at >= text.size()) {
        // The file ends inside the set: its first fault, if any, is the one a reader meets first.
        if (!block.Error.empty()) throw InputError{block.Error};
        FailAt(origin, text, open, "set " + Quoted(block.Name) + " has no closing \"}\"");
      }
      if (text[at] == '}') break;
      std::size_t end = at;
      while (end < text.size() && !IsSpace(text[end]) && text[end] != '}' && text[end] != ';' && text[end] != '{') ++end;
      std::string word = text.substr(at, end - at);
      char* stop = nullptr;
      double value = word.empty() ? 0 : std::strtod(word.c_str(), &stop);
      std::string fault;
      if (word.empty() || stop != word.c_str() + word.size()) fault = Quoted(word.empty() ? text.substr(at, 1) : word) + " is not a number";
      else if (!std::isfinite(value)) fault = Quoted(word) + " is out of range";
      if (!fault.empty()) {
        if (block.Error.empty()) block.Error = MessageAt(origin, text, at, fault);
        at = std::max(end, at + 1);
        continue;
      }
      block.Numbers.push_back(value);
      block.NumberAt.push_back(at);
      at = end;
    }
    block.CloseAt = at;
    if (block.Error.empty()) {
      try {
        Lay(text, origin, block);
        if (!block.InSpace) MapsOf(text, origin, block);
      } catch (const InputError& error) {
        block.Error = error.Message;
      }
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

std::vector<SetEntry> ListInterchange(const std::string& text, const std::string& origin) {
  std::vector<SetEntry> entries;
  for (const Block& block : ReadBlocks(text, origin)) entries.push_back({block.Name, block.Maps, block.InSpace, block.Line, block.Error});
  return entries;
}

MapSystem ReadInterchange(const std::string& text, const std::string& origin, const std::string& name) {
  std::vector<Block> blocks = ReadBlocks(text, origin);
  const Block* chosen = nullptr;
  const Block* firstUnreadable = nullptr;
  for (const Block& block : blocks) {
    if (!firstUnreadable && !block.Error.empty()) firstUnreadable = &block;
    if (name.empty() ? !block.InSpace && block.Error.empty() : block.Name == name || block.Key == name) {
      chosen = &block;
      break;
    }
  }
  if (!chosen && name.empty() && firstUnreadable) throw InputError{firstUnreadable->Error};
  if (!chosen && name.empty()) throw InputError{origin + ": holds only sets in space; only flat sets are drawn"};
  if (!chosen) throw InputError{origin + ": no set named " + Quoted(name)};
  if (!chosen->Error.empty()) throw InputError{chosen->Error};
  if (chosen->InSpace) FailAt(origin, text, chosen->NameAt, Quoted(chosen->Name) + " is a set in space; only flat sets are drawn");
  MapSystem system = MapsOf(text, origin, *chosen);
  for (const Block& block : blocks) {
    if (block.Error.empty()) continue;
    system.Skipped.push_back(block.Error + "; set " + Quoted(block.Name) + " of line " + std::to_string(block.Line) + " skipped");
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

