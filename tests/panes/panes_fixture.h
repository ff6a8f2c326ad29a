// A fresh session over a headless console, a test clock and a DosFs whose drives C and D are
// temporary directories; helpers build pane entries directly and read the screen.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <random>

#include "app/features.h"
#include "panes/flavour.h"
#include "panes/session.h"
#include "platform/dosfs/dosfs.h"
#include "platform/terminal/headless_console.h"
#include "toolkit/ui.h"

namespace kelpo::panes::testing {

namespace fs = std::filesystem;

// Builds the root's name from the tag, a random number drawn once per process and a counter that
// goes up with each call. Roots made in one process therefore differ, and test programs running
// side by side are kept apart by the random part. The directory exists and is empty on return.
inline fs::path make_temp_root(const char* tag) {
    static std::atomic<int> counter{0};
    static const unsigned run = std::random_device{}();
    fs::path p = fs::temp_directory_path() /
                 ("kelpo_panes_" + std::string(tag) + "_" + std::to_string(run) + "_" + std::to_string(counter++));
    // A leftover directory of the same name would bring its old files into the test; remove_all
    // accepts a path that does not exist.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The tests fill this by position, as in {"SUB", 0, true}, so the order of the fields matters:
// name, size, dir, date, time, attr.
struct EntrySpec {
    std::string name;
    uint64_t size = 0;
    bool dir = false;
    uint16_t date = 0x1A21;  // 1993-01-01
    uint16_t time = 0;
    uint8_t attr = 0x20;
};

class PanesTest : public ::testing::Test {
protected:
    PanesTest()
        : c_root(make_temp_root("c")),
          d_root(make_temp_root("d")),
          con(&clock),
          ui(con, clock),
          dosfs({{'C', c_root.string()}, {'D', d_root.string()}}, c_root.string()),
          s(ui, dosfs, dos_flavour()) {
        clock.set(1993, 6, 15, 10, 0, 0);
        s.pane1.path = s.pane2.path = "C:\\";
        // The drive number goes with the letter of the path: 3 stands for C.
        s.pane1.drive = s.pane2.drive = 3;
        app::install_features(s);  // keys that reach the main loop act as in the program
    }
    // The error_code overloads keep a failed removal from throwing, which in a destructor would
    // end the whole test program.
    ~PanesTest() override {
        std::error_code ec;
        fs::remove_all(c_root, ec);
        fs::remove_all(d_root, ec);
    }

    // Fills a pane's lists with the given entries (directories and files in the order given).
    static void fill(Pane& p, std::initializer_list<EntrySpec> entries) {
        p.dir_list.clear();
        p.file_list.clear();
        p.dir_space = 0;
        for (const EntrySpec& e : entries) {
            auto fe = std::make_shared<FileEntry>();
            fe->name = e.name;
            fe->size = e.dir ? 0 : e.size;
            // The directory bit is added to the given attributes: the default 0x20 becomes 0x30.
            fe->attr = static_cast<uint8_t>(e.dir ? (e.attr | 0x10) : e.attr);
            fe->date = e.date;
            fe->time = e.time;
            if (e.dir) {
                p.dir_list.push_back(fe);
            } else {
                p.dir_space += fe->size;
                p.file_list.push_back(fe);
            }
        }
        // These are last indices, not counts: two directories and three files give 1 and 2, and an
        // empty list gives -1.
        p.last_dir = static_cast<int>(p.dir_list.size()) - 1;
        p.last_file = static_cast<int>(p.file_list.size()) - 1;
    }
    // n files F0000.DAT ... each of size 10.
    static void fill_many(Pane& p, int n) {
        // With no directories in the pane, an entry's index equals the number in its name: index
        // 30 is F0030.DAT.
        p.dir_list.clear();
        p.file_list.clear();
        for (int i = 0; i < n; ++i) {
            auto fe = std::make_shared<FileEntry>();
            char buf[16];
            std::snprintf(buf, sizeof buf, "F%04d.DAT", i);
            fe->name = buf;
            fe->size = 10;
            p.file_list.push_back(fe);
        }
        p.last_dir = -1;
        p.last_file = n - 1;
    }
    void write_file(const fs::path& p, size_t size = 0) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << std::string(size, 'x');
    }

    std::string text(int row, int col, int len) const { return con.video().text_at(row, col, len); }
    std::string row(int r) const { return con.video().row_text(r); }
    bool row_has(int r, const std::string& t) const { return row(r).find(t) != std::string::npos; }
    uint8_t ch(int r, int c) const { return con.video().at(r, c).ch; }

    // Members are constructed in this order and destroyed in reverse. The console takes the
    // clock's address, dosfs needs both roots and the session refers to ui and dosfs, so each has
    // to stand after what it uses.
    fs::path c_root, d_root;
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    platform::DosFs dosfs;
    Session s;
};

}  // namespace kelpo::panes::testing
