// The one table that turns host errno values into DOS results, and the device errors among
// them that go to the critical-error handler before the caller sees them.
#include <cctype>
#include <cerrno>

#include "platform/dosfs/dosfs.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

// Turns a failed host call into a DosResult and gives device failures a chance to be retried. An
// errno is looked up in the table, and the operation hands the result back to guarded_on, which
// the guarded overloads call once they know the drives. There device_error_of picks out the
// results that concern a device, and the handler in device_errors_ decides whether the operation
// runs again. All other results, success included, go straight to the caller.
struct ErrnoMapping {
    int err;
    DosResult on_read;   // also every operation that is no transfer
    DosResult on_write;
};

// Only EIO differs between the two columns, so the side a caller passes matters for that errno
// alone.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, DosResult::file_not_found, DosResult::file_not_found},
    {ENOTDIR, DosResult::path_not_found, DosResult::path_not_found},
    {ELOOP, DosResult::path_not_found, DosResult::path_not_found},
    {ENAMETOOLONG, DosResult::path_too_long, DosResult::path_too_long},
    {EACCES, DosResult::access_denied, DosResult::access_denied},
    {EPERM, DosResult::access_denied, DosResult::access_denied},
    {EISDIR, DosResult::access_denied, DosResult::access_denied},
    {ENOTEMPTY, DosResult::access_denied, DosResult::access_denied},
    {EINVAL, DosResult::access_denied, DosResult::access_denied},
    {EEXIST, DosResult::file_exists, DosResult::file_exists},
    {EROFS, DosResult::write_protected, DosResult::write_protected},
    {EIO, DosResult::read_fault, DosResult::write_fault},
    // A write error, but no device's: the disk is fine.
    {EFBIG, DosResult::file_too_large, DosResult::file_too_large},
    {ENOSPC, DosResult::disk_full, DosResult::disk_full},
    {EDQUOT, DosResult::disk_full, DosResult::disk_full},
    {EMFILE, DosResult::too_many_open, DosResult::too_many_open},
    {ENFILE, DosResult::too_many_open, DosResult::too_many_open},
    {EBADF, DosResult::invalid_handle, DosResult::invalid_handle},
    {ENOMEM, DosResult::out_of_memory, DosResult::out_of_memory},
    {EXDEV, DosResult::not_same_device, DosResult::not_same_device},
    {EBUSY, DosResult::sharing_violation, DosResult::sharing_violation},
    {ETXTBSY, DosResult::sharing_violation, DosResult::sharing_violation},
    {ENODEV, DosResult::drive_not_ready, DosResult::drive_not_ready},
    {ENXIO, DosResult::drive_not_ready, DosResult::drive_not_ready},
    {ENOMEDIUM, DosResult::drive_not_ready, DosResult::drive_not_ready},
    {ESTALE, DosResult::drive_not_ready, DosResult::drive_not_ready},
    {ENOTCONN, DosResult::drive_not_ready, DosResult::drive_not_ready},
    {EHOSTDOWN, DosResult::drive_not_ready, DosResult::drive_not_ready},
};

}  // namespace

DosResult dos_result_from_errno(int err, IoSide side) {
    for (const ErrnoMapping& m : kErrnoTable)
        if (m.err == err) return side == IoSide::read ? m.on_read : m.on_write;
    // An errno not in the table, even 0, still comes out as a failure, so call this only after a
    // call has failed.
    return DosResult::access_denied;
}

// Gives nullopt for ok and for failures such as disk_full, which the caller gets without the
// handler being asked. The result can overrule side: write_protected is reported as writing even
// when side is read, and read_fault as reading even when side is write. Only drive_not_ready keeps
// the side passed in.
std::optional<DeviceError> device_error_of(DosResult r, int drive, DiskArea area, IoSide side) {
    DeviceError e;
    e.drive = drive;
    e.area = area;
    e.writing = side == IoSide::write;
    switch (r) {
        case DosResult::write_protected: e.code = 0; e.writing = true; break;
        case DosResult::drive_not_ready: e.code = 2; break;
        case DosResult::write_fault: e.code = 10; e.writing = true; break;
        case DosResult::read_fault: e.code = 11; e.writing = false; break;
        default: return std::nullopt;
    }
    return e;
}

namespace {

// Drives count from 1: "c:\x" gives 'C' - 'A' + 1 = 3. A path without a drive letter belongs to
// the current drive.
int drive_of(const DosFs& fs, const EntryName& where) {
    const std::string& p = where.path;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])))
        return upper_ascii(int{static_cast<unsigned char>(p[0])}) - 'A' + 1;
    return fs.current_drive();
}

}  // namespace

DosResult DosFs::guarded(int drive, DiskArea area, IoSide side, const std::function<DosResult()>& op) {
    return guarded_on(drive, drive, area, side, op);
}

DosResult DosFs::guarded(const EntryName& where, DiskArea area, IoSide side, const std::function<DosResult()>& op) {
    // Worked out once, before the first run, so that each retry reports the same drive.
    int drive = drive_of(*this, where);
    return guarded_on(drive, drive, area, side, op);
}

// For an operation across two drives: from A: to C:, a read_fault names drive 1 and a write_fault
// drive 3.
DosResult DosFs::guarded(const EntryName& read_from, const EntryName& write_to, DiskArea area,
                         const std::function<DosResult()>& op) {
    return guarded_on(drive_of(*this, read_from), drive_of(*this, write_to), area, IoSide::write, op);
}

DosResult DosFs::guarded_on(int read_drive, int write_drive, DiskArea area, IoSide side,
                            const std::function<DosResult()>& op) {
    // op may run many times, as there is no limit on retries, so it must be able to start over
    // after a failed run.
    for (;;) {
        DosResult r = op();
        // With no handler set, op runs exactly once.
        if (!device_errors_) return r;
        std::optional<DeviceError> e =
            device_error_of(r, r == DosResult::read_fault ? read_drive : write_drive, area, side);
        if (!e) return r;
        // Nothing stays open on the drive while the user sees to it, and whatever changes
        // meanwhile (a disk made writable, a mount back) is seen afresh.
        pause_holds();
        // Any answer but retry hands the caller the result of the last run unchanged.
        if (device_errors_(*e) != DeviceAnswer::retry) return r;
    }
}

}  // namespace kelpo::platform
