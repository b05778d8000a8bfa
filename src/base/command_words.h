// The words of a command line typed in the settings (a viewer or an input
// filter): split at blanks and tabs, double quotes keeping blanks inside a
// word. The words become an argument vector; no shell ever reads them.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> SplitCommandWords(const char* line);
