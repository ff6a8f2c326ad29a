// The DOS file-system view of the host: drive letters mapped to host directories, a current
// directory per drive, DOS paths resolved one component at a time below a drive's root, 8.3 names
// and stable aliases, attribute bits, packed dates, directory search and volume figures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::platform {

enum DosAttr : uint8_t {
    kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrVolume = 0x08,
    kAttrDirectory = 0x10, kAttrArchive = 0x20, kAttrShareable = 0x80
};

// DOS-style result codes; host errno values map onto these.
enum class DosResult : int {
    ok = 0,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open = 4,
    access_denied = 5,
    invalid_handle = 6,
    out_of_memory = 8,
    invalid_data = 13,       // a date or time text that names no possible moment
    invalid_drive = 15,
    current_directory = 16,  // removing the current directory
    not_same_device = 17,
    no_more_files = 18,
    write_protected = 19,
    drive_not_ready = 21,
    write_fault = 29,
    read_fault = 30,
    sharing_violation = 32,
    entry_changed = 34,      // the name leads to another file than the one listed (DOS: wrong disk)
    disk_full = 39,
    file_exists = 80,
    path_too_long = 206,
    file_too_large = 223,    // past the file-size limit (ulimit -f) or what the file system holds
};

// Which side of a transfer failed; EIO becomes a read or a write fault by it.
enum class IoSide { read, write };
// The DOS result for a host errno value (one table for the whole view).
DosResult dos_result_from_errno(int err, IoSide side = IoSide::read);

// A device error as DOS hands it to its critical-error handler: the drive, the error code of the
// handler's table (0 write-protected, 2 drive not ready, 9 printer out of paper, 10 write fault,
// 11 read fault), reading or writing, and the disk area the operation worked on.
enum class DiskArea : uint8_t { system = 0, fat = 1, directory = 2, data = 3 };
struct DeviceError {
    int drive = 0;  // 1 = A
    int code = 0;
    bool writing = false;
    DiskArea area = DiskArea::data;
    bool other_device = false;  // a printer, not a disk: no drive or area, and retry is the answer
};
// The printer's: "Printer out of paper", another device than a disk.
inline constexpr DeviceError kPrinterDeviceError{0, 9, true, DiskArea::system, true};
enum class DeviceAnswer { retry, ignore };
// Asked for every device error of a guarded operation; may end the program instead of answering.
using DeviceErrorHandler = std::function<DeviceAnswer(const DeviceError&)>;
// The device error that a result stands for (write-protected, drive not ready, read or write
// fault), or nullopt for an ordinary failure. side says whether a not-ready drive was written to.
std::optional<DeviceError> device_error_of(DosResult r, int drive, DiskArea area, IoSide side);

inline constexpr size_t kMaxDosPath = 63;  // "X:\..." of a directory
inline constexpr int kDriveCount = 26;     // drives 1 to 26, A: to Z:

// Which file a directory entry is: the device, inode and kind of the name itself (of a link,
// the link's own), as a listing saw it (the kind tells apart an inode number that a new entry of
// another kind took meanwhile). Not known (0) for an entry that no listing showed.
struct FileId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint32_t kind = 0;  // the file type bits of the mode
    bool known() const { return ino != 0; }
    bool operator==(const FileId&) const = default;
};

// One found directory entry, as the 43-byte search record carries it (and, beside the record,
// what the host tells of it).
struct FindData {
    uint8_t attr = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint64_t size = 0;     // 64-bit inside; the record carries it capped at FFFFFFFFh
    std::string name;      // DOS 8.3 name, upper case (or the alias)
    std::string host_name; // the name on the host
    FileId id;             // the name itself
    bool is_link = false;  // the name is a symbolic link
    uint32_t links = 1;    // names of the file (of a link: of the link)
};
// The search record: 21 reserved bytes, attribute, time, date, size (little-endian), name.
std::array<uint8_t, 43> to_search_record(const FindData& d);
FindData from_search_record(const std::array<uint8_t, 43>& r);

// One entry of a directory as a walk of directory trees takes it: its kind and size, no
// attribute bits. A link counts as what it leads to beneath the root (is_link set); one that
// leads outside or nowhere is a file of size 0.
struct ScanEntry {
    std::string name;       // DOS name
    std::string host_name;  // the name on the host
    bool is_dir = false;
    bool is_link = false;
    uint64_t size = 0;      // of a file
    FileId id;              // of a file (not known for a directory or a link)
};

