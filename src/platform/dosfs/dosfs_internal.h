// Pieces shared by the dosfs sources: the per-directory name table (host names with their DOS
// names), the drive records, the resolution of host paths beneath a drive's root, parsed DOS
// paths and the open file and search handles.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/dosfs.h"

namespace kelpo::platform::detail {

struct NameEntry {
    std::string host;
    std::string dos;
    bool is_dir = false;   // a directory when the directory was read (never a link)
    bool is_link = false;  // a symbolic link: where it leads is looked at when it is used
    ino_t ino = 0;         // the inode the reading of the directory showed (0: not known)
    // The stored attribute bits as a search last read them, with the inode and change time they
    // were read at: a change of the bits changes the change time, so while both stay the same
    // the next search need not read them again.
    bool stored_known = false;
    uint8_t stored = 0;
    dev_t stored_dev = 0;
    ino_t stored_ino = 0;
    timespec stored_ctime{};
};

// The names of one directory, in byte order of the host names.
struct NameTable {
    std::vector<NameEntry> entries;
    std::unordered_map<std::string, size_t> by_dos;       // DOS name -> entry
    std::unordered_map<std::string, int> upper_hosts;     // upper-cased host name -> count
    // Entries added at the end whose DOS names are not given yet (settle_names gives them, in
    // the order they were added): a run that fills a directory pays for the names only when
    // they are wanted, and a fresh reading often replaces the table first.
    size_t unsettled = 0;
};

// Gives every entry its DOS name (valid unique 8.3 names upper-cased, aliases for the rest,
// clashes re-hashed in byte order of the host names) and builds the indexes.
void assign_dos_names(NameTable& table);
// The alias of a host name at a re-hash round (0 is the first choice).
std::string make_alias(std::string_view host, unsigned round);
// Adds or removes one host name in place: every other name keeps its DOS name (a fresh reading
// of the directory may settle them otherwise). table_remove is false when the name is not there.
void table_insert(NameTable& table, NameEntry entry);
bool table_remove(NameTable& table, const std::string& host);
// table_insert later: the entry goes at the end and gets its DOS name at settle_names, exactly
// as table_insert at this point would have given it.
void table_append(NameTable& table, NameEntry entry);
void settle_names(NameTable& table);
// The entry of a host name, or nullptr.
const NameEntry* find_host(const NameTable& table, std::string_view host);

// Host names to try, in turn, for a typed DOS name in a directory that cannot be listed: the name
// as given, then in upper and lower case.
std::vector<std::string> host_name_candidates(const std::string& given);

// Reads the directory open as dir_fd (the descriptor is not taken over) into a name table; 0 or
// the errno of the failure.
int read_name_table(int dir_fd, NameTable& out);

// The modification state of a directory, to tell whether a kept name table still holds.
struct DirStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool same(const DirStamp& o) const;
};
bool stamp_of(const std::string& host_dir, DirStamp& out);
bool stamp_of_fd(int fd, DirStamp& out);

inline long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }
// CLOCK_MONOTONIC now, in nanoseconds.
inline long long monotonic_ns() {
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ns_of(t);
}

// A directory's listing as the read-ahead worker took it: the directory's stamp before its
// names were read, the names (with the stored bits of each entry that is no link), and each
// entry's state (st_ino 0: none, as for a link).
struct AheadListing {
    DirStamp stamp;
    // The directory's last change lies far enough before the reading that any change since
    // shows in its times, also on a file system that stamps with a coarse clock.
    bool settled = false;
    timespec started{};  // CLOCK_MONOTONIC, as the reading began
    NameTable table;
    std::vector<struct stat> states;
};

// One worker thread that reads a directory's listing while the caller works elsewhere. It
// touches nothing but the kernel through the descriptor it is given.
class ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // Starts reading the directory open as dir_fd (taken over); what was asked before is dropped.
    void start(int dir_fd);
    // Waits for the reading asked last and hands it over; false when none was asked, it was
    // dropped, or it failed.
    bool take(AheadListing& out);
    void cancel();

    struct Shared;

private:
    std::unique_ptr<Shared> shared_;
};

