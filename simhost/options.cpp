/*
 * Reads the command line into Options by looking up each name in OptionTable and running that
 * entry's apply function. Checks that span several options wait until all arguments are read, so
 * their order on the command line does not matter to them. The help text comes from the same
 * table.
 */
#include "simhost/options.hpp"

#include <algorithm>
#include <cstdlib>

namespace simhost {
namespace {

// The pointer stays valid for the whole run, since the table is a static that is never changed.
const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& option : OptionTable()) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

std::string Synopsis(const OptionSpec& option) {
    return option.value == nullptr ? std::string(option.name)
                                   : std::string(option.name) + " " + option.value;
}

// What no single option decides: the environment, the one required option, and the checks
// between options.
bool Complete(Options& options, std::string& error) {
    // The convention of terminal programs: any non-empty NO_COLOR turns colour codes off.
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && *noColour != '\0') options.demoPlain = true;
    if (options.reportPath.empty()) {
        error = "--report is required";
        return false;
    }
    // A script decides when the run ends, so this replaces --frames and --duration-ms wherever
    // they stood.
    if (!options.demoScript.empty()) {
        options.frames = INT32_MAX;
        options.durationMs = 0;
    }
    // Signed, so that a --count of 0 or less compares as smaller and passes; against an unsigned
    // size, -1 would become huge.
    const auto slots = static_cast<std::int32_t>(options.slotFlags.size());
    if (!options.slotCountGiven) options.slotCount = slots;
    if (options.slotCount > slots) {
        error = "--count is larger than the number of slots";
        return false;
    }
    for (const auto& change : options.countChanges) {
        if (change.slotCount > slots) {
            error = "--count-at is larger than the number of slots";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const OptionSpec* option = FindOption(name);
        if (option == nullptr) {
            error = "unknown option " + name;
            return false;
        }
        std::string value;
        if (option->value != nullptr) {
            if (i + 1 >= argc) {
                error = name + " needs a value: " + option->value;
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with "--".
            value = argv[++i];
        }
        if (!option->apply(value, options)) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
        // Leaves before Complete, so --help works without --report; arguments after it are not
        // read.
        if (options.help) return true;
    }
    return Complete(options, error);
}

std::string OptionsHelp() {
    // The first pass finds the longest synopsis and the second pads to it plus two spaces, so the
    // subtraction cannot go below 2.
    std::size_t width = 0;
    for (const OptionSpec& option : OptionTable()) {
        width = std::max(width, Synopsis(option).size());
    }
    std::string help = "usage: simhost --report PATH [OPTION...]\n";
    for (const OptionSpec& option : OptionTable()) {
        const std::string synopsis = Synopsis(option);
        help +=
            "  " + synopsis + std::string(width + 2 - synopsis.size(), ' ') + option.help + "\n";
    }
    help +=
        "\nexample: Tab+R (keys 9 and 82) held in frames 3 and 4, the plugin's files in DIR:\n"
        "  simhost --report report.txt --plugin /full/path/ChromyxCars.dll --cwd DIR --keys "
        "3-4:9+82\n";
    return help;
}

}  // namespace simhost
