/*
 * Runs the simulated host with the arguments each test gives it and compares the captured output
 * and exit code with what the option table and the fixed error texts require. Both tests split the
 * output with Lines before comparing it. Both also take an empty report as proof that the host
 * stopped before simulating anything.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "simhost/options.hpp"
#include "tests/e2e/host_scenario.hpp"

// The simulated host's own command line, as a contributor meets it: --help lists the option
// table, and a mistake says what it was and where to look.
namespace e2e {
namespace {

constexpr char kHint[] = "(simhost --help lists the options)";

// Drops a trailing '\r', so CRLF and LF output compare alike: "a\r\nb\r\n" gives {"a", "b"}. Blank
// lines inside the text are kept as empty strings.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The size test comes first because the subtraction is unsigned and would wrap around for a text
// shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(CommandLineEndToEnd, HelpListsEveryOptionOfTheTableOnALineOfItsOwn) {
    const HostRun run = HostScenario().Arg("--help").CaptureOutput().Run();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.report.lines.empty()) << "the host ran";
    const std::vector<std::string> lines = Lines(run.output);
    for (const simhost::OptionSpec& option : simhost::OptionTable()) {
        SCOPED_TRACE(option.name);
        // The closing space ends the match at a whole word: "  --demo " does not match a line that
        // starts with "  --demo-plain".
        const std::string synopsis =
            std::string("  ") + option.name +
            (option.value != nullptr ? std::string(" ") + option.value : std::string()) + " ";
        int found = 0;
        for (const std::string& line : lines) {
            // The padding between synopsis and help text is left free; only the two ends of the
            // line are fixed.
            if (line.rfind(synopsis, 0) == 0 && EndsWith(line, option.help)) ++found;
        }
        EXPECT_EQ(found, 1) << run.output;
    }
}

TEST(CommandLineEndToEnd, AMistakeIsNamedWithTheHintToUseHelpAndNothingRuns) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"unknown option", {"--no-such-option"}, "simhost: unknown option --no-such-option"},
        {"bad value", {"--frames", "ten"}, "simhost: bad value for --frames: ten"},
        {"missing value", {"--keys"}, "simhost: --keys needs a value: F1-F2:VK+VK"},
    };
    std::vector<HostScenario> scenarios(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const std::string& arg : cases[i].args) scenarios[i].Arg(arg);
        scenarios[i].CaptureOutput();
    }
    const std::vector<HostRun> runs = RunAll(scenarios);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(runs[i].exitCode, 2);
        // Comparing the whole list also rejects extra lines; the second case must print just
        // "simhost: bad value for --frames: ten (simhost --help lists the options)".
        EXPECT_EQ(Lines(runs[i].output),
                  std::vector<std::string>{std::string(cases[i].error) + " " + kHint});
        EXPECT_TRUE(runs[i].report.lines.empty()) << "the host ran";
    }
}

}  // namespace
}  // namespace e2e
