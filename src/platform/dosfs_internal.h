// Pieces shared by the dosfs sources: the per-directory name table (host names with their DOS
// names), the drive records, parsed DOS paths and the open file and search handles.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dosfs.h"

namespace kelpo::platform::detail {

struct NameEntry {
    std::string host;
    std::string dos;
    bool is_dir = false;       // the entry itself or, for a link, its target
    bool is_link = false;
    bool is_file = false;      // a regular file when the directory was read (never a link)
    std::string link_target;   // real path of a link's target; empty when it leads nowhere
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
    bool rehashed = false;  // some alias had to be hashed again because of a clash
};

// Gives every entry its DOS name (valid unique 8.3 names upper-cased, aliases for the rest,
// clashes re-hashed in byte order of the host names) and builds the indexes.
void assign_dos_names(NameTable& table);
// The alias of a host name at a re-hash round (0 is the first choice).
std::string make_alias(std::string_view host, unsigned round);
std::string upper_ascii(std::string_view s);
// Adds or removes one host name where no other DOS name changes by it; false when the table
// has to be built again instead.
bool table_insert_simple(NameTable& table, NameEntry entry);
bool table_remove_simple(NameTable& table, const std::string& host);

// Host names to try, in turn, for a new entry: the preferred one, then the DOS name as given and
// in upper and lower case, so that a host entry whose name differs only in case is never hit.
std::vector<std::string> host_name_candidates(const std::string& preferred, const std::string& given);

// Reads a directory into a name table; 0 or the errno of the failure.
int read_name_table(const std::string& host_dir, NameTable& out);

// The modification state of a directory, to tell whether a kept name table still holds.
struct DirStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool same(const DirStamp& o) const;
};
bool stamp_of(const std::string& host_dir, DirStamp& out);

// Name tables by host directory, least recently used first out: at most max_tables tables and
// max_names names in all, but the table put last always stays.
class KeptTables {
public:
    struct Kept {
        DirStamp stamp;
        NameTable table;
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
};

// A DOS path taken apart: the drive and the components below its root ('.' and '..' done).
struct ParsedPath {
    int drive = 0;                  // 1 = A
    std::vector<std::string> comps; // as given (case kept)
};

// What a walk down a parsed path reached.
struct Walked {
    std::string host;               // host path of the last component reached
    std::vector<std::string> dos;   // canonical DOS names of the components walked
    bool is_dir = true;
    bool is_file = false;           // the last component is a regular file by its directory's table
};

std::string host_join(const std::string& dir, const std::string& name);
std::string dos_text(char letter, const std::vector<std::string>& comps);
bool below_root(const std::string& root, const std::string& real_path);

// Attributes of a host entry (st from stat, name its host name). dir_fd, when given, is the
// entry's directory, open, and the stored bits are read through it by the last name of host.
uint8_t read_attributes(const std::string& host, const struct stat& st, std::string_view host_name,
                        int dir_fd = -1);
// The same in two steps: the stored bits (as read_attributes reads them), then the attributes
// they make with the entry's mode and name.
uint8_t read_stored_bits(const std::string& host, const struct stat& st, int dir_fd = -1);
uint8_t attributes_from(uint8_t stored, const struct stat& st, std::string_view host_name);
DosResult write_attributes(const std::string& host, uint8_t attr);

// The entry a new one is made like (its host name is taken when the DOS names agree): by DOS
// path, or by its DOS and host names when the caller has them already.
struct LikeSource {
    std::string_view dos_path;
    std::string_view dos_name;
    std::string_view host_name;
};

struct HostFile : FileHandle {
    int fd = -1;
    std::string host;
    std::string dos;  // the DOS name it was opened by; empty for a created file
    // What file_size saw, while it was the last thing done with the handle: the state of the
    // file after all that was read from it, so copy_file_times need not ask again.
    bool seen_valid = false;
    struct stat seen {};
    ~HostFile() override;
};

}  // namespace kelpo::platform::detail

namespace kelpo::platform {

struct DosFs::Impl {
    std::array<std::optional<detail::Drive>, 26> drives;
    int current = 3;
    std::vector<std::string> problems;

