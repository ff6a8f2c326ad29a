// The function-key legend on rows 23 and 24: lines of "row,placement:entries" where each entry is
// "key=label" and entries are separated by ';'.
#pragma once

#include <string>
#include <vector>

namespace kelpo::toolkit {

class Ui;

// key_number: 0 nothing highlighted, 1-10 F1-F10, 11-20 Shift-F1 to Shift-F10.
void draw_function_key_bar(Ui& ui, const std::vector<std::string>& lines, int key_number, int gap_color);

}  // namespace kelpo::toolkit
