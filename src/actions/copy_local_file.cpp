// The copy engine: copy_data moves the bytes (copy_file_range, holes kept) in slices, so that
// the caller hears of a long file's progress between them; the output is a work file of the
// DOS view that commit_output puts in place.
#include "actions/copy_local_file.h"

#include <algorithm>
#include <memory>

namespace kelpo::actions {

using platform::DosResult;
using platform::FileHandle;

namespace {

constexpr uint64_t kCopySlice = 8u << 20;  // bytes between two progress calls

using platform::DiskArea;
using platform::IoSide;

// The bytes of the input to the output: kCopyOk, kCopyReadInput or kCopyWrite. A device error
// on the way is put to the user, and a retry goes on from where the copy stopped.
int copy_bytes(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output, FileHandle& in,
               FileHandle& out, const WorkProgress& progress) {
    // Up to the size the input has now (asking for no more spares copy_data a probe past the
    // end); then, where the copy took more than one slice, again while the input grew
    // meanwhile, so a file being written is copied to its end as a read loop would, never cut
    // short at the size it had when it opened. A file copied in one go is taken as it was when
    // it opened, as cp takes it.
    uint64_t total = 0;
    auto slice = [&](uint64_t want, uint64_t& got) {
        got = 0;
        DosResult r = fs.guarded(input, output, DiskArea::data, [&] {
            uint64_t part = 0;
            DosResult step = fs.copy_data(in, out, want - got, part);
            got += part;
            return step;
        });
        total += got;
        if (r == DosResult::read_fault) return kCopyReadInput;
        return r == DosResult::ok ? kCopyOk : kCopyWrite;
    };
    for (int slices = 0;; ) {
        uint64_t size = 0;
        if (fs.guarded(input, DiskArea::data, IoSide::read, [&] { return fs.file_size(in, size); }) != DosResult::ok)
            return kCopyReadInput;
        if (total >= size) break;
        while (total < size) {
            ++slices;
            uint64_t want = std::min(kCopySlice, size - total), got = 0;
            if (int r = slice(want, got); r != kCopyOk) return r;
            if (got < want) return kCopyOk;  // the input became shorter
            // Between slices: a file of one slice is done before anyone could be told.
            if (progress && total < size) progress(total);
        }
        if (slices == 1) break;
    }
    // A size that may say less than the file holds (the kernel's own files): on to the end.
    if (!fs.size_may_be_short(in)) return kCopyOk;
    for (;;) {
        uint64_t got = 0;
        if (int r = slice(kCopySlice, got); r != kCopyOk) return r;
        if (got < kCopySlice) return kCopyOk;
        if (progress) progress(total);
    }
}

}  // namespace

int copy_local_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                    const CopyOptions& options, const WorkProgress& progress) {
    std::unique_ptr<FileHandle> in;
    if (fs.guarded(input, DiskArea::directory, IoSide::read,
                   [&] { return fs.open_file(input, platform::OpenMode::read, in); }) != DosResult::ok)
        return kCopyOpenInput;
    // An output that is the input itself (both panes on one directory, or one directory reached
    // by two paths) is never replaced: the rename would take the input's name. Without replace
    // the rename never takes an existing name anyway.
    if (options.replace && fs.same_file(*in, output)) return kCopyOpenOutput;
    std::unique_ptr<FileHandle> out;  // dropped unfinished, it takes its work file with it
    platform::OutputFrom from{in.get(), options.move ? platform::OutputFrom::Role::move : platform::OutputFrom::Role::copy};
    if (fs.guarded(output, DiskArea::directory, IoSide::write, [&] { return fs.create_output(output, out, from); }) !=
        DosResult::ok)
        return kCopyOpenOutput;

    int result = copy_bytes(fs, input, output, *in, *out, progress);
    if (result != kCopyOk) return result;
    if (fs.guarded(output, DiskArea::directory, IoSide::write, [&] { return fs.copy_file_times(*in, *out); }) !=
        DosResult::ok)
        return kCopyCloseOutput;
    if (fs.close_file(in) != DosResult::ok) return kCopyCloseInput;
    // Not retried: the commit gives up the handle whatever its result.
    DosResult r = fs.commit_output(out, {options.replace, options.attr});
    if (r == DosResult::ok) return kCopyOk;
    return r == DosResult::file_exists || r == DosResult::access_denied ? kCopyOpenOutput : kCopyCloseOutput;
}

}  // namespace kelpo::actions
