#include "src/plugin_log.hpp"

#include "src/platform.hpp"
#include "src/text_file.hpp"

namespace {
constexpr char kFullLine[] = "Log full: later failures are not logged\n";
}

bool PluginLog::Start(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string whole = text + pending_;
    pending_.clear();
    if (TextFileSize(whole) >= kLogSizeLimit) {
        whole = text + kFullLine;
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
    std::string text = line + "\n";
    // Room is kept for the line that says the log is full.
    if (size_ + TextFileSize(text) + TextFileSize(kFullLine) >= kLogSizeLimit) {
        text = kFullLine;
        full_ = true;
    }
    return text;
}

bool PluginLog::Write(const std::string& text, bool append) {
    const TextFileWrite result = WriteTextFile(kLogPath, text, append);
    if (result == TextFileWrite::kWritten) {
        size_ += TextFileSize(text);
        return true;
    }
    // A cut-off log would tell less than none.
    if (result == TextFileWrite::kFailed) platform::Platform().removeFile(kLogPath);
    return false;
}
