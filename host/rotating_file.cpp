#include "rotating_file.h"

#include <algorithm>
#include <system_error>
#include <tuple>

#include "../trace/trace_log.h"
#include "kit_notice.h"
#include "line_format.h"
#include "platform/append_file.h"
#include "platform/make_folders.h"
#include "platform/host_platform.h"
#include "utf8.h"

namespace kez::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Lines are gathered up to this many bytes before they go out in one write.
constexpr size_t kBufferBytes = 64 * 1024;
// How often the file is checked for having been deleted or replaced, and how often a file
// that could not be opened is tried again.
constexpr std::chrono::seconds kCheckEvery{1};

// Notes are UTF-8 (file names among them); the line form takes wide text.
std::wstring Widened(const std::string& text) {
    std::wstring wide;
    AppendWide(wide, text.data(), text.size());
    return wide;
}

// "2026-03-01" for a day, "2026-03-01T14" for an hour.
std::string PeriodStamp(Clock::time_point start, RotationPeriod period) {
    std::string stamp;
    AppendIsoTimestamp(stamp, start);
    stamp.resize(period == RotationPeriod::Hour ? 13 : 10);
    return stamp;
}

// "2026-03-01", "2026-03-01T14", each optionally followed by ".<n>"; the sort key of a
// dated rotated file, or false for any other name.
bool ParseDatedSuffix(const std::string& suffix, std::string& stamp, unsigned long& index) {
    size_t stampLength = suffix.size() >= 13 && suffix[10] == 'T' ? 13 : 10;
    if (suffix.size() < stampLength) {
        return false;
    }
    static const char kShape[] = "dddd-dd-ddTdd";
    for (size_t i = 0; i < stampLength; ++i) {
        const bool ok = kShape[i] == 'd' ? (suffix[i] >= '0' && suffix[i] <= '9') : suffix[i] == kShape[i];
        if (!ok) {
            return false;
        }
    }
    stamp = suffix.substr(0, stampLength);
    index = 0;
    if (suffix.size() == stampLength) {
        return true;
    }
    if (suffix[stampLength] != '.' || suffix.size() == stampLength + 1 || suffix.size() > stampLength + 10 ||
        suffix.find_first_not_of("0123456789", stampLength + 1) != std::string::npos) {
        return false;
    }
    index = std::stoul(suffix.substr(stampLength + 1));
    return true;
}

}  // namespace

fs::path ExpandFileNamePattern(const fs::path& pattern, Clock::time_point when) {
    std::string name = pattern.filename().u8string();
    const auto replace = [&name](const std::string& key, const std::string& value) {
        for (size_t at = name.find(key); at != std::string::npos; at = name.find(key, at + value.size())) {
            name.replace(at, key.size(), value);
        }
    };
    replace("{date}", PeriodStamp(when, RotationPeriod::Day));
    replace("{pid}", std::to_string(CurrentProcessId()));
    return pattern.parent_path() / fs::u8path(name);
}

std::unique_ptr<RotatingFile> RotatingFile::Open(const fs::path& path, const FileListenerOptions& options,
                                                 std::string& error) {
    const Clock::time_point now = options.clock ? options.clock() : Clock::now();
    const fs::path actual = options.nameIsPattern ? ExpandFileNamePattern(path, now) : path;
    if (options.createFolders && !MakeMissingFolders(actual.parent_path(), error)) return nullptr;
    int code = 0;
    const AppendHandle handle = OpenAppendFile(actual, code);
    if (handle == kNoAppendHandle) {
        error = "cannot open log file '" + actual.u8string() + "': " + ErrorText(code);
        return nullptr;
    }
    std::unique_ptr<RotatingFile> file(new RotatingFile(actual, options));
    file->m_file = handle;
    AppendFileSize(handle, file->m_size);
    file->m_lastFlush = file->m_lastCheck = file->m_lastOpenTry = now;
    // Lines left from an earlier period are rotated away with the first new line.
    Clock::time_point written;
    file->m_period = file->PeriodOf(file->m_size > 0 && LastWriteTime(actual, written) ? written : now);
    file->RemoveOldFiles(now);
    return file;
}

RotatingFile::RotatingFile(fs::path path, const FileListenerOptions& options)
    : m_path(std::move(path)), m_options(options), m_file(kNoAppendHandle) {
    m_buffer.reserve(kBufferBytes);
}

RotatingFile::~RotatingFile() {
    FlushBuffer(Now());
    CloseAppendFile(m_file);
}

Clock::time_point RotatingFile::Now() const { return m_options.clock ? m_options.clock() : Clock::now(); }

fs::path RotatingFile::RotatedPath(const fs::path& path, unsigned int index) {
    fs::path rotated = path;
    rotated += "." + std::to_string(index);
    return rotated;
}

