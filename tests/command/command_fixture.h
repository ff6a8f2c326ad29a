// A session over two temporary drives (C: and D:, both empty at first) whose children are played
// by a test starter; lines are typed into the command field as a user types them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/features.h"
#include "panes/directory.h"
#include "panes/main_loop.h"
#include "panes/session.h"
#include "platform/child_process.h"
#include "platform/dosfs/dosfs.h"
#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::testing {

namespace fs = std::filesystem;

// Sets up a temporary directory tree, maps two of its subdirectories as drives C: and D:, and
// drives a session over them with scripted keys and a test clock. A test writes its files, calls
// read_panes() so that the lists match the disk, queues input through type() or step(), and then
// inspects panes, screen rows or children.starts. The children are recorded by the starter, so a
// test can check what would have been run.
class CommandFixture : public ::testing::Test {
protected:
    CommandFixture()
        : root_(make_root()),
          console(&clock),
          dosfs(std::vector<platform::DriveMapping>{{'C', c().string()}, {'D', d().string()}}, c().string()),
          ui(console, clock),
          session(ui, dosfs, panes::dos_flavour()) {
        clock.set(1993, 6, 15, 10, 0, 0);
        session.comspec = "/bin/sh";
        session.pane1.path = session.pane2.path = session.start_path = "C:\\";
        session.pane1.drive = session.pane2.drive = 3;
        session.enter_pane_mode_first = false;
        app::install_features(session, children);
    }
    ~CommandFixture() override {
        std::error_code ec;
        // A directory whose owner may not write to it cannot be emptied, so the owner's rights are
        // added back before remove_all.
        for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it)
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    static fs::path make_root() {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's tree.
        fs::path p = fs::temp_directory_path() / ("kelpo-command-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p / "c");
        fs::create_directories(p / "d");
        return p;
    }
    fs::path c(const std::string& rel = "") const { return rel.empty() ? root_ / "c" : root_ / "c" / rel; }
    fs::path d(const std::string& rel = "") const { return rel.empty() ? root_ / "d" : root_ / "d" / rel; }

    static void write(const fs::path& p, const std::string& content = "x") {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Both panes read from disk as start-up reads them (pane 2 sharing while the paths agree).
    void read_panes() {
        // Calling this again inside a test also drops the marks set so far and makes pane 1
        // active, which the tables of cases rely on.
        session.active_pane = &session.pane1;
        panes::read_directory(session, session.pane2, session.pane2.path);
        panes::read_directory(session, session.pane1, session.pane1.path);
        if (session.pane1.path == session.pane2.path) panes::copy_pane1_to_pane2(session);
    }
    // Types the line in the command field and ends it with Enter; then any further keys.
    void type(const std::string& line, std::initializer_list<int> then = {}) {
        // Answers to a question must be queued before step(), because the command asks while that
        // one step is running.
        console.push_text(line);
        console.push_key(keys::Enter);
        for (int k : then) console.push_key(k);
        step();
    }
    void step() {
        try {
            // Running out of scripted keys ends the step quietly; a test that needs to know
            // whether its keys were taken checks console.script_empty().
            panes::main_loop_step(session);
        } catch (const platform::ScriptExhausted&) {
        }
    }
    // Searches by the DOS name, directories before files. The entry stays owned by the pane's
    // list, so fetch it again after a read.
    panes::FileEntry* entry(const panes::Pane& p, const std::string& name) const {
        for (const auto& list : {&p.dir_list, &p.file_list})
            for (const auto& e : *list)
                if (e->name == name) return e.get();
        return nullptr;
    }
    // '?' means that the entry is not listed, as opposed to ' ' for one that is listed without a
    // mark.
    char mark_of(const std::string& name) const {
        panes::FileEntry* e = entry(*session.active_pane, name);
        return e ? e->mark : '?';
    }
    std::string row(int r) const { return console.video().row_text(r); }
    bool row_has(int r, const std::string& t) const { return row(r).find(t) != std::string::npos; }

    // Declared first because members are initialised in this order and dosfs is built from c() and
    // d(), which need root_.
    fs::path root_;
    platform::TestClock clock;
    platform::HeadlessConsole console;
    platform::DosFs dosfs;
    toolkit::Ui ui;
    panes::Session session;
    platform::TestStarter children;
};

}  // namespace kelpo::testing
