/*
 * Turns chained option calls into one run of the simulated host and collects what it left behind.
 * The option methods mostly append words to one argument list, while a few set state of their own,
 * such as the host path, settings bytes, work directory and environment. Nothing touches the disk
 * or starts a process through them until Run, which writes the settings, launches the host, waits
 * for it and reads its files back. RunAll does this for several scenarios at once, and the last
 * helpers query the results.
 */
#include "tests/e2e/host_scenario.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>

namespace e2e {
namespace {

// A host that hangs must not hang the suite.
constexpr DWORD kRunTimeoutMs = 60000;

// Keeps a path with spaces as one word when the host's command line is split again.
std::string Quoted(const std::string& arg) {
    return "\"" + arg + "\"";
}

}  // namespace

std::string PluginPath() {
    return support::WindowsPath(CHROMYX_E2E_PLUGIN);
}

std::string WorkerPassPluginPath() {
#ifdef CHROMYX_E2E_PLUGIN_WORKER_PASS
    return support::WindowsPath(CHROMYX_E2E_PLUGIN_WORKER_PASS);
#else
    return {};
#endif
}

std::string HostPath() {
    return support::WindowsPath(CHROMYX_E2E_SIMHOST);
}
std::string RebasedHostPath() {
    return support::WindowsPath(CHROMYX_E2E_SIMHOST_REBASED);
}

// EnabledIni(50) gives DELAY=50 under [CHROMYX]; key codes are left out, so a test that needs
// particular ones writes its own file.
std::string EnabledIni(int delayMs) {
    return "[CHROMYX]\r\nENABLE=true\r\nDELAY=" + std::to_string(delayMs) + "\r\n";
}

// workDir_ is initialised from dir_, so dir_ has to stay declared before it in the class. The
// defaults go into the argument list first; a later Plugin or IntervalMs call appends a second
// pair behind them and removes nothing.
HostScenario::HostScenario() : host_(HostPath()), workDir_(dir_.path()) {
    Arg("--plugin", PluginPath());
    Arg("--exit-probe", support::WindowsPath(CHROMYX_E2E_EXIT_PROBE));
    Arg("--interval-ms", "2");
}

// An empty value adds the name alone, which is how the switches without a value are passed. An
// option therefore can't be given an empty word: Slots("") would send just "--slots".
HostScenario& HostScenario::Arg(const std::string& name, const std::string& value) {
    args_.push_back(name);
    if (!value.empty()) args_.push_back(value);
    return *this;
}

HostScenario& HostScenario::Host(const std::string& windowsPath) {
    host_ = windowsPath;
    return *this;
}
HostScenario& HostScenario::Plugin(const std::string& windowsPath) {
    return Arg("--plugin", windowsPath);
}
HostScenario& HostScenario::Build(const std::string& id) {
    return Arg("--build", id);
}
HostScenario& HostScenario::Frames(int frames) {
    return Arg("--frames", std::to_string(frames));
}
HostScenario& HostScenario::DurationMs(int milliseconds) {
    return Arg("--duration-ms", std::to_string(milliseconds));
}
HostScenario& HostScenario::IntervalMs(int milliseconds) {
    return Arg("--interval-ms", std::to_string(milliseconds));
}
HostScenario& HostScenario::Slots(const std::string& layout) {
    return Arg("--slots", layout);
}
HostScenario& HostScenario::Count(int slotCount) {
    return Arg("--count", std::to_string(slotCount));
}
// CountAt(12, 3) sends "12:3", frame first.
HostScenario& HostScenario::CountAt(int frame, int slotCount) {
    return Arg("--count-at", std::to_string(frame) + ":" + std::to_string(slotCount));
}
HostScenario& HostScenario::NullObjects() {
    return Arg("--null-objects");
}
HostScenario& HostScenario::PlayerFrom(int frame) {
    return Arg("--player-from", std::to_string(frame));
}
// Keys(4, 10, {9, 82}) sends "4-10:9+82". Each call adds another "--keys" pair, so overlapping
// presses are built from several calls.
HostScenario& HostScenario::Keys(int firstFrame, int lastFrame, const std::vector<int>& keys) {
    std::string keyList = std::to_string(firstFrame) + "-" + std::to_string(lastFrame) + ":";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyList += (i == 0 ? "" : "+") + std::to_string(keys[i]);
    }
    return Arg("--keys", keyList);
}
HostScenario& HostScenario::SteadyFrames() {
    return Arg("--steady-frames");
}
HostScenario& HostScenario::FrameTimes() {
    return Arg("--frame-times");
}
HostScenario& HostScenario::StallAt(int frame, int milliseconds) {
    return Arg("--stall-at", std::to_string(frame) + ":" + std::to_string(milliseconds));
}
HostScenario& HostScenario::Churn() {
    return Arg("--churn");
}
HostScenario& HostScenario::NoDecoy() {
    return Arg("--no-decoy");
}
HostScenario& HostScenario::FailProtection(const std::string& when) {
    return Arg("--fail-protect", when);
}
HostScenario& HostScenario::FailThreadCreation() {
    return Arg("--fail-thread-create");
}
HostScenario& HostScenario::SiteTaken() {
    return Arg("--site-taken");
}
HostScenario& HostScenario::SecondThread() {
    return Arg("--second-thread");
}
HostScenario& HostScenario::LoadingThread(int passes) {
    return Arg("--loading-thread", std::to_string(passes));
}
HostScenario& HostScenario::IdleThread(int passes) {
    return Arg("--idle-thread", std::to_string(passes));
}
HostScenario& HostScenario::LoopMovesAt(int frame) {
    return Arg("--loop-moves-at", std::to_string(frame));
}
HostScenario& HostScenario::StallThread(const std::string& ending) {
    return Arg("--stall-thread", ending);
}

