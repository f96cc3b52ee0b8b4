// Lines typed at a terminal, with line editing and a history kept in a file (libedit). A
// build without libedit reads plain lines from standard input. Nothing here throws: a history that cannot be read or written is skipped.
#pragma once

#include <string>

namespace fvd::platform {

// The user's home folder, empty when unknown: where the history file goes.
std::string HomeFolder();

class LineReader {
public:
    // historyFile: read now and written back at the end; empty for no history file.
    explicit LineReader(std::string historyFile);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Shows the prompt and reads one line without its end; false at the end of input (Ctrl+D).
    bool ReadLine(const std::string& prompt, std::string& line);
    // Adds a line to the history (blank lines are not kept).
    void AddHistory(const std::string& line);

private:
    std::string FHistoryFile;
};

}  // namespace fvd::platform
