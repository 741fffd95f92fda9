#include "simhost/demo_view.hpp"

#include <cstdio>
#include <cstring>

#include "simhost/host_state.hpp"

namespace simhost {
namespace {

bool demoOn = false;

// Any fixed palette will do: walk the terminal's 6x6x6 colour cube.
int PaletteIndex(std::uint8_t colour) {
    return 16 + (colour * 37) % 216;
}

std::string KeyName(int key) {
    switch (key) {
        case 9:
            return "Tab";
        default:
            break;
    }
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    return "VK" + std::to_string(key);
}

// "~r~" / "~g~" markers become terminal colours.
std::string Rendered(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '~' && p[1] != '\0' && p[2] == '~') {
            if (p[1] == 'r') out += "\x1b[31m";
            if (p[1] == 'g') out += "\x1b[32m";
            p += 2;
            continue;
        }
        out += *p;
    }
    return out + "\x1b[0m";
}

}  // namespace

bool DemoOn() {
    return demoOn;
}

void DemoHelpText(const char* text) {
    if (!demoOn || text == nullptr) return;
    std::printf("  frame %4d  help text: %s\n", static_cast<int>(State().frame.load()),
                Rendered(text).c_str());
    std::fflush(stdout);
}

DemoView::DemoView(const Options& options, const VehicleWorld& world, const KeyboardScript& keys)
    : on_(options.demo), options_(options), world_(world), keys_(keys) {
    demoOn = on_;
}

void DemoView::Loaded(const std::uint8_t* callSite, HMODULE plugin) {
    if (!on_) return;
    std::printf("Simulated host, build %d. Plugin %s: %s\n", static_cast<int>(options_.build),
                options_.pluginPath.c_str(), plugin != nullptr ? "loaded" : "NOT loaded");
    std::printf("Call site 0x53E981 now holds %02X %02X %02X %02X %02X%s\n", callSite[0],
                callSite[1], callSite[2], callSite[3], callSite[4],
                plugin != nullptr && callSite[0] == 0xE8 ? "" : "");
    std::fflush(stdout);
}

void DemoView::Frame(std::int32_t frame) {
    if (!on_) return;
    const std::vector<int> keys = keys_.KeysDown(frame);
    if (keys != lastKeys_) {
        std::string names;
        for (int key : keys) names += (names.empty() ? "" : "+") + KeyName(key);
        std::printf("  frame %4d  keys: %s\n", static_cast<int>(frame),
                    names.empty() ? "(released)" : names.c_str());
        lastKeys_ = keys;
    }
    std::string row;
    for (std::size_t slot = 0; slot < world_.slots(); ++slot) {
        if (world_.flag(slot) < 0) {
            row += "  [ free ]";
            continue;
        }
        const std::uint8_t colour = world_.colours(slot)[0];
        char cell[48];
        std::snprintf(cell, sizeof cell, "  \x1b[48;5;%dm    \x1b[0m %3u", PaletteIndex(colour),
                      colour);
        row += cell;
    }
    if (row != lastRow_) {
        std::printf("  frame %4d  cars:%s\n", static_cast<int>(frame), row.c_str());
        lastRow_ = row;
    }
    std::fflush(stdout);
}

void DemoView::Finished() {
    if (!on_) return;
    std::printf("Host finished.\n");
    std::fflush(stdout);
}

}  // namespace simhost
