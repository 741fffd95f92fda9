// Checks the player's package as assembled from this tree's plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "pe_image.hpp"
#include "plugin/host_tick_event.hpp"
#include "release/version.hpp"
#include "src/keys/delay_steps.hpp"
#include "src/keys/key_names.hpp"
#include "src/log/log_text.hpp"
#include "src/platform/decimal_text.hpp"
#include "tests/support/default_settings_file.hpp"
#include "version_info.hpp"
#include "zip_directory.hpp"

namespace {

const std::string kPackageDir = CHROMYX_PACKAGE_DIR;
const std::string kPluginPath = kPackageDir + "/ChromyxCars.dll";
const char* const kPackageFiles[] = {"ChromyxCars.dll", "ChromyxCars.ini", "README.txt"};

// The only DLLs a player's system is sure to have that the plugin may use.
const std::set<std::string> kSystemDlls = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                                           "advapi32.dll", "ntdll.dll"};

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

PeImage ParseOrFail(const std::string& path) {
    const std::optional<PeImage> pe = ParsePeImage(ReadBytes(path));
    EXPECT_TRUE(pe.has_value()) << path << " is no 32-bit PE file";
    return pe.value_or(PeImage{});
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> NonSystemImports(const PeImage& pe) {
    std::vector<std::string> foreign;
    for (const std::string& dll : pe.importedDlls)
        if (kSystemDlls.count(Lower(dll)) == 0) foreign.push_back(dll);
    return foreign;
}

bool HasDebugSections(const PeImage& pe) {
    return std::any_of(pe.sectionNames.begin(), pe.sectionNames.end(),
                       [](const std::string& name) { return name.rfind(".debug", 0) == 0; });
}

// "1.0.0" as the four numbers of a version resource.
std::array<std::uint16_t, 4> VersionNumbers(const std::string& text) {
    std::array<std::uint16_t, 4> numbers{};
    std::istringstream in(text);
    std::string part;
    for (std::size_t i = 0; i < numbers.size() && std::getline(in, part, '.'); ++i)
        numbers[i] = static_cast<std::uint16_t>(std::stoi(part));
    return numbers;
}

TEST(PluginDll, Is32BitPeDll) {
    const PeImage pe = ParseOrFail(kPluginPath);
    EXPECT_EQ(pe.machine, kMachineI386);
    EXPECT_EQ(pe.optionalHeaderMagic, kOptionalHeaderMagicPe32);
    EXPECT_NE(pe.characteristics & kCharacteristicDll, 0);
}

TEST(PluginDll, ExportsNothing) {
    const PeImage pe = ParseOrFail(kPluginPath);
    EXPECT_EQ(pe.exportedFunctionCount, 0u);
    EXPECT_EQ(pe.exportedNames, std::vector<std::string>{});
}

TEST(PluginDll, ImportsSystemDllsOnly) {
    const PeImage pe = ParseOrFail(kPluginPath);
    std::vector<std::string> imported;
    for (const std::string& dll : pe.importedDlls) imported.push_back(Lower(dll));
    EXPECT_EQ(std::count(imported.begin(), imported.end(), "kernel32.dll"), 1);
    EXPECT_EQ(NonSystemImports(pe), std::vector<std::string>{});
}

// The Windows releases in order, as the import list names them.
const std::vector<std::string> kWindowsReleases = {"2000", "XP", "Vista", "7", "8", "8.1", "10"};
const std::string kOldestWindows = "7";  // players run Windows 7 SP1 and later

// The import list: "DLL function Windows" per line, DLL names compared without case.
std::map<std::string, std::string> ReadImportList() {
    std::ifstream file(CHROMYX_IMPORT_LIST);
    EXPECT_TRUE(file.is_open()) << CHROMYX_IMPORT_LIST;
    std::map<std::string, std::string> oldest;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string dll, function, windows;
        fields >> dll >> function >> windows;
        EXPECT_NE(std::find(kWindowsReleases.begin(), kWindowsReleases.end(), windows),
                  kWindowsReleases.end())
            << "no Windows release in: " << line;
        oldest[Lower(dll) + " " + function] = windows;
    }
    return oldest;
}

