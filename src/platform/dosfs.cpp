// Placeholder bodies; the DOS file-system view is being written.
#include "platform/dosfs.h"

#include <cstdlib>

namespace kelpo::platform {

// Holds the drive map and the current drive number, the only state behind the view. The drive
// methods work from these two fields, with drives numbered from 1 for A. The file, directory and
// search methods touch neither: each returns a fixed result and sets its output arguments, where
// it sets them at all, to empty or zero values.
struct DosFs::Impl {
    std::vector<DriveMapping> drives;
    int current = 3;
};

// Takes the map over by move; the start directory has no influence on the current drive.
DosFs::DosFs(std::vector<DriveMapping> drives, const std::string&) : impl_(std::make_unique<Impl>()) {
    impl_->drives = std::move(drives);
}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
DosFs::~DosFs() = default;
std::unique_ptr<DosFs> DosFs::from_environment() {
    return std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', "/"}}, "/");
}
std::vector<DriveMapping> DosFs::parse_drive_map(std::string_view, std::vector<std::string>*) { return {}; }
// A letter becomes a number by its distance from 'A' plus 1, so 'C' gives 3. Letters must be upper
// case: 'c' would give 35 and never match drive 3.
bool DosFs::drive_valid(int drive) const {
    for (auto& d : impl_->drives)
        if (d.letter - 'A' + 1 == drive) return true;
    return false;
}
int DosFs::current_drive() const { return impl_->current; }
DosResult DosFs::select_drive(int drive) {
    // Tested before the assignment, so a refused drive leaves the current one as it was.
    if (!drive_valid(drive)) return DosResult::invalid_drive;
    impl_->current = drive;
    return DosResult::ok;
}
DosResult DosFs::current_directory(int, std::string& out) const { out.clear(); return DosResult::ok; }
// The reverse of the numbering in drive_valid: 3 gives 'A' + 2, hence "C:\". The map is not
// consulted, so an unmapped drive gets a path too.
std::string DosFs::drive_path(int drive) const { return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\"; }
DosResult DosFs::change_directory(std::string_view) { return DosResult::ok; }
std::string DosFs::make_absolute(std::string_view p) const { return std::string(p); }
// The handle and the found entry are left untouched, so callers must go by the result alone.
DosResult DosFs::find_first(std::string_view, uint8_t, FindData&, std::unique_ptr<FindHandle>&) { return DosResult::no_more_files; }
DosResult DosFs::find_next(FindHandle&, FindData&) { return DosResult::no_more_files; }
DosResult DosFs::volume_info(int, VolumeInfo& out) const { out = {}; return DosResult::ok; }
DosResult DosFs::get_attributes(std::string_view, uint8_t& a) const { a = 0; return DosResult::file_not_found; }
DosResult DosFs::set_attributes(std::string_view, uint8_t) { return DosResult::file_not_found; }
DosResult DosFs::get_stamp(std::string_view, uint16_t&, uint16_t&) const { return DosResult::file_not_found; }
DosResult DosFs::set_stamp(std::string_view, uint16_t, uint16_t) { return DosResult::file_not_found; }
DosResult DosFs::make_directory(std::string_view) { return DosResult::access_denied; }
DosResult DosFs::remove_directory(std::string_view) { return DosResult::access_denied; }
DosResult DosFs::remove_file(std::string_view) { return DosResult::access_denied; }
DosResult DosFs::rename(std::string_view, std::string_view) { return DosResult::access_denied; }
DosResult DosFs::open_file(std::string_view, OpenMode, std::unique_ptr<FileHandle>&) { return DosResult::file_not_found; }
DosResult DosFs::create_file(std::string_view, std::unique_ptr<FileHandle>&) { return DosResult::access_denied; }
// The count is zeroed along with the fault, so a caller that adds it up adds nothing.
DosResult DosFs::read_file(FileHandle&, void*, size_t, size_t& got) { got = 0; return DosResult::read_fault; }
DosResult DosFs::write_file(FileHandle&, const void*, size_t, size_t& put) { put = 0; return DosResult::write_fault; }
// Resetting destroys the handle and leaves the caller's pointer null; a pointer that is already
// null is fine.
DosResult DosFs::close_file(std::unique_ptr<FileHandle>& f) { f.reset(); return DosResult::ok; }
std::optional<std::string> DosFs::host_path(std::string_view) const { return std::nullopt; }
bool DosFs::same_file(std::string_view, std::string_view) const { return false; }
std::array<uint8_t, 43> to_search_record(const FindData&) { return {}; }
FindData from_search_record(const std::array<uint8_t, 43>&) { return {}; }
// 33 is 1 x 32 + 1 with a year offset of 0: January 1, 1980, at midnight. A date of 0 would have
// month and day 0, which is no calendar day.
void pack_dos_time(int64_t, uint16_t& date, uint16_t& time) { date = 33; time = 0; }
int64_t unpack_dos_time(uint16_t, uint16_t) { return 0; }
std::string dos_alias(std::string_view host_name) { return std::string(host_name); }
bool is_valid_83(std::string_view) { return true; }

}  // namespace kelpo::platform
