#include "repeated_files.h"

#include <set>
#include <utility>

#include "output_names.h"
#include "rastrel/file_names.h"
#include "rastrel/files_of_run.h"

namespace {

// An input's full name and its output's, as the file system compares names.
using InputAndOutput = std::pair<std::string, std::string>;

struct InputAndOutputLess {
    bool operator()(const InputAndOutput& a, const InputAndOutput& b) const {
        const FileNameLess less;
        if (less(a.first, b.first)) return true;
        if (less(b.first, a.first)) return false;
        return less(a.second, b.second);
    }
};

}  // namespace

std::vector<CommandArgument> WithoutRepeatedFiles(const std::vector<CommandArgument>& files, int format,
                                                  const std::string& outputFolder) {
    std::vector<CommandArgument> kept;
    std::set<InputAndOutput, InputAndOutputLess> seen;
    std::set<std::string> seenInexact;  // bytes
    NameResolver names;
    for (const CommandArgument& file : files) {
        bool first = false;
        if (file.exact) {
            // A name too short for an output gives none: named twice, it fails once.
            const std::string output = OutputNameFor(file.bytes, format, outputFolder);
            first = seen.insert({names.FullNameOf(file.bytes),
                                 output.empty() ? output : names.FullNameOf(output)})
                        .second;
        } else {
            first = seenInexact.insert(file.bytes).second;
        }
        if (first) kept.push_back(file);
    }
    return kept;
}
