// The one table that turns host errno values into DOS results.
#include <cerrno>

#include "platform/dosfs.h"

namespace kelpo::platform {
namespace {

// Translates a failed host call's errno into the DosResult to report. Each row holds two results
// because the same errno can mean different things to a reader and a writer, and
// dos_result_from_errno picks one by the IoSide of the call that failed.
struct ErrnoMapping {
    int err;
    DosResult on_read;   // also every operation that is no transfer
    DosResult on_write;
};

// EIO is the one row whose two results differ; EFBIG gives write_fault on both sides. ENOENT
// yields file_not_found, so code that knows a directory was missing has to return path_not_found
// itself, as Impl::lookup does.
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
    {EFBIG, DosResult::write_fault, DosResult::write_fault},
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

// Call it with the errno of a call that has just failed, before another call can change it. EIO
// gives read_fault for IoSide::read and write_fault otherwise.
DosResult dos_result_from_errno(int err, IoSide side) {
    for (const ErrnoMapping& m : kErrnoTable)
        if (m.err == err) return side == IoSide::read ? m.on_read : m.on_write;
    // An errno without a row ends here, and so would 0: this function has no way to answer ok.
    return DosResult::access_denied;
}

}  // namespace kelpo::platform
