// The print pass and the printing of one file as text: pages of 66 lines with a four-line
// header, lines cut at 80 characters, CR LF line ends and one form feed after the file.
#include <cstdio>

#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/edit_fields.h"
#include "panes/pane_display.h"
#include "toolkit/text.h"

namespace kelpo::actions {

namespace {

constexpr int kPageLength = 66;
constexpr int kBottomMargin = 4;
constexpr int kLinesPerPage = kPageLength - kBottomMargin;  // header included
constexpr size_t kPrintWidth = 80;

// Lines of a file of the DOS view: at most 80 characters each; the line end (LF or CR LF) is
// dropped. A line of exactly 80 characters does not add an empty line after it.
class LineReader {
public:
    LineReader(platform::DosFs& fs, platform::FileHandle& file) : fs_(fs), file_(file) {}

    bool next(std::string& line) {
        line.clear();
        if (peek(0) < 0) return false;
        while (line.size() < kPrintWidth) {
            int c = peek(0);
            if (c < 0) break;
            ++pos_;
            if (c == '\n') break;
            line += static_cast<char>(c);
        }
        if (line.size() == kPrintWidth) {
            if (peek(0) == '\n') ++pos_;
            else if (peek(0) == '\r' && peek(1) == '\n') pos_ += 2;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

private:
    // The character k places ahead, or -1 at the end of the file (a read error ends it too).
    int peek(size_t k) {
        while (pos_ + k >= buf_.size() && !eof_) {
            buf_.erase(0, pos_);
            pos_ = 0;
            size_t have = buf_.size();
            buf_.resize(have + 65536);
            size_t got = 0;
            if (fs_.read_file(file_, buf_.data() + have, 65536, got) != platform::DosResult::ok) got = 0;
            buf_.resize(have + got);
            if (got == 0) eof_ = true;
        }
        return pos_ + k < buf_.size() ? static_cast<unsigned char>(buf_[pos_ + k]) : -1;
    }

    platform::DosFs& fs_;
    platform::FileHandle& file_;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
};

void lay(std::string& line, size_t at, std::string_view text) {
    for (size_t i = 0; i < text.size() && at + i < line.size(); ++i) line[at + i] = text[i];
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%.2d", v % 100);
    return b;
}

// Collects the job's bytes and hands them to the printer in large pieces.
class JobWriter {
public:
    explicit JobWriter(platform::Printer& p) : printer_(p) {}
    void line(std::string_view text) {
        out_ += text;
        out_ += "\r\n";
        if (out_.size() >= 65536) flush();
    }
    void raw(std::string_view text) { out_ += text; }
    void flush() {
        if (!out_.empty() && !printer_.write(out_)) ok_ = false;
        out_.clear();
    }
    bool ok() const { return ok_; }

private:
    platform::Printer& printer_;
    std::string out_;
    bool ok_ = true;
};

}  // namespace

int print_file(panes::Session& s, platform::Printer& printer, const platform::EntryName& file_name) {
    platform::LocalTime now = s.ui.system_clock.now();
    std::string today = two(now.month) + "/" + two(now.day) + "/" + two(now.year);
    std::string clock = two(now.hour) + ":" + two(now.minute) + ":" + two(now.second);

    platform::FindData found;
    if (s.fs.entry_info(file_name, found, true) != platform::DosResult::ok) return kPrintCannotOpen;
    const std::string& name = found.name;
    std::unique_ptr<platform::FileHandle> file;
    if (s.fs.open_file(file_name, platform::OpenMode::read, file) != platform::DosResult::ok) return kPrintCannotOpen;

    std::string file_date = panes::pane_date_text(found.date);
    std::string file_time = panes::pane_time_text(found.time);
    std::string size_text = toolkit::format_figure(found.size, 10);

    if (!printer.begin_job()) {
        s.fs.close_file(file);
        return kPrinterFault;
    }
    JobWriter job(printer);
    LineReader reader(s.fs, *file);
    int page = 0;
    bool more = true;
    std::string text;
    while (more) {
        ++page;
        std::string l1(kPrintWidth, ' '), l2(kPrintWidth, ' '), l3(kPrintWidth, ' ');
        lay(l1, 0, "File    :");
        lay(l1, 10, name);
        lay(l1, 69, "Page :");
        lay(l1, 76, std::to_string(page));
        lay(l2, 0, "Size    :");
        lay(l2, 10, size_text);
        lay(l3, 0, "Created :");
        lay(l3, 10, file_date);
        lay(l3, 19, file_time);
        lay(l3, 63, today);
        lay(l3, 72, clock);
        job.line(l1);
        job.line(l2);
        job.line(l3);
        job.line("");
        int count = 4;
        while (count < kLinesPerPage) {
            if (!reader.next(text)) {
                more = false;
                break;
            }
            job.line(text);
            ++count;
        }
        if (more)
            for (int i = 0; i < kBottomMargin; ++i) job.line("");
    }
    job.raw("\f");
    job.flush();
    s.fs.close_file(file);
    bool ended = printer.end_job();
    return job.ok() && ended ? 0 : kPrinterFault;
}

PassResult print_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& path) {
    ProcessingState& st = mp.state;
    if (pane.last_file < 0) return PassResult::done;
    ProgressWindow window(mp, " Printing ", true);
    int total = pane.stats->prints;
    int ordinal = 0;
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        if (entry.mark != 'P') continue;
        ++ordinal;
        write_progress_line(mp, "Printing" + toolkit::format_figure(static_cast<uint64_t>(ordinal), 6) + " of" +
                                    toolkit::format_figure(static_cast<uint64_t>(std::max(total, 0)), 6) + " :" +
                                    entry.name);
        // A file that cannot be opened is passed over without a message. A printer command that
        // ran and failed is a device error: the user may see to the printer and print again.
        int printed = print_file(mp.s, mp.printer, entry_name(path, entry));
        while (printed == kPrinterFault && mp.printer.fault_after_start() &&
               mp.s.fs.report_device_error(platform::kPrinterDeviceError) == platform::DeviceAnswer::retry)
            printed = print_file(mp.s, mp.printer, entry_name(path, entry));
        if (printed == kPrinterFault) write_progress_error(mp, "Printer error.");
        entry.mark = ' ';
        if (check_stop_key(mp)) {
            window.close();
            return PassResult::stopped;
        }
    }
    window.finish();
    return PassResult::done;
}

}  // namespace kelpo::actions