// One worker thread that makes unnamed outputs (O_TMPFILE) ahead in the directory outputs
// were last made in, so that a run copying many files there finds each one ready. An output
// made ahead is the one the caller would have made there itself: the same directory (by device
// and inode), the same flags and mode (kOutputMode), at most kLifeMs old (what the directory
// gives a new file, its group or default ACL, cannot have changed much since). It is then given
// the mode the last output asked for, which the next one most likely wants too (a run copies
// files alike), so that its caller need not set it; still unnamed, no one else can open it.
// Nothing made ahead is ever named: what is not taken is closed and vanishes.
class OutputPool {
public:
    static constexpr long kLifeMs = 1000;
    OutputPool();
    ~OutputPool();
    OutputPool(const OutputPool&) = delete;
    OutputPool& operator=(const OutputPool&) = delete;
    // An output made ahead in the directory open as dir_fd (dir: its state), or -1 when none is
    // ready; asked for a directory other than the last, the worker moves there (dir_fd is
    // duplicated, not taken over). want: the mode this output is to have, which the next ones
    // are given; mode: the one the output taken has.
    int take(int dir_fd, const struct stat& dir, mode_t want, mode_t& mode);
    // The next count outputs will be taken in the directory open as dir_fd (dir: its state):
    // the worker moves there now and makes no more than that many.
    void expect(int dir_fd, const struct stat& dir, size_t count);
    // Closes a descriptor (one whose close can fail in no way that matters, as of a directory
    // opened O_PATH) on the worker, off the caller's way.
    void dispose(int fd);
    // Everything made ahead goes, and nothing more is made until the next take.
    void drop();

    struct Shared;

private:
    // Under the lock: everything made before goes, and the worker makes outputs in dir_fd
    // (duplicated), count of them at most.
    void move_to(int dir_fd, const struct stat& dir, size_t count);
    std::unique_ptr<Shared> shared_;
};

// Name tables by host directory, least recently used first out: at most max_tables tables and
// max_names names in all, but the table put last always stays.
class KeptTables {
public:
    struct Kept {
        DirStamp stamp;
        NameTable table;
        // Changed by the view: the stamp is taken at the next use, when the directory's times are
        // not after changed_until (a time after the view's own last change).
        bool stamp_pending = false;
        timespec changed_until{};
    };
    explicit KeptTables(size_t max_tables = 1024, size_t max_names = 100000)
        : max_tables_(max_tables), max_names_(max_names) {}
    // The kept table of dir (now the most recently used one), or nullptr.
    Kept* find(const std::string& dir);
    Kept& put(const std::string& dir, const DirStamp& stamp, NameTable table);
    void erase(const std::string& dir);
    // A kept table grew or shrank in place by delta names.
    void resized(long delta) { names_ = static_cast<size_t>(static_cast<long>(names_) + delta); }
    size_t size() const { return slots_.size(); }
    size_t names() const { return names_; }

private:
    struct Slot {
        Kept kept;
        std::list<std::string>::iterator age;
    };
    size_t max_tables_, max_names_;
    std::unordered_map<std::string, Slot> slots_;
    std::list<std::string> ages_;  // most recently used first
    size_t names_ = 0;
};

struct Drive {
    char letter = 'C';
    std::string root;               // real path, no trailing '/' except "/"
    std::vector<std::string> cwd;   // DOS components below the root
    mutable bool hold = false;      // a hold lives: the root stays open once opened
    mutable int held_root = -1;     // the root's descriptor while a hold lives
};

// A descriptor of something beneath a drive's root, closed with the object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset();

private:
    int fd_ = -1;
};

// Opens rel (a host path relative to the drive's root, "" for the root itself) beneath the
// root: every link on the way, and the last one unless flags has O_NOFOLLOW, is followed only
// while it stays below the root. The descriptor, or -errno (EXDEV: the path leads outside).
int open_beneath(const Drive& d, std::string_view rel, int flags, mode_t mode = 0);

// A DOS path taken apart: the drive and the components below its root ('.' and '..' done).
struct ParsedPath {
    int drive = 0;                  // 1 = A
    std::vector<std::string> comps; // as given (case kept)
};

// What a walk down a parsed path reached.
struct Walked {
    std::string host;               // host path of the last component reached
    std::string rel;                // the same relative to the drive's root ("" for the root)
    std::vector<std::string> dos;   // canonical DOS names of the components walked
    bool is_dir = true;
    bool is_link = false;           // the last component is a link by its directory's table
};

// An entry resolved for an operation: its drive, its directory and its host name there.
struct Target {
    const Drive* drive = nullptr;
    std::string dir_rel;            // the directory, relative to the root
    std::string dir_host;           // the directory's host path
    std::vector<std::string> dos;   // canonical DOS names of the directory
    std::string name;               // host name in the directory; empty for the root itself
    bool is_new = false;            // a typed name that names nothing yet (name as typed)
    std::string rel() const;        // the entry relative to the root
    std::string host() const;       // the entry's host path
};