// Windows loads no DLL that imports a function it lacks: every import is in the list, and
// every Windows from 7 on has it.
TEST(PluginDll, ImportsNothingNewerThanWindows7) {
    const PeImage pe = ParseOrFail(kPluginPath);
    const std::map<std::string, std::string> oldest = ReadImportList();
    const auto newest = std::find(kWindowsReleases.begin(), kWindowsReleases.end(), kOldestWindows);
    EXPECT_FALSE(pe.importedFunctions.empty());
    for (const ImportedFunction& function : pe.importedFunctions) {
        const auto listed = oldest.find(Lower(function.dll) + " " + function.name);
        if (listed == oldest.end()) {
            ADD_FAILURE() << function.dll << " " << function.name
                          << " is not in release/windows_imports.txt";
            continue;
        }
        EXPECT_LE(std::find(kWindowsReleases.begin(), kWindowsReleases.end(), listed->second),
                  newest)
            << function.dll << " " << function.name << " needs Windows " << listed->second;
    }
}

TEST(PluginDll, IsStripped) {
    const PeImage pe = ParseOrFail(kPluginPath);
    EXPECT_EQ(pe.symbolCount, 0u);
    EXPECT_FALSE(HasDebugSections(pe));
}

TEST(PluginDll, VersionResourceHoldsTheBuildsVersion) {
    const std::optional<VersionInfo> info = ReadVersionInfo(kPluginPath);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->fileVersion, VersionNumbers(kChromyxVersion));
    EXPECT_EQ(info->productVersion, VersionNumbers(kChromyxVersion));
    const std::map<std::string, std::string> expected = {
        {"FileVersion", kChromyxVersion},        {"ProductVersion", kChromyxVersion},
        {"ProductName", "Chromyx Cars"},         {"InternalName", "ChromyxCars.dll"},
        {"OriginalFilename", "ChromyxCars.dll"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(info->strings.count(name) ? info->strings.at(name) : "(missing)", value) << name;
    }
    EXPECT_NE(info->strings.count("FileDescription") ? info->strings.at("FileDescription") : "",
              "");
}

// The checks above must be able to fail: an ordinary DLL fails every one of them.
TEST(PluginDllChecks, RejectARuntimeLinkedDll) {
    const PeImage pe = ParseOrFail(CHROMYX_FIXTURE_DLL);
    EXPECT_EQ(pe.exportedNames, std::vector<std::string>{"chromyx_fixture_length"});
    EXPECT_NE(pe.exportedFunctionCount, 0u);
    const std::vector<std::string> foreign = NonSystemImports(pe);
    EXPECT_TRUE(std::count(foreign.begin(), foreign.end(), "libstdc++-6.dll") == 1)
        << "foreign imports: " << ::testing::PrintToString(foreign);
    EXPECT_TRUE(HasDebugSections(pe));
    EXPECT_NE(pe.symbolCount, 0u);
    EXPECT_FALSE(ReadVersionInfo(CHROMYX_FIXTURE_DLL).has_value());
}

TEST(PackagedSettingsFile, IsTheDefaultFileByteForByte) {
    EXPECT_EQ(ReadText(kPackageDir + "/ChromyxCars.ini"), kExpectedDefaultSettingsFile);
}

TEST(PlayersReadme, HasWindowsLineEndsOnly) {
    const std::string text = ReadText(kPackageDir + "/README.txt");
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineFeedAlone = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        const bool returnAlone = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        ASSERT_FALSE(lineFeedAlone || returnAlone) << "at byte " << i;
    }
}

TEST(PlayersReadme, NamesEveryKeyChordAndSetting) {
    const std::string text = ReadText(kPackageDir + "/README.txt");
    const char* const required[] = {
        "Tab+R", "Tab+E",           "Tab+Q",           "[CHROMYX]",     "ENABLE",
        "DELAY", "[KEYCODES]",      "INDEX",           "TOGGLE",        "ADD",
        "SUB",   "ChromyxCars.dll", "ChromyxCars.ini", kChromyxVersion,
    };
    for (const char* word : required) EXPECT_NE(text.find(word), std::string::npos) << word;
}

