#pragma once

#include <string>
#include <vector>

// The benchmark's figures, each with its budget where it has one: printed as a table and
// written as JSON.
namespace bench {

enum class Verdict { kInfo, kPass, kMiss };

struct Figure {
    std::string item;  // which measurement it belongs to, e.g. "1 hooked frame"
    std::string name;
    double value;
    std::string unit;
    std::string budget;  // empty: no budget, for context only
    Verdict verdict;
};

class Results {
  public:
    void Info(const std::string& item, const std::string& name, double value,
              const std::string& unit);
    void Budget(const std::string& item, const std::string& name, double value,
                const std::string& unit, const std::string& budget, bool met);
    // Something that kept a measurement from being taken or made it meaningless.
    void Error(const std::string& text);

    bool hasErrors() const { return !errors_.empty(); }
    // Hand-over from a helper process: one tab-separated line per figure or error.
    bool WriteRecords(const std::string& path) const;
    bool ReadRecords(const std::string& path);
    void Print() const;
    bool WriteJson(const std::string& path) const;

  private:
    // Sorted by item, in the order taken within each.
    std::vector<Figure> InItemOrder() const;

    std::vector<Figure> figures_;
    std::vector<std::string> errors_;
};

}  // namespace bench