std::string host_join(const std::string& dir, const std::string& name);
std::string rel_join(const std::string& dir, const std::string& name);
std::string dos_text(char letter, const std::vector<std::string>& comps);
bool below_root(const std::string& root, const std::string& real_path);

// rename that never replaces an existing entry: 0, EEXIST when one is in the way, or the errno.
int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to);

// Stored attribute bits of an open entry, or of name in the directory dir_fd (a link there is
// not followed); read as user.DOSATTRIB holds them, else the default (archive for a file,
// nothing for a directory) with the directory bit.
uint8_t read_stored_bits_fd(int fd, bool is_dir);
uint8_t read_stored_bits_at(int dir_fd, const char* name, bool is_dir);
uint8_t attributes_from(uint8_t stored, const struct stat& st, std::string_view host_name);
// Writes attributes to the open entry fd (any kind of descriptor, O_PATH too).
DosResult write_attributes(int fd, uint8_t attr);

// Which file a state is of.
inline FileId file_id(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint32_t>(st.st_mode & S_IFMT)};
}

// The mode an output has until it is put in place: open to its owner alone.
inline constexpr mode_t kOutputMode = 0600;
// The process's umask (it never changes it), read once.
mode_t process_umask();
// Copies the extended attributes of from_fd (O_PATH too) to the open file to_fd, each as far as
// the process may set it; true when the stored attribute bits were among them.
bool copy_extended_attributes(int from_fd, int to_fd);

struct HostFile : FileHandle {
    int fd = -1;
    std::string host;
    // What file_size saw, while it was the last thing done with the handle: the state of the
    // file after all that was read from it, so copy_file_times need not ask again.
    bool seen_valid = false;
    struct stat seen {};
    // Read since it was looked at (and nothing else done with it): the state seen still stands
    // for what the reading took, as of the look, but a size check must ask again.
    bool read_since_seen = false;
    // An output not yet in place: its directory, its work name there (none while it is
    // unnamed, O_TMPFILE) and its target name.
    int dir_fd = -1;
    bool unnamed = false;
    std::string work;
    std::string target;
    std::string dir_host;
    // Its mode, set as it is put in place: those of like_fd's file (mode, owner, group and
    // extended attributes; a move, in place) or copy_mode (a copy), else as a new file's.
    int like_fd = -1;
    std::optional<mode_t> copy_mode;
    mode_t made_mode = 0;  // the mode it has now
    // The file at the target that it replaces (in place, or listed): put in place only while the
    // name still leads to it.
    FileId replaces;
    ~HostFile() override;
};

}  // namespace kelpo::platform::detail

namespace kelpo::platform {

struct DosFs::Impl {
    std::array<std::optional<detail::Drive>, kDriveCount> drives;
    int current = 3;
    std::vector<std::string> problems;

    mutable detail::KeptTables cache;

    // Directories walked to before, by drive letter and upper-case DOS path ("C\TREE\D001"):
    // the host directory reached and the canonical DOS names on the way. One is trusted while
    // the kept table of its host directory still holds, so a walk past it costs one stat. It
    // only says which host names a DOS path stands for; every use still resolves those names
    // beneath the root.
    struct KnownDir {
        std::string host;
        std::string rel;
        std::vector<std::string> dos;
        unsigned epoch = 0;  // the hold it was last looked at in
    };
    static constexpr size_t kMaxKnownDirs = 4096;
    struct TextHash {
        using is_transparent = void;  // found by string_view without a copy
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    mutable std::unordered_map<std::string, KnownDir, TextHash, std::equal_to<>> known_dirs;
    // The host directories of the known ones, each with how many it stands for, in byte order:
    // whether any lies below a directory is one look.
    mutable std::map<std::string, unsigned, std::less<>> known_hosts;
    // Counts every change to the known directories.
    mutable unsigned known_version = 0;
    // The directories of the last entries named by an absolute DOS path and a host name whose
    // whole way was known and trusted in this hold (two: a copy names its input and its output
    // in turn): the next entry of such a directory (a run works through one directory at a
    // time) takes it while the hold and the known directories are unchanged, as walking it
    // again would.
    struct LastWay {
        bool valid = false;
        std::string path;
        int drive = 0;
        unsigned epoch = 0;
        unsigned version = 0;
        detail::Walked way;
    };
    mutable std::array<LastWay, 2> last_ways;
    mutable size_t next_way = 0;  // the one to be replaced next
    void count_known(const std::string& host) const { ++known_hosts[host]; }
    void uncount_known(const std::string& host) const {
        auto it = known_hosts.find(host);
        if (it != known_hosts.end() && --it->second == 0) known_hosts.erase(it);
    }
    mutable int holds = 0;
    // Counts holds and pauses: a known directory looked at in this one is trusted until the
    // hold ends or pauses (before the user is asked anything).
    mutable unsigned hold_epoch = 1;
    // Directories whose volume figures were asked during a hold, kept open for fstatvfs only
    // (nothing is opened or changed through them).
    struct HeldVolume {
        const detail::Drive* drive;
        std::string rel;
        int fd;
    };
    static constexpr size_t kMaxHeldVolumes = 8;
    mutable std::vector<HeldVolume> held_volumes;