fs::path RotatingFile::AsidePath(const fs::path& path) {
    fs::path aside = path;
    aside += ".rotating";
    return aside;
}

void RotatingFile::ShiftIntoFirst(const fs::path& path, unsigned int gap) {
    std::error_code ignored;
    for (unsigned int i = gap - 1; i >= 1; --i) {
        fs::rename(RotatedPath(path, i), RotatedPath(path, i + 1), ignored);
    }
    fs::rename(AsidePath(path), RotatedPath(path, 1), ignored);
}

void RotatingFile::FinishInterruptedRotation(const fs::path& path, unsigned int keptFiles) {
    std::error_code ignored;
    if (keptFiles == 0 || !fs::exists(fs::symlink_status(AsidePath(path), ignored))) {
        return;
    }
    // The shift goes oldest first: the first missing number is where it stopped.
    unsigned int gap = 0;
    for (unsigned int i = 1; i <= keptFiles && gap == 0; ++i) {
        if (!fs::exists(fs::symlink_status(RotatedPath(path, i), ignored))) {
            gap = i;
        }
    }
    if (gap == 0) {
        fs::remove(RotatedPath(path, keptFiles), ignored);
        gap = keptFiles;
    }
    ShiftIntoFirst(path, gap);
}

std::vector<fs::path> RotatingFile::RotatedCandidates(const fs::path& path) {
    std::vector<fs::path> found;
    const auto prefix = path.filename().native() + fs::path::string_type(1, '.');
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ignored;
    for (fs::directory_iterator it(directory, ignored), end; !ignored && it != end; it.increment(ignored)) {
        const fs::path::string_type name = it->path().filename().native();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(it->path());
        }
    }
    return found;
}

int64_t RotatingFile::PeriodOf(Clock::time_point when) const {
    using namespace std::chrono;
    const int64_t seconds = duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const int64_t length = m_options.rotateEvery == RotationPeriod::Hour  ? 3600
                           : m_options.rotateEvery == RotationPeriod::Day ? 86400
                                                                          : 0;
    if (length == 0) {
        return 0;
    }
    return seconds >= 0 ? seconds / length : (seconds - length + 1) / length;
}

void RotatingFile::Write(std::string_view line) { WriteAt(line, false, Now()); }

void RotatingFile::Write(std::string_view line, unsigned int level) {
    WriteAt(line, level <= m_options.flushAtOrBelowLevel, Now());
}

void RotatingFile::Write(std::string_view line, unsigned int level, Clock::time_point now) {
    WriteAt(line, level <= m_options.flushAtOrBelowLevel, now);
}

void RotatingFile::WriteAt(std::string_view line, bool flushNow, Clock::time_point now) {
    if (m_options.rotateEvery != RotationPeriod::None && PeriodOf(now) > m_period) {
        Rotate(now);
    } else if (PastSizeLimit(line.size())) {
        Rotate(now);
    }
    if (m_file == kNoAppendHandle && (now - m_lastOpenTry < kCheckEvery || !Reopen(now))) {
        Lost(1, m_lossReason);
        return;
    }
    if (!m_buffer.empty() && m_buffer.size() + line.size() > kBufferBytes) {
        FlushBuffer(now);
    }
    m_buffer += line;
    m_lineEnds.push_back(m_buffer.size());
    m_size += line.size();
    if (flushNow || m_options.flushEveryLine || m_buffer.size() >= kBufferBytes ||
        now - m_lastFlush >= m_options.flushInterval) {
        FlushBuffer(now);
    }
}

// m_size + lineBytes > m_sizeAfterRotation + maxBytes, where neither sum may wrap: a limit
// meant as none is the largest value, and the size may have shrunk by a failed write.
bool RotatingFile::PastSizeLimit(uint64_t lineBytes) const {
    const uint64_t limit = m_options.maxBytes;
    if (limit == 0 || m_size == m_sizeAfterRotation) return false;
    if (m_size > m_sizeAfterRotation) {
        const uint64_t grown = m_size - m_sizeAfterRotation;
        return grown > limit || lineBytes > limit - grown;
    }
    const uint64_t shrunk = m_sizeAfterRotation - m_size;
    return lineBytes > shrunk && lineBytes - shrunk > limit;
}

void RotatingFile::Flush() { FlushBuffer(Now()); }

