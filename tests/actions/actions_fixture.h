// A session over temporary drives for the mark-processing tests: C: and D: are two host
// directories, the panes are filled from them through the DOS view, and a test printer takes
// the print jobs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "actions/process_marks.h"
#include "actions/processing_state.h"
#include "app/features.h"
#include "panes/session.h"
#include "platform/dosfs/dosfs.h"
#include "platform/terminal/headless_console.h"
#include "platform/printer.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::testing {

namespace fs = std::filesystem;

// A host directory removed with its contents (read-only files included) at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kelpo-actions-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); ++it)
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

inline void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps what the screen showed at every key the program read, since the windows that showed it
// are closed (and the screen under them restored) by the time a test looks.
class RecordingConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    int read_key() override {
        screens.push_back(snapshot());
        return HeadlessConsole::read_key();
    }
    // The check for a key between files looks without waiting: the screen of the last such look.
    bool poll_key(int timeout_ms) override {
        if (timeout_ms == 0) between_files = snapshot();
        return HeadlessConsole::poll_key(timeout_ms);
    }
    std::string snapshot() const {
        std::string screen;
        for (int r = 1; r <= platform::kScreenRows; ++r) screen += video().row_text(r) + "\n";
        return screen;
    }
    // Text of cols [col, col + len) of a row of a snapshot.
    static std::string text_at(const std::string& screen, int row, int col, int len) {
        return screen.substr(static_cast<size_t>((row - 1) * (platform::kScreenCols + 1) + col - 1), static_cast<size_t>(len));
    }
    // Stands for a signal: asked at every check for a request to end; a signal number ends.
    std::function<int()> end_signal;
    int end_request() override {
        if (int sig = HeadlessConsole::end_request()) return sig;
        return end_signal ? end_signal() : 0;
    }
    std::vector<std::string> screens;
    std::string between_files;
};

struct ActionsFixture : ::testing::Test {
    ActionsFixture()
        : console(&clock),
          dosfs(std::vector<platform::DriveMapping>{{'C', root.str()}, {'D', root.str()}}, root.str()),
          ui(console, clock),
          session(ui, dosfs, panes::dos_flavour()) {
        fs::create_directories(root.path() / "SRC");
        fs::create_directories(root.path() / "DST");
        session.pane1.path = "C:\\SRC";
        session.pane2.path = "C:\\DST";
        session.pane1.drive = session.pane2.drive = 3;
        clock.set(1992, 3, 5, 14, 7, 9);
        app::install_features(session);  // keys that reach the main loop act as in the program
    }

    ScratchDir root;
    platform::TestClock clock;
    RecordingConsole console;
    platform::DosFs dosfs;
    toolkit::Ui ui;
    panes::Session session;
    platform::TestPrinter printer;

    fs::path src(const std::string& name = "") const { return root.path() / "SRC" / name; }
    fs::path dst(const std::string& name = "") const { return root.path() / "DST" / name; }

    // Fills the pane's lists from its directory, unmarked, as a reading would.
    void load(panes::Pane& pane) {
        pane.dir_list.clear();
        pane.file_list.clear();
        platform::FindData d;
        std::unique_ptr<platform::FindHandle> h;
        auto rc = dosfs.find_first(pane.path + "\\*.*", 0x16, d, h);
        while (rc == platform::DosResult::ok) {
            if (d.name != "." && d.name != "..") {
                auto e = std::make_shared<panes::FileEntry>();
                e->attr = d.attr;
                e->time = d.time;
                e->date = d.date;
                e->size = d.size;
                e->name = d.name;
                e->host_name = d.host_name;
                e->id = d.id;
                (e->is_directory() ? pane.dir_list : pane.file_list).push_back(e);
            }
            rc = dosfs.find_next(*h, d);
        }
        std::sort(pane.file_list.begin(), pane.file_list.end(),
                  [](auto& a, auto& b) { return a->name < b->name; });
        pane.last_dir = static_cast<int>(pane.dir_list.size()) - 1;
        pane.last_file = static_cast<int>(pane.file_list.size()) - 1;
    }
    void load_both() {
        load(session.pane1);
        load(session.pane2);
    }

    panes::FileEntry* entry(panes::Pane& pane, const std::string& name) {
        for (auto& e : pane.file_list)
            if (e->name == name) return e.get();
        ADD_FAILURE() << "no entry " << name;
        return &missing;  // the test fails without crashing
    }
    panes::FileEntry missing;

    // Marks an entry and counts it as the pane display does.
    void mark(panes::Pane& pane, const std::string& name, char letter) {
        panes::FileEntry* e = entry(pane, name);
        e->mark = letter;
        panes::PaneStats& st = *pane.stats;
        switch (letter) {
            case 'C': ++st.copies; st.copy_bytes += e->size; break;
            case 'D': ++st.deletes; st.delete_bytes += e->size; break;
            case 'M': ++st.moves; st.move_bytes += e->size; break;
            case 'P': ++st.prints; break;
            case 'H': ++st.modes; break;
            case 'E': case 'N': ++st.crypts; break;
            case 'S': case 'U': ++st.squeezes; break;
            default: break;
        }
    }

    // The user does nothing for a long time: the checks between files find no key.
    void idle() { console.push_wait(100000000); }
    // A key that a prompt reads (a short pause first, so the check between files does not take it).
    void answer(int key) {
        console.push_wait(5);
        console.push_key(key);
    }

    // A left click that a prompt reads (after the same pause), at row and col of the screen.
    void answer_click(int row, int col) {
        console.push_wait(5);
        console.push_mouse({platform::MouseEvent::Kind::kClick, row, col, 0, false});
    }

    int run() {
        idle();
        return actions::process_marks(session, printer);
    }

    // Whether the screen showed text now or at any key read.
    bool seen(const std::string& text) const {
        for (int r = 1; r <= platform::kScreenRows; ++r)
            if (console.video().row_text(r).find(text) != std::string::npos) return true;
        for (const auto& sc : console.screens)
            if (sc.find(text) != std::string::npos) return true;
        return false;
    }
    // Seen at a key read, between two files, or at the end.
    bool shown(const std::string& text) const {
        return seen(text) || console.between_files.find(text) != std::string::npos;
    }
    // A typed field: its characters and Enter.
    void type(const std::string& text) {
        for (char c : text) answer(static_cast<unsigned char>(c));
        answer(keys::Enter);
    }
    // The password and its validation.
    void password(const std::string& pw) {
        type(pw);
        type(pw);
    }
    // The screen at the n-th key read (0-based), one line per row.
    std::string screen_at_key(size_t n) const { return n < console.screens.size() ? console.screens[n] : ""; }
};

}  // namespace kelpo::testing
