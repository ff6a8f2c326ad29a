// The tutorial: KELPO.DOC paged through in a framed window, a page of lines at a time.
#pragma once

#include <string>
#include <vector>

namespace kelpo::toolkit {

class Ui;

struct TutorialLayout {
    int line_width = 75;
    int first_page = 4;  // 1-based; the view steps back once when it starts past the text
    int top = 1, left = 2;
    int page_lines = 22;
    bool open_window = true;
    bool close_at_end = true;  // else the window stays with the page's first line marked
};

// The line store: at most kTutorialMaxLines lines of at most kTutorialLineChars characters.
inline constexpr int kTutorialMaxLines = 800;
inline constexpr int kTutorialMinLines = 100;
inline constexpr size_t kTutorialLineChars = 74;

// The lines of a document file as the store holds them (each cut, none past max_lines; the last
// line counts without a line end), or nullopt-like false when the file cannot be read.
bool read_tutorial_lines(const std::string& path, int max_lines, std::vector<std::string>& lines);

// Pages through the file until Enter or Esc; shows nothing when the file or the store cannot be had.
void show_tutorial(Ui& ui, const std::string& path, const std::string& title, const TutorialLayout& layout = {});

}  // namespace kelpo::toolkit