    mutable detail::KeptTables cache;

    // Directories walked to before, by drive letter and upper-case DOS path ("C\TREE\D001"):
    // the host directory reached and the canonical DOS names on the way. One is trusted while
    // the kept table of its host directory still holds, so a walk past it costs one stat.
    struct KnownDir {
        std::string host;
        std::vector<std::string> dos;
    };
    static constexpr size_t kMaxKnownDirs = 4096;
    struct TextHash {
        using is_transparent = void;  // found by string_view without a copy
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    mutable std::unordered_map<std::string, KnownDir, TextHash, std::equal_to<>> known_dirs;

    // Directories held open while a DirectoryHold lives (holds counts them): their state is
    // then read through the descriptor and new entries are made relative to it, which spares
    // the walk of their host path. Never more than kMaxHeld, and none once the last hold ends.
    struct HeldDir {
        std::string host;
        int fd = -1;
    };
    static constexpr size_t kMaxHeld = 8;
    mutable std::vector<HeldDir> held;
    mutable int holds = 0;
    // The held descriptor of a host directory, opened now when a hold lives and there is room;
    // -1 when none (the caller then goes by the path).
    int held_fd(const std::string& host_dir) const;
    void release_held() const;
    void drop_held(const std::string& host_dir) const;
    // detail::stamp_of, through the held descriptor where there is one. A held stamp other
    // than expect (when given) is taken again from the path opened anew.
    bool stamp(const std::string& host_dir, detail::DirStamp& out, const detail::DirStamp* expect = nullptr) const;

    const detail::Drive* drive(int number) const;
    detail::Drive* drive(int number);
    // Takes a DOS path apart; path_too_long past 127 characters, invalid_drive for an unmapped
    // letter.
    DosResult parse(std::string_view dos_path, detail::ParsedPath& out) const;
    // The name table of a host directory, read again when the directory changed; nullptr with
    // err set when it cannot be read. fresh forces a new reading.
    const detail::NameTable* table(const std::string& host_dir, int& err, bool fresh = false) const;
    // The kept table of a host directory while it still holds (one stat), else nullptr.
    const detail::NameTable* kept_table(const std::string& host_dir) const;
    void forget_table(const std::string& host_dir) const;
    // Drops the known directories below a host directory whose names changed.
    void forget_known_below(const std::string& host_dir) const;
    void note_known(std::string_view key, const detail::Walked& w) const;
    // The entry of a DOS name in a host directory (file_not_found when none; links that lead
    // outside root or nowhere count as none). A directory that cannot be listed is tried by the
    // name as given.
    // known: the directory's table when the caller has it at hand.
    DosResult lookup(const std::string& host_dir, const std::string& root, const std::string& dos_name,
                     detail::NameEntry& out, const detail::NameTable* known = nullptr) const;
    // Walks the first n components; each but the last must be a directory. With dir_table the
    // walk is to a directory, whose name table (nullptr when it cannot be read) comes back too.
    DosResult walk(const detail::ParsedPath& p, size_t n, detail::Walked& out,
                   const detail::NameTable** dir_table = nullptr) const;
    // Walks to an existing entry and stats it.
    DosResult resolve(std::string_view dos_path, detail::Walked& out, struct stat& st) const;
    // The host directory a new entry goes into (dir_out) and the host name it gets (host_out):
    // the existing entry's name when the DOS name already names one (existing set), else the
    // name as given, or the source's host name when the DOS names agree.
    DosResult prepare_new(std::string_view dos_path, const detail::LikeSource& like,
                          std::string& host_out, std::string& dir_out, bool& existing,
                          detail::ParsedPath& parsed) const;
    void note_created(const std::string& host_dir, const std::string& name, bool is_dir) const;
    // A search read the stored bits of entry index (host name host) of a kept table.
    void note_stored_bits(const std::string& host_dir, size_t index, const std::string& host, uint8_t stored,
                          const struct stat& st) const;
    void note_removed(const std::string& host_dir, const std::string& name) const;
    bool is_current_dir(const detail::ParsedPath& p) const;
};

}  // namespace kelpo::platform