    // The states a run saw (DosFs::keep_seen_states), by host directory: the names there in the
    // order they were seen, sorted by name when a search first asks (a name seen twice: the
    // later state counts).
    struct SeenDir {
        std::vector<std::pair<std::string, struct stat>> files;
        bool sorted = true;
    };
    bool keep_seen = false;
    bool seen_paused = false;
    mutable std::unordered_map<std::string, SeenDir, TextHash, std::equal_to<>> seen;
    mutable SeenDir* last_seen = nullptr;  // where the last state went (a run stays in one place)
    mutable std::string last_seen_dir;
    mutable unsigned seen_changes = 0;  // counts every change to what is kept
    // At most this many states (a run over a large tree keeps no more; the rest are asked for).
    static constexpr size_t kMaxSeen = 50000;
    mutable size_t seen_count = 0;
    // Whether a state seen now would be kept.
    bool noting_seen() const { return keep_seen && !seen_paused && seen_count < kMaxSeen; }
    void note_seen(std::string_view dir_host, std::string_view name, const struct stat& st) const;
    // The host path split at its last '/'.
    void note_seen(std::string_view host, const struct stat& st) const {
        size_t cut = host.rfind('/');
        if (cut != std::string_view::npos) note_seen(host.substr(0, cut == 0 ? 1 : cut), host.substr(cut + 1), st);
    }
    // Something was changed through the view: nothing seen before holds for sure.
    void drop_seen() const {
        if (seen.empty()) return;
        seen.clear();
        last_seen = nullptr;
        seen_count = 0;
        ++seen_changes;
    }
    void forget_seen_in(std::string_view dir_host) const {
        auto it = seen.find(dir_host);
        if (it == seen.end()) return;
        seen_count -= std::min(seen_count, it->second.files.size());
        seen.erase(it);
        last_seen = nullptr;
        ++seen_changes;
    }
    // The states seen in a directory, sorted by name; nullptr when none.
    const SeenDir* seen_in(std::string_view dir_host) const;

    // Outputs made ahead (DosFs::create_output), only while a hold lives: the worker is made at
    // the first output under a hold and stays; what it made goes at a pause and with the hold.
    mutable std::unique_ptr<detail::OutputPool> pool;
    // want and mode as OutputPool::take has them.
    int take_pooled_output(int dir_fd, mode_t want, mode_t& mode) const;
    // The pool made (when needed) to be there at once; nullptr when it cannot be.
    detail::OutputPool* output_pool() const;
    void drop_pool() const {
        if (pool) pool->drop();
    }

    // The listing read ahead (DosFs::read_ahead): the directory, the worker (made at the first
    // one), and a count of everything that may have made what was read there untrue since.
    mutable std::string ahead_dir;
    mutable unsigned ahead_epoch = 0;
    std::unique_ptr<detail::ReadAhead> reader;
    void drop_ahead() const {
        ++ahead_epoch;
        if (reader) reader->cancel();
    }
    // Something through the view is about to look at or change an entry of host_dir.
    void touched(std::string_view host_dir) const {
        if (!ahead_dir.empty() && host_dir == ahead_dir) drop_ahead();
    }
    // The same for the directory of a file (its host path).
    void touched_file(std::string_view host) const {
        if (ahead_dir.empty()) return;
        size_t cut = host.rfind('/');
        if (cut != std::string_view::npos) touched(host.substr(0, cut == 0 ? 1 : cut));
    }
    // The listing read ahead of host_dir, open as dir_fd, while it holds: the directory is the
    // one read, its names unchanged, nothing of it touched through the view and no prompt since,
    // and the reading began at most kAheadLifeMs ago.
    static constexpr long kAheadLifeMs = 1000;
    bool take_ahead(const std::string& host_dir, int dir_fd, detail::AheadListing& out) const;
    // A fresh reading of a directory becomes its kept table (the stored bits and known
    // directories of the old one carried over or forgotten as they still hold).
    const detail::NameTable* put_fresh_table(const std::string& host_dir, const detail::DirStamp& stamp,
                                             detail::NameTable table) const;