struct VolumeInfo {
    uint64_t bytes_per_cluster = 0;
    uint64_t total_clusters = 0;
    uint64_t free_clusters = 0;
    uint64_t total_bytes() const { return bytes_per_cluster * total_clusters; }
    uint64_t free_bytes() const { return bytes_per_cluster * free_clusters; }
};

struct DriveMapping {
    char letter;            // 'A'-'Z'
    std::string host_root;  // absolute host directory, no trailing '/' (except "/")
};

// An open directory search.
class FindHandle {
public:
    virtual ~FindHandle() = default;
};

// An open file. Dropping the handle closes the file; close_file reports the close's result.
class FileHandle {
public:
    virtual ~FileHandle() = default;
};

enum class OpenMode { read, write, read_write };
// replace: an existing file is emptied (DOS create); new_only: an existing file is file_exists.
enum class CreateMode { replace, new_only };
enum class SeekFrom { start, current, end };

// Names one entry for the view's operations. From text (a DOS path as typed, "C:\DIR\NOTES.TXT")
// the last name is looked up among its directory's DOS names when it is used. From a listing
// (EntryName::in) it is the directory's DOS path and the host name the listing read, so that no
// change of aliases in that directory can redirect what is done to the entry.
struct EntryName {
    EntryName(const char* dos_path) : path(dos_path) {}
    EntryName(std::string_view dos_path) : path(dos_path) {}
    EntryName(const std::string& dos_path) : path(dos_path) {}
    static EntryName in(std::string_view dos_dir, std::string_view host_name, FileId listed = {}) {
        EntryName e(dos_dir);
        e.host = host_name;
        e.listed = listed;
        return e;
    }
    std::string path;  // the whole DOS path; the directory's when host is set
    std::string host;  // empty: the last component of path is a DOS name
    // The file the listing showed there, when known: removing the entry, and an output that
    // replaces it, act only while the name still leads to that file (else entry_changed).
    FileId listed;
};

// What an output is made from (create_output), for its permissions. A copy takes the file's
// permission bits less the umask's, as cp does; an output that takes the file's place (a move,
// or an output in place, whose target is that file itself) keeps its mode, owner and group
// (where the process may set them) and its other extended attributes. With no file, an output
// that replaces a file keeps that file's, as in place; a new one is made as any new file. While
// it is written an output is never more open than it will be (its owner's alone where it keeps
// more than permission bits), and its mode is set before anyone can see it.
struct OutputFrom {
    enum class Role {
        made_from,  // in place when the target is the file itself, else as a copy
        copy,       // never the file itself
        move,       // takes the file's place elsewhere
    };
    FileHandle* file = nullptr;
    Role role = Role::made_from;
};

// A path as a user typed it, taken apart against the names of its directories (DosFs::resolve_typed).
struct TypedPath {
    int drive = 0;                  // 1 = A
    std::vector<std::string> dos;   // the DOS names of the components that exist, from the root
    std::vector<std::string> rest;  // from the first component that names nothing on, as typed
    // "X:\DIR\SUB" of the components that exist.
    std::string dos_path() const;
};

// What commit_output does with a finished output.
struct OutputCommit {
    bool replace = false;             // an existing file of the name goes at the rename
    // Attributes set before the rename; else those of the file whose mode the output keeps, or
    // archive only.
    std::optional<uint8_t> attr;
};

// The view of the host through drive letters. Every path component is matched, ignoring case,
// against the DOS names of its directory, so aliases work wherever a name does; an entry named
// by its host name (EntryName::in) needs no DOS name. Every use of a path resolves it anew
// beneath its drive's root by the kernel (openat2 with RESOLVE_BENEATH from a descriptor of the
// root), so a symbolic link is followed only while it leads to something below the root; no
// verdict about a link is kept. Links that lead outside the drive, or nowhere, are listed as
// files of size 0 with the link's own date, and can only be deleted. Each directory's names are
// read once and kept while the directory is unchanged; a search always reads them anew.
class DosFs {
public:
    // drives: the letter map; start_dir: the host directory the program started in. Mappings
    // whose root is missing are skipped and described in problems().
    DosFs(std::vector<DriveMapping> drives, const std::string& start_dir);
    ~DosFs();
    DosFs(const DosFs&) = delete;
    DosFs& operator=(const DosFs&) = delete;
    // From KELPO_DRIVES (C=/ when unset, or when nothing usable is left) and the process's
    // current directory.
    static std::unique_ptr<DosFs> from_environment();
    // Parses "C=/;D=/mnt/usb"; entries that make no sense (bad letter, relative or missing root,
    // a letter given twice) are skipped and described in problems.
    static std::vector<DriveMapping> parse_drive_map(std::string_view text, std::vector<std::string>* problems = nullptr);
    // What was skipped while the drive map and the start directory were taken in.
    const std::vector<std::string>& problems() const;

