#include "repeated_files.h"

#include <set>
#include <string>
#include <utility>

#include "output_names.h"

std::vector<CommandArgument> WithoutRepeatedFiles(const std::vector<CommandArgument>& files) {
    std::vector<CommandArgument> kept;
    std::set<std::pair<bool, std::string>> seen;
    for (const CommandArgument& file : files) {
        const std::string key = file.exact ? OutputIdentity(file.bytes) : file.bytes;
        if (seen.emplace(file.exact, key).second) kept.push_back(file);
    }
    return kept;
}