bool RotatingFile::FlushBuffer(Clock::time_point now) {
    m_lastFlush = now;
    if (m_file != kNoAppendHandle && now - m_lastCheck >= kCheckEvery) {
        CheckStanding(now);
    }
    const size_t lines = m_lineEnds.size();
    if (m_file == kNoAppendHandle) {
        Lost(lines, m_lossReason);
        m_buffer.clear();
        m_lineEnds.clear();
        return false;
    }
    int error = 0;
    // What the file has to be told first: the end of a line that could not be cut off,
    // and how many lines were lost since it was last told.
    if (m_tornTail || m_unreported != 0 || !m_notes.empty()) {
        std::string notices;
        if (m_tornTail) {
            notices += " [cut short]\n";
        }
        if (m_unreported != 0) {
            const std::wstring text = LinesNotice(m_unreported, L"dropped", Widened(m_lossReason));
            m_noticeForm(notices, now, KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
        }
        for (const std::string& note : m_notes) {
            m_noticeForm(notices, now, KEZ_LEVEL_WARNING, ThisThreadId(), KitNotice(Widened(note)).c_str());
        }
        const size_t written = WriteAppendFile(m_file, notices.data(), notices.size(), error);
        uint64_t size = 0;
        if (written == notices.size()) {
            m_tornTail = false;
            m_unreported = 0;
            m_notes.clear();
            m_size += notices.size();
        } else {
            // Nothing more goes in behind a notice that did not fit.
            if (written != 0 &&
                !(AppendFileSize(m_file, size) && size >= written && CutAppendFile(m_file, size - written))) {
                m_tornTail = true;
            }
            Lost(lines, "cannot write the file: " + ErrorText(error));
            m_lastWriteFailure = now;
            Fault(m_writeFault, "cannot write log file '" + m_path.u8string() + "': " + ErrorText(error));
            m_size -= m_buffer.size();
            m_buffer.clear();
            m_lineEnds.clear();
            return false;
        }
    }
    if (m_buffer.empty()) {
        return true;
    }
    const size_t written = WriteAppendFile(m_file, m_buffer.data(), m_buffer.size(), error);
    bool whole = written == m_buffer.size();
    if (whole) {
        // A nearly full disk takes a short line now and then: the fault is over only after
        // a while without failures, so that it is told once, not at every such line.
        if (now - m_lastWriteFailure >= kCheckEvery) {
            m_writeFault = false;
        }
        m_linesSinceCheck += lines;
    } else {
        const size_t complete =
            static_cast<size_t>(std::upper_bound(m_lineEnds.begin(), m_lineEnds.end(), written) - m_lineEnds.begin());
        const size_t kept = complete == 0 ? 0 : m_lineEnds[complete - 1];
        const size_t torn = written - kept;
        uint64_t size = 0;
        if (torn != 0 && !(AppendFileSize(m_file, size) && size >= torn && CutAppendFile(m_file, size - torn))) {
            m_tornTail = true;
        }
        m_linesSinceCheck += complete;
        m_size -= m_buffer.size() - kept;
        Lost(lines - complete, "cannot write the file: " + ErrorText(error));
        m_lastWriteFailure = now;
        Fault(m_writeFault, "cannot write log file '" + m_path.u8string() + "': " + ErrorText(error));
    }
    m_buffer.clear();
    m_lineEnds.clear();
    return whole;
}

void RotatingFile::CheckStanding(Clock::time_point now) {
    m_lastCheck = now;
    const FileStanding standing = StandingOf(m_file, m_path);
    if (standing == FileStanding::InPlace) {
        m_linesSinceCheck = 0;
        return;
    }
    const std::string name = "log file '" + m_path.u8string() + "'";
    if (standing == FileStanding::Deleted) {
        // The lines written since it was last seen in place went with it (some may have
        // been written before it was deleted: the count errs on the side of too many).
        Lost(m_linesSinceCheck, "the file was deleted while open");
        bool once = false;
        Fault(once, name + " was deleted while open; writing to a new one");
    } else {
        m_notes.push_back("the file was moved away or replaced while open; writing to a new one");
        bool once = false;
        Fault(once, name + " was moved away or replaced while open; writing to a new one");
    }
    m_linesSinceCheck = 0;
    Reopen(now);
}

bool RotatingFile::Reopen(Clock::time_point now) {
    CloseAppendFile(m_file);
    m_lastOpenTry = m_lastCheck = now;
    m_linesSinceCheck = 0;
    int code = 0;
    m_file = OpenAppendFile(m_path, code);
    if (m_file == kNoAppendHandle) {
        m_lossReason = "cannot open the file: " + ErrorText(code);
        Fault(m_openFault, "cannot open log file '" + m_path.u8string() + "': " + ErrorText(code));
        m_size = 0;
        return false;
    }
    m_openFault = false;
    m_size = 0;
    AppendFileSize(m_file, m_size);
    return true;
}

void RotatingFile::Rotate(Clock::time_point now) {
    FlushBuffer(now);
    const int64_t filePeriod = m_period;
    m_period = std::max(m_period, PeriodOf(now));
    if (m_size == 0) {
        return;  // nothing to move away
    }
    if (m_file != kNoAppendHandle) {
        // A file deleted or replaced meanwhile is already gone from the name: the new one
        // opened in its place needs no rotation.
        const bool wasInPlace = StandingOf(m_file, m_path) == FileStanding::InPlace;
        if (!wasInPlace) {
            CheckStanding(now);
            m_sizeAfterRotation = m_size;
            return;
        }
    }
    CloseAppendFile(m_file);
    m_file = kNoAppendHandle;
    std::string why;
    const bool moved = MoveAside(filePeriod, why);
    Reopen(now);
    if (moved) {
        m_rotateFault = false;
    } else if (!m_rotateFault) {
        m_notes.push_back("cannot rotate the file: " + why + "; trying again at the next size limit");
        Fault(m_rotateFault,
              "cannot rotate log file '" + m_path.u8string() + "': " + why + "; trying again at the next size limit");
    }
    // A file that could not be moved away still holds its lines; the next attempt waits for
    // another maxBytes of them instead of coming with the next line.
    m_sizeAfterRotation = m_size;
    RemoveOldFiles(now);
}

bool RotatingFile::MoveAside(int64_t filePeriod, std::string& why) {
    std::error_code error;
    if (m_options.keptFiles == 0) {
        fs::remove(m_path, error);
    } else if (m_options.rotateEvery == RotationPeriod::None) {
        // The live file is moved aside first: when it cannot be moved (another program holds
        // it open on Windows, say), the numbered files stay as they are.
        fs::rename(m_path, AsidePath(m_path), error);
        if (!error) {
            std::error_code ignored;
            fs::remove(RotatedPath(m_path, m_options.keptFiles), ignored);
            ShiftIntoFirst(m_path, m_options.keptFiles);
        }
    } else {
        // Named after the period its lines belong to; more files of one period (by the size
        // limit) take the next free number.
        const int64_t length = m_options.rotateEvery == RotationPeriod::Hour ? 3600 : 86400;
        const Clock::time_point start{std::chrono::seconds(filePeriod * length)};
        fs::path target = m_path;
        target += "." + PeriodStamp(start, m_options.rotateEvery);
        const fs::path base = target;
        for (unsigned int n = 1; fs::exists(target, error); ++n) {
            target = base;
            target += "." + std::to_string(n);
        }
        fs::rename(m_path, target, error);
    }
    if (error) {
        why = error.message();
        return false;
    }
    return true;
}

void RotatingFile::RemoveOldFiles(Clock::time_point now) {
    if (m_options.keptFiles == 0) {
        return;
    }
    const auto tooOld = [&](const fs::path& file) {
        Clock::time_point written;
        return m_options.maxAgeDays != 0 && LastWriteTime(file, written) &&
               now - written > std::chrono::hours(24) * m_options.maxAgeDays;
    };
    std::error_code ignored;
    if (m_options.rotateEvery == RotationPeriod::None) {
        for (unsigned int i = 1; i <= m_options.keptFiles; ++i) {
            if (tooOld(RotatedPath(m_path, i))) {
                fs::remove(RotatedPath(m_path, i), ignored);
            }
        }
        return;
    }
    // The dated files beside the live one, newest first.
    const std::string prefix = m_path.filename().u8string() + ".";
    std::vector<std::tuple<std::string, unsigned long, fs::path>> dated;
    const fs::path directory = m_path.has_parent_path() ? m_path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(directory, ignored), end; !ignored && it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().u8string();
        std::string stamp;
        unsigned long index = 0;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            ParseDatedSuffix(name.substr(prefix.size()), stamp, index)) {
            dated.emplace_back(stamp, index, it->path());
        }
    }
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) > std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (size_t i = 0; i < dated.size(); ++i) {
        if (i >= m_options.keptFiles || tooOld(std::get<2>(dated[i]))) {
            fs::remove(std::get<2>(dated[i]), ignored);
        }
    }
}

void RotatingFile::Lost(uint64_t lines, const std::string& reason) {
    if (lines == 0) {
        return;
    }
    m_dropped += lines;
    m_unreported += lines;
    m_lossReason = reason;
}

void RotatingFile::NoteLost(uint64_t lines, const std::string& reason) {
    // While no file can be opened the reason stays the open failure, which every line then
    // meets again.
    if (m_file == kNoAppendHandle || m_unreported != 0) {
        m_dropped += lines;
        m_unreported += lines;
        return;
    }
    Lost(lines, reason);
}

void RotatingFile::Fault(bool& flag, const std::string& message) {
    if (flag) {
        return;
    }
    flag = true;
    if (m_options.onError) {
        m_options.onError(message);
    }
}

}  // namespace kez::host
