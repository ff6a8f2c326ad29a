// A console for a program that runs on a thread of its own (a NetBIOS server): keys typed from
// the test's thread, and what the server window's rows (10 to 15) showed at each update.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>

#include "platform/terminal/console.h"

namespace kelpo::testing {

class TypedConsole : public platform::Console {
public:
    void type(std::initializer_list<int> keys) {
        std::lock_guard<std::mutex> lock(mu_);
        for (int k : keys) keys_.push_back(k);
        cv_.notify_all();
    }
    void update() override {
        std::lock_guard<std::mutex> lock(mu_);
        std::string rows;
        for (int r = 10; r <= 15; ++r) rows += video().row_text(r) + "\n";
        if (rows != window_) window_ = rows, history_ += rows;
    }
    bool poll_key(int timeout_ms) override {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !keys_.empty(); });
    }
    int read_key() override {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return !keys_.empty(); });
        int k = keys_.front();
        keys_.pop_front();
        return k;
    }
    bool take_break() override { return false; }
    std::string history() {
        std::lock_guard<std::mutex> lock(mu_);
        return history_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<int> keys_;
    std::string window_, history_;
};

}  // namespace kelpo::testing
