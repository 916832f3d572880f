// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/in_flight_journal.h"

#include "model/uuid.h"
#include "platform/base/file_descriptor.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A staged name is the prefix, a UUID and an optional extension. A partial copy wraps one: a dot,
// the staged name, a hyphen, a second UUID and the suffix.
constexpr std::string_view stagedPrefix = "plon-";
constexpr std::string_view partialSuffix = ".partial";
constexpr size_t uuidLength = 36;
// A path, a line feed; anything longer was not written by us.
constexpr size_t longestRecord = 4096;

// The length is tested before the parse, so a piece that substr cut short fails here and callers
// need no bounds check of their own.
bool isUuid(std::string_view text) {
    return text.size() == uuidLength && Uuid::fromString(std::string(text)).has_value();
}

// The whole text must be the number: "12a" stops before its end and gives none, as do an empty
// text and a value too large for the type.
template <class Number> std::optional<Number> numberFrom(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "<pid>-<start>-<UUID>", with a leading dot while it is being written.
struct RecordName {
    pid_t pid = 0;
    unsigned long long startTime = 0;
    bool beingWritten = false;
};

// In "412-98765-<UUID>" the first hyphen is at 3 and the second at 9, so the start time is the 5
// characters from 4. The UUID's own hyphens come later and are never searched for.
std::optional<RecordName> parseRecordName(std::string_view name) {
    RecordName parsed;
    if (name.starts_with('.')) {
        parsed.beingWritten = true;
        name.remove_prefix(1);
    }
    const size_t first = name.find('-');
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t second = name.find('-', first + 1);
    if (second == std::string_view::npos || !isUuid(name.substr(second + 1)))
        return std::nullopt;
    const auto pid = numberFrom<pid_t>(name.substr(0, first));
    const auto start = numberFrom<unsigned long long>(name.substr(first + 1, second - first - 1));
    // kill() takes an id of 0 or less for a group of processes, so such a name must not reach
    // processIsRunning.
    if (!pid || *pid <= 0 || !start)
        return std::nullopt;
    parsed.pid = *pid;
    parsed.startTime = *start;
    return parsed;
}

// The start time in /proc/<pid>/stat (its 22nd field), and whether the process has ended
// already but not been reaped; none when /proc cannot tell.
struct ProcessState {
    unsigned long long startTime = 0;
    bool zombie = false;
};

// Takes text rather than a number so that "self" works too. A stat file that cannot be read leaves
// the text empty, and the search for the parenthesis then gives none.
std::optional<ProcessState> stateOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses may hold spaces and parentheses of its own.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // What follows the last parenthesis starts at field 3, the state letter.
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    fields >> state;
    std::string field;
    // Skips fields 4 to 21, so that the next one read is the 22nd. A line that ends early makes
    // that read fail.
    for (int number = 4; number < 22 && fields >> field; ++number) {
    }
    unsigned long long start = 0;
    if (!(fields >> start))
        return std::nullopt;
    return ProcessState{start, state == "Z"};
}