// Both ends belong to the locked range: after LockIni(2, 10) the host reports the release at frame
// 11.
HostScenario& HostScenario::LockIni(int firstFrame, int lastFrame) {
    return Arg("--lock-ini", std::to_string(firstFrame) + "-" + std::to_string(lastFrame));
}

HostScenario& HostScenario::DiskFull(const std::string& pattern, int roomBytes) {
    return Arg("--disk-full", pattern + ":" + std::to_string(roomBytes));
}
// DiskFull("ChromyxCars.*", 100, 5, 9) sends "ChromyxCars.*:100:5-9"; the shorter overload leaves
// off the frame range.
HostScenario& HostScenario::DiskFull(const std::string& pattern, int roomBytes, int firstFrame,
                                     int lastFrame) {
    return Arg("--disk-full", pattern + ":" + std::to_string(roomBytes) + ":" +
                                  std::to_string(firstFrame) + "-" + std::to_string(lastFrame));
}
HostScenario& HostScenario::CwdAfterLoad(const std::string& windowsPath) {
    return Arg("--cwd-after-load", windowsPath);
}
HostScenario& HostScenario::WaitFor(const std::string& name) {
    return Arg("--wait-for", name);
}
HostScenario& HostScenario::ExitAfterLoad() {
    return Arg("--exit-after-load");
}

// The bytes are only kept here, and Run writes them. The separate flag lets an empty string still
// produce an empty file, as opposed to no file.
HostScenario& HostScenario::Ini(const std::string& bytes) {
    writeIni_ = true;
    ini_ = bytes;
    return *this;
}

// The settings file and the log are then looked for in this directory, while the report and
// captured output stay in the scenario's own.
HostScenario& HostScenario::WorkDir(const std::string& windowsPath) {
    workDir_ = windowsPath;
    return *this;
}

HostScenario& HostScenario::Demo() {
    return Arg("--demo");
}
HostScenario& HostScenario::DemoPlain() {
    return Arg("--demo-plain");
}
HostScenario& HostScenario::CaptureOutput() {
    captureOutput_ = true;
    return *this;
}
// Run takes everything up to the first '=' as the name, so the name itself can't contain one.
HostScenario& HostScenario::Env(const std::string& name, const std::string& value) {
    env_.push_back(name + "=" + value);
    return *this;
}

