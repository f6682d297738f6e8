// Words made safe for one-line messages: escaped and cut.
#include "render/message.h"

#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

namespace {

// Bytes of the well-formed UTF-8 character at `at` that is no control character, or 0.
std::size_t CharacterBytes(const std::string& text, std::size_t at) {
  // Past the end this reads 0, which fails the continuation test, so a sequence cut short by the
  // end of the text is escaped.
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  unsigned first = byte(at);
  if (first >= 0x20 && first < 0x7F) return 1;
  // Lone continuation bytes, C0, C1 and F5 to FF never start a character. The same holds for DEL
  // and the bytes below 0x20, which give 0 here.
  std::size_t length = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3 : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
  if (length == 0) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // The first continuation byte alone decides each excluded range below.
  unsigned second = byte(at + 1);
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8; U+0080..U+009F are controls.
  if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) || (first == 0xF0 && second < 0x90) ||
      (first == 0xF4 && second >= 0x90) || (first == 0xC2 && second < 0xA0)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string Printable(const std::string& text, std::size_t limit) {
  std::string shown;
  std::size_t characters = 0, at = 0;
  // `limit` counts characters, and an escaped byte counts as one. 50 plain letters with limit 40
  // show 40 letters and "...".
  for (; at < text.size() && characters < limit; ++characters) {
    std::size_t length = CharacterBytes(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
    } else {
      char escaped[8];
      // "\xNN" is four characters plus its 0, which fits in 8.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at++]));
      shown += escaped;
    }
  }
  // "..." marks only text that was really left out.
  return at < text.size() ? shown + "..." : shown;
}

// bad_alloc and system_error derive from std::exception, so they must be caught before it. When
// fail returns, status 1 is returned.
int RunReportingFailures(int (*run)(int, char**), int argc, char** argv, void (*fail)(int status, const std::string&)) {
  constexpr int FailureStatus = 1;
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    fail(FailureStatus, "not enough memory");
  } catch (const std::system_error& error) {
    fail(FailureStatus, "cannot start the threads: " + Printable(error.what(), 200));
  } catch (const std::exception& error) {
    fail(FailureStatus, Printable(error.what(), 200));
  }
  return FailureStatus;
}
