// The command history: the last 20 lines run from the command line, recalled with Ctrl-PgUp and
// Ctrl-PgDn.
#pragma once

#include <array>
#include <string>

namespace kelpo::toolkit {

class Ui;

class CommandHistory {
public:
    static constexpr int kLines = 20;
    // Stores line unless it is empty or the line most recently recalled.
    void record_in_history(const std::string& line);
    // direction -1 older, +1 newer (wrapping); the recalled line becomes text and is shown on row 20.
    void recall_from_history(Ui& ui, int direction, std::string& text);
    int count() const { return count_; }
    void reset() { *this = CommandHistory{}; }

private:
    std::array<std::string, kLines + 1> slots_{};  // 1-based
    int count_ = 0;
    int position_ = 0;
    std::string last_recalled_;
};

}  // namespace kelpo::toolkit