// If the output file can't be opened or the process can't be started, the result comes back with
// its defaults: exit code -1, an empty report and no files noted.
HostRun HostScenario::Run() const {
    HostRun run;
    const std::string iniPath = workDir_ + "\\ChromyxCars.ini";
    if (writeIni_) support::WriteWholeFile(iniPath, ini_);
    const std::string reportPath = dir_.File("report.txt");

    std::string commandLine =
        Quoted(host_) + " --report " + Quoted(reportPath) + " --cwd " + Quoted(workDir_);
    for (const auto& arg : args_) commandLine += " " + Quoted(arg);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::string outputPath = dir_.File("output.txt");
    HANDLE output = INVALID_HANDLE_VALUE;
    if (captureOutput_) {
        // TRUE makes the handle inheritable; without it the host could not write through it, even
        // though CreateProcessW is told to pass handles on.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        output = CreateFileW(support::Utf16Path(outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return run;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    // The test's own environment, with the scenario's variables in place of any of the same
    // name (the host's process alone gets them, not the suite).
    std::vector<wchar_t> environment;
    // With no extra variables the block stays empty and a null pointer is passed below, which
    // gives the host this process's environment unchanged.
    if (!env_.empty()) {
        wchar_t* const inheritedBlock = GetEnvironmentStringsW();
        // The block is a run of null-terminated strings closed by an empty one, hence the step of
        // length plus one.
        for (const wchar_t* entry = inheritedBlock; *entry != L'\0';
             entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            const bool replaced = std::any_of(env_.begin(), env_.end(), [&](const std::string& e) {
                // The '=' stays part of the compared name, so "TEMP=" replaces "Temp=C:\x" (case
                // is ignored) but leaves "TEMPDIR=..." alone.
                const std::wstring name = support::Utf16Path(e.substr(0, e.find('=') + 1));
                return text.size() >= name.size() &&
                       CompareStringOrdinal(text.data(), static_cast<int>(name.size()), name.data(),
                                            static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
            });
            if (!replaced) environment.insert(environment.end(), entry, entry + text.size() + 1);
        }
        FreeEnvironmentStringsW(inheritedBlock);
        for (const std::string& entry : env_) {
            const std::wstring wide = support::Utf16Path(entry);
            environment.insert(environment.end(), wide.begin(), wide.end());
            environment.push_back(L'\0');
        }
        // A second null after the last entry ends the whole block.
        environment.push_back(L'\0');
    }
    PROCESS_INFORMATION process{};
    // UTF-8 words, in the system's UTF-16: folders of any name reach the host as they are.
    std::wstring mutableLine = support::Utf16Path(commandLine);
    // CreateProcessW may write into the command line, so it gets a modifiable buffer. The Unicode
    // flag is required because the environment block holds wide characters.
    const BOOL started = CreateProcessW(
        support::Utf16Path(host_).c_str(), mutableLine.data(), nullptr, nullptr,
        captureOutput_ ? TRUE : FALSE, CREATE_UNICODE_ENVIRONMENT,
        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process);
    // The host has its own inherited handle by now; closing ours before the early return covers a
    // failed start too.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (!started) return run;
    if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 9999);
        // Termination is only requested by the call above, so wait until the process is really
        // gone before reading its exit code and files.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Crash codes come out negative: 0xC0000005 reads as -1073741819.
    run.exitCode = static_cast<int>(exitCode);

    // A host that died before writing a report is parsed as empty text, so tests see a report with
    // nothing recorded.
    run.report = ParseHostReport(support::ReadWholeFile(reportPath).value_or(""));
    const std::optional<std::string> iniAfter = support::ReadWholeFile(iniPath);
    // Existence is kept apart from content, because a missing file and an empty one both give an
    // empty string.
    run.iniExists = iniAfter.has_value();
    run.iniAfter = iniAfter.value_or("");
    const std::optional<std::string> logAfter =
        support::ReadWholeFile(workDir_ + "\\ChromyxCars.log");
    run.logExists = logAfter.has_value();
    run.logAfter = logAfter.value_or("");
    if (captureOutput_) run.output = support::ReadWholeFile(outputPath).value_or("");
    return run;
}

// Every scenario gets its own thread, which mostly waits for its host. The pointers must be
// non-null, and they need to stay valid only until this returns, since all results are collected
// first.
std::vector<HostRun> RunAll(const std::vector<const HostScenario*>& scenarios) {
    std::vector<std::future<HostRun>> pending;
    pending.reserve(scenarios.size());
    for (const HostScenario* scenario : scenarios) {
        pending.push_back(std::async(std::launch::async, [scenario] { return scenario->Run(); }));
    }
    std::vector<HostRun> runs;
    runs.reserve(pending.size());
    // Collecting in launch order, not in order of completion, keeps runs[i] matched to
    // scenarios[i].
    for (auto& run : pending) runs.push_back(run.get());
    return runs;
}

// Passes pointers into the caller's vector, so no scenario, with the directory it holds, has to be
// copied.
std::vector<HostRun> RunAll(const std::vector<HostScenario>& scenarios) {
    std::vector<const HostScenario*> list;
    list.reserve(scenarios.size());
    for (const HostScenario& scenario : scenarios) list.push_back(&scenario);
    return RunAll(list);
}

// Only text closed by CR LF counts as a line: "a\r\n\r\nb" gives "a" and an empty line, and the
// unfinished "b" is dropped.
std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(log.substr(start, end - start));
    }
    return lines;
}

// Matches a whole line exactly, not a part of one.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Drops frames and arguments, for tests that compare only the wording and its order.
std::vector<std::string> HelpTexts(const HostRun& run) {
    std::vector<std::string> texts;
    for (const HelpText& help : run.report.helpTexts) texts.push_back(help.text);
    return texts;
}

}  // namespace e2e
