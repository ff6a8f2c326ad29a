// Placeholder bodies; list windows are being written.
#include "toolkit/list_window.h"

namespace kelpo::toolkit {

void ListWindows::list_reset_all() {
    for (auto& s : slots_) s = ListWindow{};
}
int ListWindows::list_create(int, int, int, int, int, int, bool) { return -1; }
int ListWindows::list_add(int, std::string_view) { return -1; }
int ListWindows::list_check(int, int) { return -1; }
int ListWindows::list_uncheck(int, int) { return -1; }
int ListWindows::list_show(int, std::string_view) { return -1; }
int ListWindows::list_run(int) { return -1; }
int ListWindows::list_next_checked(int, int, std::string& out) { out.clear(); return -1; }
int ListWindows::list_destroy(int) { return -1; }

}  // namespace kelpo::toolkit
