// List windows: ten slots of framed, scrolling lists with type-ahead and optional check marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::toolkit {

class Ui;

struct ListItem {
    uint8_t check = ' ';  // ' ' or 251 when checked
    std::string text;     // up to 80 characters; empty is a separator
};

struct ListWindow {
    int id = -1;  // -1: free slot
    int selection_mode = 0;  // 0 none, 1 single choice, other multiple choice
    bool has_window = false;
    int width = 0, top = 0, left = 0, height = 0;
    int last_item = -1;
    int checked_count = 0;
    int current_item = 0, current_row = 0, first_visible = 0;
    std::vector<ListItem> items;
};

class ListWindows {
public:
    static constexpr int kSlots = 10;
    explicit ListWindows(Ui& ui) : ui_(ui) {}

    void list_reset_all();
    int list_create(int id, int top, int left, int height, int width, int selection_mode, bool has_window);
    int list_add(int id, std::string_view text);
    int list_check(int id, int index);
    int list_uncheck(int id, int index);
    int list_show(int id, std::string_view title);
    int list_run(int id);
    int list_next_checked(int id, int start, std::string& out);
    int list_destroy(int id);

private:
    Ui& ui_;
    ListWindow slots_[kSlots];
};

}  // namespace kelpo::toolkit
