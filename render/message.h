// Words from files, pictures and libraries made safe to show in a one-line message, and the tools' last
// line of defence.
#pragma once
#include <cstddef>
#include <string>

// The text as it may appear in a message: control characters and bytes that are not UTF-8 written as
// \xNN, and cut after `limit` characters with "..." so that a hostile word can neither steer the terminal
// nor make the line long.
std::string Printable(const std::string& text, std::size_t limit = 40);

// Runs a command-line tool's work; whatever escapes it (memory run out, threads that cannot start) ends in
// one line through fail, which also removes the tool's unfinished output.
int RunReportingFailures(int (*run)(int, char**), int argc, char** argv, void (*fail)(int status, const std::string&));
