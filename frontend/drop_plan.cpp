#include "drop_plan.h"

#include <string>

#include "rastrel/files_of_run.h"
#include "rastrel/output_path.h"

std::vector<bool> OutputsTakenEarlier(const std::vector<DroppedPath>& files, int format) {
    std::vector<bool> taken(files.size(), false);
    FilesOfRun outputs;
    NameResolver names;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (files[index].cut) continue;
        const std::string output = OutputPathFor(files[index].path.c_str(), format);
        if (output.empty()) continue;  // refused by the conversion itself
        const ResolvedName resolved = names.Resolve(output);
        if (outputs.Find(resolved) != std::string::npos) {
            taken[index] = true;
        } else {
            outputs.Add(resolved, index);
        }
    }
    return taken;
}