    const detail::Drive* drive(int number) const;
    detail::Drive* drive(int number);
    // Takes a DOS path apart; path_too_long past 127 characters, invalid_drive for an unmapped
    // letter.
    DosResult parse(std::string_view dos_path, detail::ParsedPath& out) const;
    // The name table of a directory, read again when the directory changed; nullptr with err
    // set when it cannot be read. fresh forces a new reading.
    const detail::NameTable* table(const detail::Drive& d, const std::string& rel, const std::string& host_dir,
                                   int& err, bool fresh = false) const;
    // The same from a directory open already.
    const detail::NameTable* table_of_fd(int dir_fd, const std::string& host_dir, int& err) const;
    // The kept table of a host directory while it still holds (one stat), else nullptr.
    const detail::NameTable* kept_table(const std::string& host_dir) const;
    // The same, for whether its names still hold only (their DOS names may not be given yet).
    detail::KeptTables::Kept* kept_holding(const std::string& host_dir) const;
    void forget_table(const std::string& host_dir) const;
    // Drops the known directories below a host directory whose names changed.
    void forget_known_below(const std::string& host_dir) const;
    void note_known(std::string_view key, const detail::Walked& w) const;
    // The entry of a DOS name in a directory (file_not_found when none). A directory that
    // cannot be listed is tried by the name as given.
    // known: the directory's table when the caller has it at hand.
    DosResult lookup(const detail::Drive& d, const detail::Walked& dir, const std::string& dos_name,
                     detail::NameEntry& out, const detail::NameTable* known = nullptr) const;
    // The same for a name a user typed: the host names of the directory first (dosfs.h,
    // DosFs::resolve_typed).
    DosResult lookup_typed(const detail::Drive& d, const detail::Walked& dir, const std::string& typed,
                           detail::NameEntry& out, const detail::NameTable* known) const;
    // Walks the first n components, each a directory (or a link, which the next step tries).
    // With dir_table the directory's name table (nullptr when it cannot be read) comes back too.
    // trusted_way: set when the whole way was a known directory trusted in this hold.
    DosResult walk(const detail::ParsedPath& p, size_t n, detail::Walked& out,
                   const detail::NameTable** dir_table = nullptr, bool* trusted_way = nullptr) const;
    // The entry a name names: its directory walked, its host name looked up (a DOS name) or
    // taken as given (EntryName::in). The entry itself need not exist when may_be_new.
    DosResult target(const EntryName& name, detail::Target& out, bool may_be_new = false,
                     detail::ParsedPath* parsed = nullptr) const;
    DosResult resolve_target(const EntryName& name, detail::Target& out, bool may_be_new,
                             detail::ParsedPath* parsed) const;
    // The target of a file about to be made (a typed name must be a valid 8.3 name) and its
    // directory, open.
    DosResult new_entry(const EntryName& name, detail::Target& t, detail::Fd& dir) const;
    // Opens a target, or its directory, beneath its root: the descriptor or -errno.
    int open_target(const detail::Target& t, int flags) const;
    int open_dir(const detail::Target& t, int flags = O_PATH) const;
    // Opens a target and stats it, following a last link beneath the root.
    DosResult stat_target(const detail::Target& t, struct stat& st, detail::Fd* keep = nullptr) const;
    // plain: the state of a new file that has no stored attribute bits, as it now stands there.
    void note_created(const std::string& host_dir, const std::string& name, bool is_dir,
                      const struct stat* plain = nullptr) const;
    // A search read the stored bits of entry index (host name host) of a kept table.
    void note_stored_bits(const std::string& host_dir, size_t index, const std::string& host, uint8_t stored,
                          const struct stat& st) const;
    void note_removed(const std::string& host_dir, const std::string& name) const;
    bool is_current_dir(int drive, const std::vector<std::string>& dos) const;
    void release_roots() const;
};

}  // namespace kelpo::platform