    // Drives are numbered 1 = A.
    bool drive_valid(int drive) const;
    std::vector<int> drives() const;  // the mapped drives, A first
    std::string drive_letters() const;  // the same as letters ("CD")
    int current_drive() const;
    DosResult select_drive(int drive);
    // The drive's current directory without drive and leading '\' ("DIR\SUB", "" at the root).
    DosResult current_directory(int drive, std::string& out) const;
    // "X:\DIR\SUB" of the drive's current directory ("X:\" for a drive without a mapping).
    std::string drive_path(int drive) const;
    // Changes the current directory of the path's drive (or the current drive). The process's
    // own working directory is left alone. A directory whose DOS path would pass 63 characters
    // gives path_too_long and nothing changes.
    DosResult change_directory(std::string_view dos_path);
    // Makes a DOS path absolute: "X:\..." with '.' and '..' resolved, upper case (text only).
    std::string make_absolute(std::string_view dos_path) const;
    // typed, a path relative to base as a user typed it ('\' or '/' between names, "." and ".."
    // as usual, never above the root), taken apart against the directories on the way. base is
    // an absolute DOS path of DOS names (a pane's path), matched against DOS names only. Each
    // typed name is matched against the host names of its directory (the same name in the same
    // case first, then ignoring case, the first in byte order), then against its DOS names.
    // path_not_found when a file stands where a directory is needed.
    DosResult resolve_typed(std::string_view base, std::string_view typed, TypedPath& out) const;

    // Directory search: a pattern such as "C:\DIR\*.*" (the last component is an 8.3 mask
    // matched against the DOS names) and a DOS attribute mask (normal files always; hidden,
    // system and directory entries only when the mask asks for them). Subdirectories also yield
    // "." and ".." when the mask asks for directories. Nothing found: no_more_files.
    DosResult find_first(std::string_view pattern, uint8_t attr_mask, FindData& out, std::unique_ptr<FindHandle>& handle);
    DosResult find_next(FindHandle& handle, FindData& out);
    // Every entry of a directory, hidden and system ones included, "." and ".." left out, in
    // byte order of the host names; path_not_found and the like when it cannot be listed. The
    // listing is read fresh and not kept (TreeReader lists whole trees).
    DosResult scan_directory(std::string_view dos_dir, std::vector<ScanEntry>& out);
    // While a hold lives, reads the listing of a directory ahead on a thread of its own, so that
    // the next search there finds it read; one at a time, a new one replacing the last. The
    // search takes it only while it certainly still holds (the same directory with the same
    // names, none of its entries looked at or changed through the view and no prompt since,
    // begun less than a second before), else reads anew.
    void read_ahead(std::string_view dos_dir);
    // While a hold lives: the next count outputs (create_output) go to the directory dos_dir,
    // so a worker may begin to make them there now, and makes no more than that many.
    void expect_outputs(std::string_view dos_dir, size_t count);
    // Whether the directory inner is the directory outer or lies anywhere below it, by the
    // directories themselves (links and other paths to them included); false when either
    // cannot be reached.
    bool directory_within(const EntryName& inner, const EntryName& outer) const;
    // One entry as a search shows it (attributes, size, date and time, host name, and with
    // dos_name its DOS name too); file_not_found when there is none.
    DosResult entry_info(const EntryName& name, FindData& out, bool dos_name = false) const;

    // statvfs of a directory (other file systems may be mounted inside a drive), or of the
    // drive's current directory.
    DosResult volume_info(std::string_view dos_dir, VolumeInfo& out) const;
    DosResult volume_info(int drive, VolumeInfo& out) const;
    // The bytes that replacing the file would give back (its allocation, when no other name
    // holds it); 0 for anything else.
    uint64_t bytes_freed_by_replacing(const EntryName& name) const;

    DosResult get_attributes(const EntryName& name, uint8_t& attr) const;
    // Read-only sets or clears write permission; hidden, system, archive and shareable go to
    // user.DOSATTRIB (accepted but not kept where the file system has no extended attributes).
    DosResult set_attributes(const EntryName& name, uint8_t attr);
    DosResult get_stamp(const EntryName& name, uint16_t& date, uint16_t& time) const;
    // Sets the modification time and keeps the access time.
    DosResult set_stamp(const EntryName& name, uint16_t date, uint16_t time);

