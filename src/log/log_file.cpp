#include "src/log/log_file.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "src/platform/platform.hpp"
#include "src/platform/wide_text.hpp"
#include "src/settings/settings.hpp"
#include "src/settings/text_file.hpp"

namespace {

constexpr char kFullLine[] = "Log full: later failures are not logged\n";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr unsigned char kFirstNonAscii = 0x80;

// The first line of a log written beside the held one.
std::string BesideLine() {
    return std::string("This start's log is ") + kBesideLogFileName + ", not " + kLogFileName +
           ": another program (a log viewer?) holds " + kLogFileName +
           " open, so the previous start's log could be neither removed nor replaced. Close that "
           "program; the next start writes " +
           kLogFileName + " again.\n";
}

// The same folder, the other file name.
std::wstring BesidePath(const std::wstring& path) {
    const std::wstring own = WideText(kLogFileName);
    const std::wstring folder =
        path.size() >= own.size() ? path.substr(0, path.size() - own.size()) : std::wstring();
    return folder + WideText(kBesideLogFileName);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < kFirstNonAscii; });
}

// Removed, or not there at all; or a folder of that name, in whose place no log can go.
bool Removed(const std::wstring& path) {
    const platform::Api& api = platform::Platform();
    if (api.removeFile(path.c_str())) return true;
    const platform::PathKind kind = api.pathKind(path.c_str());
    return kind == platform::PathKind::kMissing || kind == platform::PathKind::kFolder;
}

}  // namespace

void PluginLog::Begin(std::wstring path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    path_ = std::move(path);
    settled_ = false;
    // A log left beside a held one by an earlier start is not this start's either.
    platform::Platform().removeFile(BesidePath(path_).c_str());
    if (Removed(path_)) {
        oldLog_ = OldLog::kGone;
        return;
    }
    // Emptied where it is, if the program holding it lets it be written: the previous
    // start's lines are gone now, even if the host ends before Start.
    platform::File emptied;
    static_cast<void>(emptied.Open(path_, platform::FileOpen::kCreate));
    oldLog_ = emptied.Close() ? OldLog::kInPlace : OldLog::kHeld;
}

const std::wstring& PluginLog::Settle() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return SettleLocked();
}

const std::wstring& PluginLog::SettleLocked() {
    if (settled_) return path_;
    settled_ = true;
    if (oldLog_ == OldLog::kGone) return path_;
    // The program that held it at the load may have let it go since.
    if (Removed(path_)) {
        oldLog_ = OldLog::kGone;
    } else if (oldLog_ == OldLog::kHeld) {
        path_ = BesidePath(path_);
    }
    return path_;
}

bool PluginLog::Start(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    RemoveLeftoverCopies(path_);  // of starts that ended before their log took its place
    SettleLocked();
    const std::string first = oldLog_ == OldLog::kHeld ? BesideLine() : std::string();
    std::string whole = first + text + pending_;
    pending_.clear();
    if (TextFileSize(whole) >= kLogSizeLimit) {
        whole = first + text + kFullLine;
        full_ = true;
    }
    if (!IsAscii(whole)) whole.insert(0, kByteOrderMark);
    started_ = true;
    size_ = 0;
    writable_ = TextFileSize(whole) < kLogSizeLimit && Write(whole, false);
    return writable_;
}

void PluginLog::Add(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (started_ && !writable_) return;
    const std::string text = Take(line);
    if (text.empty()) return;
    if (!started_) {
        pending_ += text;
        size_ += TextFileSize(text);
        return;
    }
    writable_ = Write(text, true);
}

bool PluginLog::writable() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return writable_;
}

std::string PluginLog::Take(const std::string& line) {
    if (full_) return {};
    std::string text = line + "\n";
    // Room is kept for the line that says the log is full.
    if (size_ + TextFileSize(text) + TextFileSize(kFullLine) >= kLogSizeLimit) {
        text = kFullLine;
        full_ = true;
    }
    return text;
}

bool PluginLog::Write(const std::string& text, bool append) {
    bool written = false;
    if (append || oldLog_ == OldLog::kInPlace) {
        // A failed line is taken out again by the platform: the earlier lines stay. Written
        // in place, the start's lines are whole or the file is empty.
        written = WriteTextFile(path_, text, append) == TextFileWrite::kWritten;
    } else {
        // Written beside the log, then put in its place: never a cut or empty log.
        written = ReplaceFileBytes(path_, TextFileBytes(text)).error == platform::kNoError;
    }
    if (written) size_ += TextFileSize(text);
    return written;
}
