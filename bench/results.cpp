/*
 * Gathers benchmark figures and errors in two vectors, then hands them to another process or turns
 * them into a table or JSON. A helper process fills its own object and writes tab-separated
 * records. The reader appends these to what it already holds, so several helpers can feed one
 * report. Both report forms take their figures through the same sorted copy, which leaves the
 * recorded order unchanged, while errors stay in the order they were added.
 */
#include "bench/results.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// Info figures leave the switch and share the empty text after it, as does a number outside the
// enum that came in through ReadRecords.
const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::kPass:
            return "pass";
        case Verdict::kMiss:
            return "MISS";
        case Verdict::kInfo:
            break;
    }
    return "";
}

// Whole numbers print without decimals, others with one decimal from 100 up and three significant
// digits below: 2000 gives "2000", 123.456 gives "123.5" and 1.2345 gives "1.23".
std::string ValueText(double value) {
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e12) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (std::fabs(value) >= 100) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%.3g", value);
    }
    return text;
}

std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JsonNumber(double value) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

void Results::Info(const std::string& item, const std::string& name, double value,
                   const std::string& unit) {
    figures_.push_back({item, name, value, unit, "", Verdict::kInfo});
}

// The caller decides whether the budget is met; the budget text is only shown and never evaluated,
// so the two must agree.
void Results::Budget(const std::string& item, const std::string& name, double value,
                     const std::string& unit, const std::string& budget, bool met) {
    figures_.push_back({item, name, value, unit, budget, met ? Verdict::kPass : Verdict::kMiss});
}

void Results::Error(const std::string& text) {
    errors_.push_back(text);
}

bool Results::WriteRecords(const std::string& path) const {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    for (const Figure& figure : figures_) {
        // 17 significant digits bring the same double back on reading. The verdict travels as its
        // enum number, so both processes need the same enum order. Texts are written unescaped and
        // must hold no tab or line break.
        std::fprintf(out, "F\t%s\t%s\t%.17g\t%s\t%s\t%d\n", figure.item.c_str(),
                     figure.name.c_str(), figure.value, figure.unit.c_str(), figure.budget.c_str(),
                     static_cast<int>(figure.verdict));
    }
    for (const std::string& error : errors_) std::fprintf(out, "E\t%s\n", error.c_str());
    return std::fclose(out) == 0;
}

bool Results::ReadRecords(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char line[1024];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        std::vector<std::string> fields;
        // Splits by hand to keep empty fields: an info figure has no budget, so two tabs stand
        // side by side, and the line must still give seven fields. The loop's ++at steps over the
        // tab that end points to.
        for (const char* at = line;; ++at) {
            const char* end = std::strchr(at, '\t');
            fields.emplace_back(at, end == nullptr ? std::strlen(at) : end - at);
            if (end == nullptr) break;
            at = end;
        }
        // Even an empty line yields one field, so fields[0] exists. Lines of another shape are
        // skipped without failing the read.
        if (fields[0] == "E" && fields.size() == 2) {
            errors_.push_back(fields[1]);
        } else if (fields[0] == "F" && fields.size() == 7) {
            figures_.push_back({fields[1], fields[2], std::strtod(fields[3].c_str(), nullptr),
                                fields[4], fields[5],
                                static_cast<Verdict>(std::atoi(fields[6].c_str()))});
        }
    }
    std::fclose(in);
    return true;
}

std::vector<Figure> Results::InItemOrder() const {
    std::vector<Figure> ordered = figures_;
    // Items compare as text, so "3 worker pass" comes before "4 pause", but a "10" would come
    // before both.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Figure& a, const Figure& b) { return a.item < b.item; });
    return ordered;
}

void Results::Print() const {
    std::printf("%-22s %-58s %12s %-9s %-16s %s\n", "item", "figure", "value", "unit", "budget",
                "verdict");
    std::string lastItem;
    int met = 0;
    int budgets = 0;
    for (const Figure& figure : InItemOrder()) {
        // The item name is printed only on the first row of its group, which works because equal
        // items are adjacent after the sort.
        const bool newItem = figure.item != lastItem;
        lastItem = figure.item;
        std::printf("%-22s %-58s %12s %-9s %-16s %s\n", newItem ? figure.item.c_str() : "",
                    figure.name.c_str(), ValueText(figure.value).c_str(), figure.unit.c_str(),
                    figure.budget.c_str(), VerdictText(figure.verdict));
        // Info figures count on neither side: two passes, one miss and five infos give "2 of 3
        // budgets met."
        if (figure.verdict != Verdict::kInfo) ++budgets;
        if (figure.verdict == Verdict::kPass) ++met;
    }
    std::printf("\n%d of %d budgets met.\n", met, budgets);
    for (const std::string& error : errors_) std::printf("ERROR: %s\n", error.c_str());
    std::fflush(stdout);
}

bool Results::WriteJson(const std::string& path) const {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "{\n  \"figures\": [\n");
    const std::vector<Figure> figures = InItemOrder();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figure& figure = figures[i];
        // The temporary strings behind these c_str() pointers live until the whole call ends, so
        // fprintf can still read them.
        std::fprintf(out,
                     "    {\"item\": %s, \"figure\": %s, \"value\": %s, \"unit\": %s, "
                     "\"budget\": %s, \"verdict\": %s}%s\n",
                     JsonText(figure.item).c_str(), JsonText(figure.name).c_str(),
                     JsonNumber(figure.value).c_str(), JsonText(figure.unit).c_str(),
                     figure.budget.empty() ? "null" : JsonText(figure.budget).c_str(),
                     figure.verdict == Verdict::kInfo
                         ? "null"
                         : JsonText(figure.verdict == Verdict::kPass ? "pass" : "miss").c_str(),
                     i + 1 < figures.size() ? "," : "");
    }
    std::fprintf(out, "  ],\n  \"errors\": [");
    for (std::size_t i = 0; i < errors_.size(); ++i) {
        std::fprintf(out, "%s%s", i == 0 ? "" : ", ", JsonText(errors_[i]).c_str());
    }
    std::fprintf(out, "]\n}\n");
    return std::fclose(out) == 0;
}

}  // namespace bench
