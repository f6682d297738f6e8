// Words from files, pictures and libraries made safe to show in a one-line message.
#pragma once
#include <cstddef>
#include <string>

// The text as it may appear in a message: control characters and bytes that are not UTF-8 written as
// \xNN, and cut after `limit` characters with "..." so that a hostile word can neither steer the terminal
// nor make the line long.
std::string Printable(const std::string& text, std::size_t limit = 40);
