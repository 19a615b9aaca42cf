/*
 * Looks recorded files up by full name first, then by known identity.
 */
#include "rastrel/files_of_run.h"

void FilesOfRun::Add(const ResolvedName& file, std::size_t index) {
    // emplace keeps a repeated name's first index.
    byName_.emplace(file.fullName, index);
    // Default-built unknown identities compare equal, so storing them would join unrelated files.
    if (file.identity.known) byIdentity_.emplace(file.identity, index);
}

std::size_t FilesOfRun::Find(const ResolvedName& file) const {
    if (const auto named = byName_.find(file.fullName); named != byName_.end()) return named->second;
    if (file.identity.known) {
        if (const auto same = byIdentity_.find(file.identity); same != byIdentity_.end()) return same->second;
    }
    return std::string::npos;
}
