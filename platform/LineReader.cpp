/*
 * Reads terminal lines through libedit when built with it, loading the history file in the
 * constructor and saving it in the destructor. Otherwise it prompts on standard output and reads
 * standard input with getline, and the history calls do nothing.
 */
#include "platform/LineReader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef FVD_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace fvd::platform {


std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

LineReader::LineReader(std::string historyFile) : FHistoryFile(std::move(historyFile)) {
#ifdef FVD_HAVE_LIBEDIT
    using_history();
    if (!FHistoryFile.empty()) read_history(FHistoryFile.c_str());
#endif
}

LineReader::~LineReader() {
#ifdef FVD_HAVE_LIBEDIT
    if (!FHistoryFile.empty()) write_history(FHistoryFile.c_str());
#endif
}

bool LineReader::ReadLine(const std::string& prompt, std::string& line) {
#ifdef FVD_HAVE_LIBEDIT
    char* text = readline(prompt.c_str());
    // readline returns null at the end of input and otherwise a malloc'd string, which is freed
    // here once copied.
    if (!text) return false;
    line = text;
    std::free(text);
    return true;
#else
    std::cout << prompt << std::flush;
    return bool(std::getline(std::cin, line));
#endif
}

void LineReader::AddHistory(const std::string& line) {
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) return;
#ifdef FVD_HAVE_LIBEDIT
    add_history(line.c_str());
#endif
}

}  // namespace fvd::platform