    // The new directory's host name is the name as given (typed, in its case, or the host name
    // of EntryName::in). With like, it takes that directory's permission bits less the umask's,
    // keeping its owner's own (so that it can be filled); else it is made as any new directory.
    DosResult make_directory(const EntryName& name, const EntryName* like = nullptr);
    DosResult remove_directory(const EntryName& name);
    // Removes the name alone (a link, one name of a hard-linked file); the file's mode,
    // attributes and dates are never changed. A read-only file is refused (access_denied), as
    // DOS does, unless even_read_only; a name that no longer leads to the file listed
    // (EntryName::listed) is entry_changed.
    DosResult remove_file(const EntryName& name, bool even_read_only = false);
    // Within one drive; never replaces another entry. A target of EntryName::in takes that host
    // name (a move into another directory keeps "notes.markdown"); a typed one its text.
    DosResult rename(const EntryName& from, const EntryName& to);

    // Opening a read-only file for writing is access_denied, also for a privileged user.
    DosResult open_file(const EntryName& name, OpenMode mode, std::unique_ptr<FileHandle>& out);
    // Creates (or with CreateMode::replace empties) a file for writing in place.
    DosResult create_file(const EntryName& name, std::unique_ptr<FileHandle>& out,
                          CreateMode mode = CreateMode::replace);
    // An output that is never partial under its name: written under a hidden work name in the
    // target's directory, and put in place by commit_output. Until then the target is left as
    // it is; dropping the handle (or discard) removes the work file. An output in place of
    // from's file is refused (access_denied) when that name is a link or the file has other
    // names, as replacing it would break the link into a copy; one whose target is listed is
    // made only while the name leads to that file (else entry_changed).
    DosResult create_output(const EntryName& target, std::unique_ptr<FileHandle>& out, const OutputFrom& from = {});
    // Sets the mode, owner and attributes, then renames the work file over the target
    // (file_exists when the target exists and replace is not set; access_denied when it is a
    // directory; entry_changed when an output in place finds another file at the name). The
    // handle is closed either way; on failure the work file is gone and the target unchanged.
    DosResult commit_output(std::unique_ptr<FileHandle>& out, const OutputCommit& how);
    DosResult read_file(FileHandle& f, void* buf, size_t len, size_t& got);
    // Writes all of buf unless an error stops it; put says how much went out.
    DosResult write_file(FileHandle& f, const void* buf, size_t len, size_t& put);
    DosResult close_file(std::unique_ptr<FileHandle>& f);
    DosResult seek_file(FileHandle& f, int64_t offset, SeekFrom from, uint64_t& position);
    DosResult file_size(FileHandle& f, uint64_t& size);
    // Whether the file may hold more than its size says: one with no storage of its own, as the
    // kernel's file systems (/proc, /sys) show theirs, is read to its end whatever its size.
    bool size_may_be_short(FileHandle& f);
    DosResult truncate_file(FileHandle& f, uint64_t size);
    // Copies up to max_bytes from the input's position to the output's (copy_file_range, else
    // read and write); copied says how much, holes counted. Holes of a sparse input stay holes.
    // Stops early at the input's end.
    DosResult copy_data(FileHandle& in, FileHandle& out, uint64_t max_bytes, uint64_t& copied);
    DosResult get_file_stamp(FileHandle& f, uint16_t& date, uint16_t& time);
    DosResult set_file_stamp(FileHandle& f, uint16_t date, uint16_t time);
    // Gives to the modification time of from's file (to the nanosecond); access time kept.
    DosResult copy_file_times(FileHandle& from, FileHandle& to);
    // Whether two open handles are the same host file.
    bool same_file(FileHandle& a, FileHandle& b) const;
    // Whether the handle's file is the one that name now names.
    bool same_file(FileHandle& a, const EntryName& name) const;

    // The host path a name resolves to (confined below its drive's root), or nullopt.
    std::optional<std::string> host_path(const EntryName& name) const;
    // Whether two names name the same host file (same device and inode).
    bool same_file(const EntryName& a, const EntryName& b) const;

