#include "unfinished_output_files.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "unfinished_names.h"

namespace {

struct Registry {
    std::mutex lock;
    bool stopping = false;           // guarded by lock: the unfinished outputs are being removed
    std::vector<std::string> names;  // guarded by lock
};

// Never destroyed: a program may be told to stop while it is already ending.
Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

void Forget(Registry& registry, const std::string& name) {
    const auto found = std::find(registry.names.begin(), registry.names.end(), name);
    if (found != registry.names.end()) registry.names.erase(found);
}

}  // namespace

std::FILE* CreateUnfinishedOutput(const std::string& final, const NameFacts& replaced, std::string& name,
                                  int& error) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    name.clear();
    // A program that is stopping makes no new file, which nothing would remove.
    if (registry.stopping) {
        error = ECANCELED;
        return nullptr;
    }
    // Created and recorded under one lock: no moment where the file exists unrecorded.
    UnfinishedNames names(final);
    for (int attempt = 0; attempt < kUnfinishedNameTries; ++attempt) {
        const std::string tried = names.Next();
        std::FILE* file = CreateNewFile(tried, final, replaced, error);
        if (file) {
            registry.names.push_back(tried);
            name = tried;
            return file;
        }
        if (error == EEXIST || (error == ENAMETOOLONG && names.Shorten())) continue;
        return nullptr;
    }
    return nullptr;  // error is EEXIST
}

// The rename and the removal run outside the lock: a rename that replaces a big file frees its
// blocks on the way, which would hold up every other job's output. A stop that comes in the
// middle is safe either way: the file is in place and stays, or it is gone and the rename fails.
int PutUnfinishedOutputInPlace(const std::string& temporary, const std::string& final) {
    const int error = MoveIntoPlace(temporary, final);
    if (error != 0) RemoveFileName(temporary);
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    Forget(registry, temporary);
    return error;
}

void DiscardUnfinishedOutput(const std::string& temporary) {
    RemoveFileName(temporary);
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    Forget(registry, temporary);
}

void RemoveUnfinishedOutputsForGood() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    registry.stopping = true;
    for (const std::string& name : registry.names)
        RemoveFileName(name);
    registry.names.clear();
}
