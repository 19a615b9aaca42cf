#include "unfinished_outputs.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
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
    // Created and recorded under one lock: no moment where the file exists unrecorded.
    std::FILE* file = CreateFileBeside(final, replaced, name, error);
    if (file) registry.names.push_back(name);
    return file;
}

int PutUnfinishedOutputInPlace(const std::string& temporary, const std::string& final) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    const int error = MoveIntoPlace(temporary, final);
    if (error != 0) RemoveFileName(temporary);
    Forget(registry, temporary);
    return error;
}

void DiscardUnfinishedOutput(const std::string& temporary) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> held(registry.lock);
    RemoveFileName(temporary);
    Forget(registry, temporary);
}

void RemoveUnfinishedOutputsForGood() {
    Registry& registry = TheRegistry();
    registry.lock.lock();  // never unlocked: see the header
    for (const std::string& name : registry.names)
        RemoveFileName(name);
    registry.names.clear();
}