    // The handler of device errors (kelpo's hardware-error window); none: they are ordinary
    // failures that the caller reports.
    void set_device_error_handler(DeviceErrorHandler handler) { device_errors_ = std::move(handler); }
    // A device error met outside the view (the printer) goes to the same handler; ignore
    // without one.
    DeviceAnswer report_device_error(const DeviceError& e) {
        return device_errors_ ? device_errors_(e) : DeviceAnswer::ignore;
    }
    // Runs op on the drive of where; while op ends in a device error and the handler answers
    // retry, runs it again. An ignored device error, and any other failure, is op's result.
    DosResult guarded(const EntryName& where, DiskArea area, IoSide side, const std::function<DosResult()>& op);
    DosResult guarded(int drive, DiskArea area, IoSide side, const std::function<DosResult()>& op);
    // The same for an operation that reads from one drive and writes to another: a read fault
    // names the first, every other device error the second.
    DosResult guarded(const EntryName& read_from, const EntryName& write_to, DiskArea area,
                      const std::function<DosResult()>& op);

    // Whether the process can bypass file permissions (permission tests skip then).
    static bool privileged();

    // While holds are taken (they nest; DirectoryHold takes one for a scope), the roots of the
    // drives used are kept open rather than opened for each use. pause_holds closes them (before
    // the user is asked anything, so that a disk can be changed or unmounted); they open again
    // when next needed. All close with the last hold.
    void take_hold();
    void drop_hold();
    void pause_holds();

    // While a run of work keeps what it saw (from keep_seen_states(true) to false), the state
    // of each file it copied from, as the copy ended, and of each output it put in place, as it
    // was linked in, is kept; a search then takes that state for an entry whose name its
    // reading of the directory shows on the same inode, while no one else has changed the
    // directory's names since the view last did, rather than asking for it again. Any other
    // change made through the view, and any prompt, drops everything kept; what others change
    // in place meanwhile (or within the clock tick of the view's last change there) shows at
    // the next search, as with any listing taken a moment earlier.
    void keep_seen_states(bool on);
    // While paused, a run keeping what it saw keeps nothing more (what it kept stays): its work
    // in directories that nothing reads again within the run costs no state asked for keeping.
    void pause_seen_states(bool paused);

    struct Impl;

private:
    friend class TreeReader;
    DosResult guarded_on(int read_drive, int write_drive, DiskArea area, IoSide side,
                         const std::function<DosResult()>& op);
    std::unique_ptr<Impl> impl_;
    DeviceErrorHandler device_errors_;
};

// Keeps the drive roots of a run of operations (one copy pass) open for its scope.
class DirectoryHold {
public:
    explicit DirectoryHold(DosFs& fs) : fs_(fs) { fs_.take_hold(); }
    ~DirectoryHold() { fs_.drop_hold(); }
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;

private:
    DosFs& fs_;
};

// Reads the directories of a tree ahead on worker threads, for a walk of a whole tree: the base
// directory is number 0, every other one is named by the number of its parent and its host
// name there (as the parent's listing gave it) and gets a number of its own. Below the base no
// link is ever followed, also one swapped in meanwhile; listings are read fresh and not kept.
class TreeReader {
public:
    TreeReader(DosFs& fs, std::string_view dos_dir, int workers = 3);
    ~TreeReader();
    TreeReader(const TreeReader&) = delete;
    TreeReader& operator=(const TreeReader&) = delete;
    // Queues a subdirectory; its number.
    int add(int parent, const std::string& host_name);
    // The listing of directory n, as scan_directory gives it (waits for the workers).
    DosResult take(int n, std::vector<ScanEntry>& out);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The days of a month (1-12) of the Gregorian calendar.
constexpr int days_in_month(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}
// The packed DOS date of a day of the years 1980 to 2107: (year - 1980) x 512 + month x 32 + day.
constexpr uint16_t pack_dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// The packed DOS time of a moment of the day, in 2-second steps: hour x 2048 + minute x 32 + second / 2.
constexpr uint16_t pack_dos_clock(int hour, int minute, int second = 0) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
// Packed DOS date and time of a host time (local time; clamped to 1980-01-01 .. 2107-12-31).
void pack_dos_time(int64_t unix_seconds, uint16_t& date, uint16_t& time);
// The host time of a packed date and time; fields out of range are brought into range.
int64_t unpack_dos_time(uint16_t date, uint16_t time);
// The DOS name of a host name: itself upper-cased when a valid 8.3 name, else an alias (as it
// reads in a directory where nothing clashes with it).
std::string dos_alias(std::string_view host_name);
bool is_valid_83(std::string_view name);
// 8.3 mask match against a DOS name, ignoring case ('*' and '?' as DOS uses them).
bool match_dos_mask(std::string_view dos_name, std::string_view mask);

}  // namespace kelpo::platform
