#include "src/plugin_log.hpp"

#include "src/platform.hpp"
#include "src/text_file.hpp"

namespace {
constexpr char kFullLine[] = "Log full: later failures are not logged\n";
}

bool PluginLog::Start(const std::string& text) {
    size_ = 0;
    full_ = false;
    writable_ = TextFileSize(text) < kLogSizeLimit && Write(text, false);
    return writable_;
}

void PluginLog::Add(const std::string& line) {
    if (!writable_ || full_) return;
    std::string text = line + "\n";
    // Room is kept for the line that says the log is full.
    if (size_ + TextFileSize(text) + TextFileSize(kFullLine) >= kLogSizeLimit) {
        text = kFullLine;
        full_ = true;
    }
    writable_ = Write(text, true);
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
