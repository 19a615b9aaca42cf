// When two names of one run stand for one file, so that a run can refuse to write one file
// twice, or over another file of its own.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "rastrel/file_names.h"

// Which file a name stands for, as two names of one run are compared: the full name (FullName:
// natively with links and "." and ".." resolved as far as they exist, on Windows with "." and
// ".." and the current folder resolved, its case to be ignored by FileNameLess), and, where a
// file is there, its identity, which also joins hard links and spellings the names do not.
struct ResolvedName {
    std::string fullName;
    FileIdentity identity;
};
// Resolves the names of one run: its full name and the identity of the file there, if any. A
// run's names are mostly files of a few folders, so natively each folder is resolved once, and a
// name then costs one look at its file rather than one at each folder above it and at each of
// their links (the planning of a folder of 100 files had taken a tenth of its conversion).
class NameResolver {
public:
    ResolvedName Resolve(const std::string& name);
    // The full name alone, for a caller that compares names only: on Windows the file is then
    // not opened for its identity.
    std::string FullNameOf(const std::string& name);

private:
    std::map<std::string, std::string> folders_;  // as named, with its full name or "" (not there)
};

// Files of a run by name and by identity, each with the index it was recorded with.
class FilesOfRun {
public:
    void Add(const ResolvedName& file, std::size_t index);
    // The index of a recorded file that file is, by name or by identity, or npos.
    std::size_t Find(const ResolvedName& file) const;

private:
    std::map<std::string, std::size_t, FileNameLess> byName_;
    std::map<FileIdentity, std::size_t> byIdentity_;
};
