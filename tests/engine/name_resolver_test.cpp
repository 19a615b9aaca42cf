#include "rastrel/files_of_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "rastrel/file_names.h"
#include "temp_dir.h"

#ifndef _WIN32
// A resolver looks at a folder once and at each name's file only: it must still give what
// resolving each name whole gives, links, dots and missing folders included, on a first look and
// from what it kept.
TEST(NameResolver, GivesWhatResolvingEachNameWholeGives) {
    TempDir dir;
    namespace fs = std::filesystem;
    const std::string file = dir.Write("a.bmp", Bytes("BM"));
    fs::create_directory(dir.File("sub"));
    dir.Write("sub/b.bmp", Bytes("BM"));
    fs::create_symlink(dir.File("sub"), dir.File("to-sub"));
    fs::create_symlink(file, dir.File("to-a.bmp"));
    fs::create_symlink(dir.File("nothing.bmp"), dir.File("dangling.bmp"));
    fs::create_symlink("sub/../sub", dir.File("relative-to-sub"));
    const std::vector<std::string> names = {
        file,
        dir.File("missing.pgm"),            // in a folder that is there
        dir.File("sub/b.bmp"),              // another folder
        dir.File("to-sub/b.bmp"),           // through a linked folder
        dir.File("to-sub/../a.bmp"),        // ".." after a link: the link's folder's parent
        dir.File("relative-to-sub/b.pgm"),  // a relative link, its file missing
        dir.File("sub/./b.bmp"),            //
        dir.File("to-a.bmp"),               // a link to a file
        dir.File("dangling.bmp"),           // a link to nothing
        dir.File("no-folder/x.bmp"),        // a folder that is not there
        dir.File("no-folder/../a.bmp"),     //
        dir.File("a.bmp/x.pgm"),            // a file taken for a folder
        dir.File("sub/"),
        dir.File("sub/."),
        dir.File("sub/.."),
        "/",
        "relative-name-missing.bmp",
        "./relative-name-missing.bmp",
    };
    NameResolver resolver;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            SCOPED_TRACE(name + (round ? ", again" : ""));
            const ResolvedName resolved = resolver.Resolve(name);
            EXPECT_EQ(resolved.fullName, FullName(name));
            EXPECT_EQ(resolved.identity, IdentityOfPath(name.c_str()));
        }
    }
    // The same file by three names: one identity, and two of them one full name.
    EXPECT_EQ(resolver.Resolve(dir.File("to-sub/b.bmp")).fullName,
              resolver.Resolve(dir.File("sub/b.bmp")).fullName);
    EXPECT_TRUE(resolver.Resolve(dir.File("to-a.bmp")).identity.known);
    EXPECT_EQ(resolver.Resolve(dir.File("to-a.bmp")).identity, resolver.Resolve(file).identity);
}
#endif
