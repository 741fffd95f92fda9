#include "src/plugin_log.hpp"

#include <utility>

#include "src/joined_text.hpp"
#include "src/platform.hpp"
#include "src/replaced_file.hpp"
#include "src/text_file.hpp"

namespace {
constexpr char kFullLine[] = "Log full: later failures are not logged\n";
}

void PluginLog::Begin(std::wstring path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    path_ = std::move(path);
    platform::Platform().removeFile(path_.c_str());
}

bool PluginLog::Start(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    RemoveLeftoverCopies(path_);  // of starts that ended before their log took its place
    std::string whole = JoinedText({text, pending_});
    pending_.clear();
    if (TextFileSize(whole) >= kLogSizeLimit) {
        whole = JoinedText({text, kFullLine});
        full_ = true;
    }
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
    std::string text = JoinedText({line, "\n"});
    // Room is kept for the line that says the log is full.
    if (size_ + TextFileSize(text) + TextFileSize(kFullLine) >= kLogSizeLimit) {
        text = kFullLine;
        full_ = true;
    }
    return text;
}

bool PluginLog::Write(const std::string& text, bool append) {
    bool written = false;
    if (append) {
        // A failed line is taken out again by the platform: the earlier lines stay.
        written = WriteTextFile(path_, text, true) == TextFileWrite::kWritten;
    } else {
        // Written beside the log, then put in its place: never a cut or empty log.
        written = ReplaceFileBytes(path_, TextFileBytes(text)).error == platform::kNoError;
    }
    if (written) size_ += TextFileSize(text);
    return written;
}
