// List windows: ten slots of framed, scrolling lists with type-ahead and optional check marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen_layout.h"

namespace kelpo::toolkit {

class Ui;

inline constexpr uint8_t kCheckMark = 251;
inline constexpr size_t kListItemMax = 80;

struct ListItem {
    uint8_t check = ' ';  // ' ' or 251 when checked
    std::string text;     // up to 80 characters; empty is a separator
};

struct ListWindow {
    int id = -1;  // -1: free slot
    int selection_mode = 0;  // 0 none, 1 single choice, other multiple choice
    bool has_window = false;
    bool window_open = false;  // list_show opened a window that list_destroy must close
    int width = 0, top = 0, left = 0, height = 0;  // frame: rows top..top+height, cols left..left+width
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
    // 0, or -1 when all ten slots are taken. An id that a slot already holds takes that slot
    // over (as list_destroy would, then create).
    int list_create(int id, int top, int left, int height, int width, int selection_mode, bool has_window);
    // The same for a list at a fixed place, given by its frame.
    int list_create(int id, const layout::Box& frame, int selection_mode, bool has_window) {
        return list_create(id, frame.top, frame.left, frame.bottom - frame.top, frame.right - frame.left,
                           selection_mode, has_window);
    }
    // Index of the new item (text cut to 80 characters); -1 for an unknown id.
    int list_add(int id, std::string_view text);
    int list_check(int id, int index);
    int list_uncheck(int id, int index);
    int list_show(int id, std::string_view title);
    // The key code that ended the run (27 after a check in a single-choice list); -1 for an
    // unknown id.
    int list_run(int id);
    int list_next_checked(int id, int start, std::string& out);
    int list_destroy(int id);

    // The slot holding id, or null; lets callers and tests look at the list's state.
    const ListWindow* find(int id) const;

private:
    ListWindow* slot_of(int id);
    void draw_row(const ListWindow& l, int row, bool highlight);
    void draw_page(ListWindow& l);
    void move_to(ListWindow& l, int item, bool highlight);
    bool move_down(ListWindow& l);
    bool move_up(ListWindow& l);

    Ui& ui_;
    ListWindow slots_[kSlots];
};

}  // namespace kelpo::toolkit
