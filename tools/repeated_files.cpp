/*
 * Drops repeated names in one pass, remembering exact and inexact names in separate sets, so one
 * kind never matches the other.
 */
#include "repeated_files.h"

#include <set>
#include <string>

#include "rastrel/file_names.h"

std::vector<CommandArgument> WithoutRepeatedFiles(const std::vector<CommandArgument>& files) {
    std::vector<CommandArgument> kept;
    std::set<std::string, FileNameLess> seen;  // full names, compared as the file system does
    std::set<std::string> seenInexact;         // bytes
    for (const CommandArgument& file : files) {
        // insert's second is true only for a new key: a.bmp, ./a.bmp keeps just a.bmp.
        const bool first =
            file.exact ? seen.insert(FullName(file.bytes)).second : seenInexact.insert(file.bytes).second;
        if (first) kept.push_back(file);
    }
    return kept;
}
