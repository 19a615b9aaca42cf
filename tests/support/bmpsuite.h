// The public bitmap suite in tests/data/bmpsuite and its table of expected results,
// expected.tsv: a header line of column names, then one tab-separated row a bitmap. The hashes
// in it are this project's own, computed from an independent model of the conversion rules
// (tests/data/bmpsuite/README.md), never from the engine's output.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// One row of the table, its fields by column name ("path", "outcome", "p6_sha256", ...).
class BmpSuiteRow {
public:
    explicit BmpSuiteRow(std::map<std::string, std::string> fields) : fields_(std::move(fields)) {}

    // The field of a column the table has; a misspelt column is an error, not an empty field.
    const std::string& operator[](const std::string& column) const {
        const auto field = fields_.find(column);
        if (field == fields_.end()) throw std::out_of_range("expected.tsv has no column " + column);
        return field->second;
    }

private:
    std::map<std::string, std::string> fields_;
};

// Every row of folder/expected.tsv, in the table's order; none when it cannot be read.
inline std::vector<BmpSuiteRow> LoadBmpSuite(const std::string& folder) {
    std::ifstream table(folder + "/expected.tsv");
    std::vector<BmpSuiteRow> rows;
    std::string line;
    if (!std::getline(table, line)) return rows;
    std::vector<std::string> columns;
    std::istringstream names(line);
    for (std::string name; std::getline(names, name, '\t');)
        columns.push_back(name);
    while (std::getline(table, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream values(line);
        std::string value;
        for (const std::string& column : columns)
            fields[column] = std::getline(values, value, '\t') ? value : std::string();
        rows.emplace_back(std::move(fields));
    }
    return rows;
}

// The row of one bitmap ("g/pal8.bmp"); an error when the table has none.
inline BmpSuiteRow BmpSuiteRowOf(const std::string& folder, const std::string& bitmap) {
    for (const BmpSuiteRow& row : LoadBmpSuite(folder))
        if (row["path"] == bitmap) return row;
    throw std::out_of_range("expected.tsv has no row for " + bitmap);
}