// Reads a record: the one path it holds; none when it is not a record of ours.
std::optional<fs::path> readRecord(int folder, const std::string& name) {
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from waiting on a pipe that has a
    // record's name.
    FileDescriptor in(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // Asked of the open descriptor, so the answer is about the very file that is read. A size of 1
    // could hold only the line feed.
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 1 || static_cast<size_t>(info.st_size) > longestRecord)
        return std::nullopt;
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    // A read may return less than was asked, so it goes on until the size is reached. A file that
    // ends before that has shrunk since and gives none.
    while (got < text.size()) {
        const ssize_t count = ::read(in.get(), text.data() + got, text.size() - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        got += static_cast<size_t>(count);
    }
    // The final line feed shows that the path is complete: "/tmp/a" and a line feed give "/tmp/a".
    // A NUL would cut the path short in the system calls.
    if (text.back() != '\n' || text.find('\0') != std::string::npos)
        return std::nullopt;
    text.pop_back();
    if (text.find('\n') != std::string::npos)
        return std::nullopt;
    return fs::path(text);
}

// Held tells removeLeftovers to keep the record for a later start; after the other two the record
// can go.
enum class LeftoverOutcome { Removed, Held, NotOurs };

// The checks of removeIfUnheldLeftover; `stillLeftover` is asked once the file's lock is
// ours, so that a file its writer records first and locks next is never taken between the
// two.
LeftoverOutcome removeLeftover(const fs::path& file, const std::function<bool()>& stillLeftover) {
    const std::string name = file.filename().string();
    // A path with ".." or doubled slashes differs from its normal form and is refused before the
    // disk is touched.
    if (!file.is_absolute() || file != file.lexically_normal() ||
        (!isStagedFileName(name) && !isPartialCopyName(name)))
        return LeftoverOutcome::NotOurs;
    // A link anywhere on the way to the folder could lead anywhere.
    const fs::path parent = file.parent_path();
    std::error_code error;
    if (fs::canonical(parent, error) != parent || error)
        return LeftoverOutcome::NotOurs;
    // The steps below go through this descriptor, so they stay in one folder even if its path is
    // given to another meanwhile.
    FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return LeftoverOutcome::NotOurs;
    struct stat named {};
    if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
        return LeftoverOutcome::NotOurs;
    FileDescriptor opened(::openat(folder.get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The name may have passed to another file between the look and the open. Device and inode
    // together show that both saw the same one.
    struct stat held {};
    if (!opened.isOpen() || ::fstat(opened.get(), &held) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return LeftoverOutcome::NotOurs;
    // A writer holds its lock until its file is gone or installed.
    if (::flock(opened.get(), LOCK_EX | LOCK_NB) != 0)
        return LeftoverOutcome::Held;
    // Asked only with the lock held: an answer from before could be outdated by a writer that has
    // since recorded the file.
    if (stillLeftover && !stillLeftover())
        return LeftoverOutcome::Held;
    // The writer may have moved or removed the file before the lock was won, so the name must
    // still lead to the locked file before it is unlinked.
    struct stat now {};
    if (::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != held.st_dev || now.st_ino != held.st_ino)
        return LeftoverOutcome::NotOurs;
    return ::unlinkat(folder.get(), name.c_str(), 0) == 0 ? LeftoverOutcome::Removed
                                                          : LeftoverOutcome::NotOurs;
}

// The folder opened, when it is one of this user's own and not a link.
FileDescriptor openOwnFolder(const fs::path& folder) {
    // Ownership is read from the opened folder, not from its path, so the folder checked is the
    // one the caller goes on to use.
    FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!opened.isOpen() || ::fstat(opened.get(), &info) != 0 || info.st_uid != ::geteuid())
        return FileDescriptor();
    return opened;
}

// The names are gathered first, so callers can unlink entries while they loop. An error ends the
// list with what was read so far; a missing folder gives an empty one.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

// Unset, empty and relative values all give an empty path, which standard() takes as a reason to
// try the next variable.
fs::path environmentFolder(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? fs::path(value) : fs::path();
}

} // namespace

// "plon-<UUID>" and "plon-<UUID>.mp4" pass. A lone final dot or a second one, as in ".tar.gz",
// does not.
bool isStagedFileName(const std::string& name) {
    const std::string_view text(name);
    if (!text.starts_with(stagedPrefix) || !isUuid(text.substr(stagedPrefix.size(), uuidLength)))
        return false;
    const std::string_view extension = text.substr(stagedPrefix.size() + uuidLength);
    return extension.empty() || (extension.size() > 1 && extension.front() == '.' &&
                                 extension.find_first_of("./", 1) == std::string_view::npos);
}

bool isPartialCopyName(const std::string& name) {
    const std::string_view text(name);
    // Hyphen, UUID and suffix: 1 + 36 + 8 = 45 characters. What lies between the leading dot and
    // this tail must itself be a staged name.
    const size_t tail = 1 + uuidLength + partialSuffix.size();
    if (!text.starts_with('.') || !text.ends_with(partialSuffix) || text.size() < 1 + tail)
        return false;
    const std::string_view marked = text.substr(text.size() - tail);
    return marked.front() == '-' && isUuid(marked.substr(1, uuidLength)) &&
           isStagedFileName(std::string(text.substr(1, text.size() - 1 - tail)));
}

// A zombie counts as ended, as it can write nothing more. A different start time means that the id
// has passed to another process.
bool processIsRunning(pid_t pid, unsigned long long startTime) {
    if (const std::optional<ProcessState> state = stateOf(std::to_string(pid)))
        return !state->zombie && state->startTime == startTime;
    // Without /proc, a process of that id is taken for the one that recorded it.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Where /proc cannot tell, 0 goes into the record's name, which parseRecordName still accepts.
unsigned long long startTimeOfThisProcess() {
    const std::optional<ProcessState> state = stateOf("self");
    return state ? state->startTime : 0;
}

// With no usable variable the folder is empty, and then record() gives none,
// recordedByALiveProcess() says false and removeLeftovers() does nothing.
InFlightJournal InFlightJournal::standard() {
    fs::path runtime = environmentFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return InFlightJournal(runtime / "plontrim" / "in-flight");
    fs::path cache = environmentFolder("XDG_CACHE_HOME");
    if (cache.empty()) {
        const fs::path home = environmentFolder("HOME");
        cache = home.empty() ? fs::path() : home / ".cache";
    }
    return InFlightJournal(cache.empty() ? fs::path() : cache / "plontrim" / "in-flight");
}

// An entry that was moved from has an empty path and must leave the record to its new owner.
InFlightJournal::Entry::~Entry() {
    if (!m_record.empty())
        ::unlink(m_record.c_str());
}

std::optional<InFlightJournal::Entry> InFlightJournal::record(const fs::path& file) const {
    if (m_folder.empty())
        return std::nullopt;
    std::error_code error;
    fs::create_directories(m_folder, error);
    // The error of the creation is not looked at: if the folder is not there, this open fails.
    const FileDescriptor folder = openOwnFolder(m_folder);
    if (!folder.isOpen())
        return std::nullopt;
    ::fchmod(folder.get(), 0700);
    // The UUID lets one process hold several records at once, one for each file it is writing.
    const std::string name = std::to_string(::getpid()) + "-" +
                             std::to_string(startTimeOfThisProcess()) + "-" + Uuid().toString();
    const std::string writing = "." + name;
    const std::string text = file.string() + "\n";
    {
        FileDescriptor out(::openat(folder.get(), writing.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.isOpen())
            return std::nullopt;
        // Written whole under a name of its own first, so that no reader sees half a path.
        if (::write(out.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            out.close() != 0) {
            ::unlinkat(folder.get(), writing.c_str(), 0);
            return std::nullopt;
        }
    }
    // A rename within one folder is atomic: the record appears under its final name complete or
    // not at all.
    if (::renameat(folder.get(), writing.c_str(), folder.get(), name.c_str()) != 0) {
        ::unlinkat(folder.get(), writing.c_str(), 0);
        return std::nullopt;
    }
    return Entry(m_folder / name);
}

// Also false when the journal cannot be opened. Names still being written are passed over, since
// their path may not be complete.
bool InFlightJournal::recordedByALiveProcess(const fs::path& file) const {
    if (m_folder.empty())
        return false;
    const FileDescriptor folder = openOwnFolder(m_folder);
    if (!folder.isOpen())
        return false;
    for (const std::string& name : namesIn(m_folder)) {
        const std::optional<RecordName> parsed = parseRecordName(name);
        if (!parsed || parsed->beingWritten || !processIsRunning(parsed->pid, parsed->startTime))
            continue;
        // A record that cannot be read gives none, which equals no path.
        if (readRecord(folder.get(), name) == file)
            return true;
    }
    return false;
}

void InFlightJournal::removeLeftovers() const {
    if (m_folder.empty())
        return;
    const FileDescriptor folder = openOwnFolder(m_folder);
    if (!folder.isOpen())
        return;
    for (const std::string& name : namesIn(m_folder)) {
        const std::optional<RecordName> parsed = parseRecordName(name);
        if (!parsed || processIsRunning(parsed->pid, parsed->startTime))
            continue;
        // A record its process never finished writing names nothing yet.
        if (!parsed->beingWritten) {
            const std::optional<fs::path> file = readRecord(folder.get(), name);
            // No question is passed, as the process that recorded the file has ended. If some
            // process still locks the file, the record stays so that a later start can try again.
            if (file && removeLeftover(*file, {}) == LeftoverOutcome::Held)
                continue;
        }
        // Reached once the file is removed, or is gone or not ours. Only a plain file is unlinked,
        // whatever else bears a record's name.
        struct stat info {};
        if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

// False covers both a file that is still locked and one that fails the checks.
bool removeIfUnheldLeftover(const fs::path& file) {
    return removeLeftover(file, {}) == LeftoverOutcome::Removed;
}

// The journal goes first; the scan then finds staged files that no record names.
void removeLeftoversOfEndedRuns(const InFlightJournal& journal, const fs::path& temporaryFolder) {
    journal.removeLeftovers();
    std::error_code error;
    // removeLeftover refuses a folder reached through links, and recorded paths hold none, so the
    // folder is resolved before names are joined to it.
    const fs::path folder = fs::canonical(temporaryFolder, error);
    if (error)
        return;
    for (const std::string& name : namesIn(folder)) {
        // Partial copies lie beside their destinations, so they are left to the journal.
        if (!isStagedFileName(name))
            continue;
        const fs::path file = folder / name;
        removeLeftover(file, [&] { return !journal.recordedByALiveProcess(file); });
    }
}

void removeLeftoversOfEndedRuns() noexcept {
    try {
        std::error_code error;
        const fs::path temporary = fs::temp_directory_path(error);
        // An empty path cannot be resolved, so without a temporary directory only the journal's
        // part runs.
        removeLeftoversOfEndedRuns(InFlightJournal::standard(), error ? fs::path() : temporary);
    } catch (...) {
        // A clean-up that fails leaves what it found; the run goes on.
    }
}