// The section of the text from its heading (and the line of dashes under it) to the next
// heading, which follows two empty lines.
std::string Section(const std::string& text, const std::string& heading) {
    const std::size_t start = text.find("\r\n" + heading + "\r\n");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find("\r\n\r\n\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text with every run of blanks and line ends as one blank, as a reader takes it.
std::string Flowed(const std::string& text) {
    std::string flowed;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        if (!blank) {
            flowed += c;
        } else if (flowed.empty() || flowed.back() != ' ') {
            flowed += ' ';
        }
    }
    return flowed;
}

// The versions come from the list the plugin itself serves: both the numbers and the sentence.
TEST(PlayersReadme, NamesTheGameVersionsItWorksWith) {
    const std::string text = ReadText(kPackageDir + "/README.txt");
    for (const std::int64_t build : plugin::HostTickEvent::ServedBuilds()) {
        EXPECT_NE(text.find(ToDecimalText(static_cast<std::int32_t>(build))), std::string::npos)
            << build;
    }
    EXPECT_NE(Flowed(text).find("works with game versions " + ServedBuildsText() +
                                " only: this release of the plugin knows no other."),
              std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left";
}

// The box's own text and each cause the plugin can meet; no cause that shows no box.
TEST(PlayersReadme, TheErrorBoxSectionNamesItsTextAndEachCause) {
    const std::string section = Flowed(Section(ReadText(kPackageDir + "/README.txt"),
                                               "If the game shows \"Failed to create INI file\""));
    ASSERT_FALSE(section.empty());
    // The box as the plugin shows it: its caption, and its text up to the file's name.
    for (const char* part :
         {"titled \"Error\"", "\"Failed to create INI file: \"", "read-only", "the disk is full",
          "free some space on the disk", "On a full disk the plugin cannot write its log either"}) {
        EXPECT_NE(section.find(part), std::string::npos) << part << "\nin: " << section;
    }
    // A folder of the file's name gives no box: the log tells of it.
    EXPECT_EQ(section.find("folder of that name"), std::string::npos);
    EXPECT_EQ(section.find("file or folder"), std::string::npos);
}

// The second line of the log for a start with these values in a served, hooked game.
std::string ReadyVerdict(const SettingsValues& values) {
    StartupReport report;
    report.hostBuild = 1001;
    report.buildServed = true;
    report.callSite = injector::attach_outcome::attached;
    report.settingsLoad.values = values;
    const std::string text = report.Compose();
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// Troubleshooting finds each verdict as the log words it, and the case of no log at all.
TEST(PlayersReadme, TroubleshootingNamesEachVerdictAsTheLogWordsIt) {
    const std::string section =
        Flowed(Section(ReadText(kPackageDir + "/README.txt"), "Troubleshooting"));
    ASSERT_FALSE(section.empty());
    // All is well only without notes; with them the line starts otherwise.
    const std::string plain = ReadyVerdict(kDefaultSettings);
    EXPECT_NE(section.find("\"" + plain + "\" All is well."), std::string::npos) << plain;
    SettingsValues sameKey = kDefaultSettings;
    sameKey.keySub = sameKey.keyAdd;
    const std::string withNotes = ReadyVerdict(sameKey);
    const std::string notesStart = withNotes.substr(0, withNotes.find(':') + 1);
    EXPECT_EQ(notesStart, "Ready, but see the notes below:");
    EXPECT_NE(section.find("\"" + notesStart + " ...\" The plugin works, but not all is well"),
              std::string::npos);
    // On at start with no chord to switch it off, and off with none to switch it on.
    for (const bool on : {true, false}) {
        SettingsValues noToggle = kDefaultSettings;
        noToggle.enabled = on;
        noToggle.keyToggle = 0;
        const std::string verdict = ReadyVerdict(noToggle);
        const std::string tail = verdict.substr(verdict.find(", and the chord"));
        EXPECT_NE(section.find("\"..." + tail.substr(0, tail.size() - 1) + "\""), std::string::npos)
            << verdict;
    }
    for (const char* part :
         {"There is no ChromyxCars.log at all The plugin loader did not load the plugin, most "
          "likely",
          "A loaded plugin leaves no log only where it cannot write one: the disk is full, or "
          "the folder is closed to new files",
          "This release of the plugin knows game versions 1001 and 1002 only",
          "a changed or repacked game executable",
          "where it only writes ChromyxCars.ini and ChromyxCars.log"}) {
        EXPECT_NE(section.find(part), std::string::npos) << part;
    }
}

// What the rest of the README now says: where the log cannot help, editing while the game
// runs, the delay's steps where they change, and what the plugin does in other versions.
TEST(PlayersReadme, SaysWhatHappensWhereThePlayerWouldGuess) {
    const std::string text = Flowed(ReadText(kPackageDir + "/README.txt"));
    const std::string atCoarse = ToDecimalText(kDelayCoarseFromMs);
    const std::string delaySteps = "At exactly " + atCoarse +
                                   " ms the two chords take different "
                                   "steps: Tab+Q gives " +
                                   ToDecimalText(SubDelayStep(kDelayCoarseFromMs)) +
                                   " and Tab+E gives " +
                                   ToDecimalText(AddDelayStep(kDelayCoarseFromMs));
    const std::string atMedium =
        "at exactly " + ToDecimalText(kDelayMediumFromMs) + " ms, Tab+Q gives " +
        ToDecimalText(SubDelayStep(kDelayMediumFromMs)) + " and Tab+E gives " +
        ToDecimalText(AddDelayStep(kDelayMediumFromMs));
    for (const std::string& part : {
             delaySteps,
             atMedium,
             std::string("On a full disk the log cannot take that line either"),
             std::string("the disk is full, or the folder is closed to new files"),
             std::string("Editing the settings while the game runs: the plugin reads "
                         "ChromyxCars.ini only when the game starts, so your edit is not used "
                         "until the next start."),
             std::string("Your edit of any other setting is kept and used at the next start; "
                         "your edit of the setting the chord changes is written over"),
             std::string("it still writes ChromyxCars.ini (when there is none yet) and "
                         "ChromyxCars.log"),
             std::string("1000 for \"1e3\""),
             std::string("Under Wine a code above 255 acts as another key"),
             // The entries for what the save and a second copy of the plugin leave behind.
             std::string("the file is read-only"),
             std::string("clear the Read-only box in its Properties"),
             std::string("another game was saving it for over a second"),
             std::string("A file ChromyxCars.extra-copy.log beside ChromyxCars.log"),
             std::string("ChromyxCars.new.log and ChromyxCars.extra-copy.log"),
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.find("starts the way you left it"), std::string::npos);
    EXPECT_EQ(text.find("release of the plugin made for"), std::string::npos);
}

// The delay message as the game shows it, so that a search for "Color" finds it; and the
// log's first two lines named as they are.
TEST(PlayersReadme, QuotesTheDelayMessageAndNamesTheLogsFirstLines) {
    const std::string text = Flowed(ReadText(kPackageDir + "/README.txt"));
    EXPECT_NE(text.find("\"Color change delay: 300\""), std::string::npos);
    EXPECT_NE(text.find("The first line names the plugin and its version. The second line is "
                        "the answer"),
              std::string::npos);
}

// The table the log's key names come from, line for line with the README's line ends.
TEST(PlayersReadme, HoldsTheKeyCodeTable) {
    const std::string text = ReadText(kPackageDir + "/README.txt");
    std::string table;
    for (const char c : KeyCodeTableText())
        table += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_GT(table.size(), 1000u);
    EXPECT_NE(text.find("\r\n" + table + "\r\n"), std::string::npos);
    for (const char* entry : {"  9 Tab", " 82 R", "112 F1", "123 F12", " 32 Space", " 16 Shift",
                              " 17 Ctrl", " 18 Alt", " 37 Left arrow", " 96 Numpad 0", " 48 0"}) {
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }
}

// The folder is what a player copies from: nothing but the package files, the plugin among
// them under its DLL name.
TEST(PackageFolder, HoldsExactlyThePackageFiles) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kPackageDir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(std::begin(kPackageFiles), std::end(kPackageFiles)));
}

TEST(PackageArchive, HoldsExactlyThePackageFiles) {
    const std::optional<std::vector<ZipEntry>> entries =
        ReadZipDirectory(ReadBytes(CHROMYX_PACKAGE_ZIP));
    ASSERT_TRUE(entries.has_value());
    std::set<std::string> names;
    for (const ZipEntry& entry : *entries) names.insert(entry.name);
    EXPECT_EQ(names, std::set<std::string>(std::begin(kPackageFiles), std::end(kPackageFiles)));
    for (const ZipEntry& entry : *entries) {
        const std::vector<std::uint8_t> file = ReadBytes(kPackageDir + "/" + entry.name);
        EXPECT_EQ(entry.size, file.size()) << entry.name;
        EXPECT_EQ(entry.crc32, Crc32(file)) << entry.name;
    }
}

}  // namespace
