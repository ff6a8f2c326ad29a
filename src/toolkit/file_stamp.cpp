// Date and time texts of the panes turned into packed values and set on a file; the path of a
// drive's current directory.
#include "toolkit/file_stamp.h"

namespace kelpo::toolkit {
namespace {

using platform::DosResult;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at text[from, from + width): leading blanks skipped, read up to the first
// character that is no digit; -1 when there is no digit.
int number_at(std::string_view text, size_t from, size_t width) {
    if (from >= text.size()) return -1;
    std::string_view part = text.substr(from, width);
    size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    if (i == part.size() || !is_digit(part[i])) return -1;
    int v = 0;
    for (; i < part.size() && is_digit(part[i]); ++i) v = v * 10 + (part[i] - '0');
    return v;
}

// The year from position 6 on: two digits 80-99 are 19xx and 00-79 are 20xx; three digits are
// the year less 1900 ("100" is 2000); four digits the year itself. The panes show the years from
// 2000 on as '0' + (year - 1900) / 10 and a digit (":0" for 2000), which reads back too.
int year_at(std::string_view text, size_t from) {
    size_t i = from;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i + 1 < text.size() && text[i] > '9' && text[i] <= '0' + 20 && is_digit(text[i + 1]))
        return 1900 + (text[i] - '0') * 10 + (text[i + 1] - '0');
    size_t digits = 0;
    int v = 0;
    for (; i < text.size() && is_digit(text[i]) && digits < 4; ++i, ++digits) v = v * 10 + (text[i] - '0');
    if (digits == 0) return -1;
    if (digits <= 2) return v < 80 ? 2000 + v : 1900 + v;
    if (digits == 3) return 1900 + v;
    return v;
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool parse_date_text(std::string_view text, uint16_t& packed) {
    int month = number_at(text, 0, 3);
    int day = number_at(text, 3, 3);
    int year = year_at(text, 6);
    if (month < 1 || month > 12 || year < 1980 || year > 2107) return false;
    if (day < 1 || day > platform::days_in_month(year, month)) return false;
    packed = platform::pack_dos_date(year, month, day);
    return true;
}

bool parse_time_text(std::string_view text, uint16_t& packed) {
    int hour = number_at(text, 0, 3);
    int minute = number_at(text, 3, 3);
    if (hour < 0 || minute < 0) return false;
    bool pm = text.size() >= 7 && (text[5] == 'p' || text[5] == 'P') && (text[6] == 'm' || text[6] == 'M');
    // The panes show noon to 12:59 as 12:xxam; 12:xxpm means the same, never hour 24.
    if (pm && hour < 12) hour += 12;
    if (hour > 23 || minute > 59) return false;
    packed = platform::pack_dos_clock(hour, minute);
    return true;
}

DosResult set_file_stamp(platform::DosFs& fs, const platform::EntryName& path, std::string_view date_text,
                         std::string_view time_text, uint16_t& out_date, uint16_t& out_time) {
    uint16_t file_date = 0, file_time = 0;
    DosResult r = fs.get_stamp(path, file_date, file_time);
    if (r != DosResult::ok) return r;
    DosResult result = DosResult::ok;
    uint16_t date = out_date != 0 ? out_date : file_date;
    uint16_t time = out_time != 0 ? out_time : file_time;
    if (!blank(date_text) && !parse_date_text(date_text, date)) {
        date = file_date;
        result = DosResult::invalid_data;
    }
    if (!blank(time_text) && !parse_time_text(time_text, time)) {
        time = file_time;
        result = DosResult::invalid_data;
    }
    r = fs.set_stamp(path, date, time);
    if (r != DosResult::ok) {
        out_date = file_date;
        out_time = file_time;
        return r;
    }
    out_date = date;
    out_time = time;
    return result;
}

DosResult drive_path(platform::DosFs& fs, int drive, std::string& out) {
    out = fs.drive_path(drive);
    return fs.drive_valid(drive) ? DosResult::ok : DosResult::invalid_drive;
}

}  // namespace kelpo::toolkit
