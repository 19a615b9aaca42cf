// The names an unfinished output is created under, on every system alike: beside the output, in
// its folder, hidden natively (a leading dot), and saying whose output it is, so that one left by
// a program killed outright is easy to recognise and to remove.
#pragma once

#include <cstdint>
#include <string>

// What the name of an unfinished output says after the output's own name (and a dot before it):
// ".photo.pgm.rastrel-unfinished-3fa9c1".
inline constexpr char kUnfinishedLabel[] = ".rastrel-unfinished-";

// The names to try, one after another, for an unfinished output of final: each ends in six hex
// digits of its own, so that a name another file already has is followed by a new one.
class UnfinishedNames {
public:
    explicit UnfinishedNames(const std::string& final);

    // The next name to try: from the start without the output's own name when that would make
    // a file name longer than any common file system takes (255 bytes).
    std::string Next();
    // The system found the last name too long: a name near the longest a folder takes has no
    // room for the label after it, so the names from now on leave out the output's own name
    // (".rastrel-unfinished-3fa9c1"). False when they already do: no name is shorter.
    bool Shorten();

private:
    std::string folder_;  // final up to its own name, separator included
    std::string label_;   // ".photo.pgm.rastrel-unfinished-", or the label alone once shortened
    bool shortened_ = false;
};

// How many names a creator tries before it gives up: a free name comes at the first try unless
// the folder is crowded with unfinished outputs, or something makes every name taken.
inline constexpr int kUnfinishedNameTries = 100;
