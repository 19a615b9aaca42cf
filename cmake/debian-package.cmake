# The Debian package of rastrel-convert, for `cpack -G DEB` on a native build configured with
# -DRASTREL_DEBIAN_PACKAGE=ON and -DCMAKE_INSTALL_PREFIX=/usr (scripts/package-deb.sh does so):
# the program, its manual page compressed, the licence as the package's copyright file and a
# changelog, laid out as Debian's policy asks; the dependencies are what dpkg-shlibdeps finds.
include(GNUInstallDirs)
# cpack would otherwise build every target, the tests too, one at a time, before installing;
# scripts/package-deb.sh builds what the package holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(rastrel_debian_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/rastrel-convert)
set(rastrel_maintainer "The Rastrel developers <team@rastrel.example>")

install(TARGETS rastrel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# gzip -n: no name or time stamp inside, so that the same sources give the same package.
set(rastrel_man_gz ${CMAKE_BINARY_DIR}/debian/rastrel-convert.1.gz)
add_custom_command(OUTPUT ${rastrel_man_gz}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/tools/rastrel-convert.1 > ${rastrel_man_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/rastrel-convert.1 VERBATIM)

# The copyright file in Debian's machine-readable format, its licence text the project's LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE rastrel_license)
string(REGEX REPLACE "\n+$" "" rastrel_license "${rastrel_license}")
string(REGEX MATCH "^[^\n]*" rastrel_license_title "${rastrel_license}")
string(REGEX MATCH "Copyright [^\n]*" rastrel_license_holder "${rastrel_license}")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" rastrel_license_holder "${rastrel_license_holder}")
string(REGEX REPLACE "\n\n" "\n.\n" rastrel_license_body "${rastrel_license}")
string(REGEX REPLACE "\n" "\n " rastrel_license_body "${rastrel_license_body}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Rastrel\n"
    "Upstream-Contact: ${rastrel_maintainer}\n"
    "Source: https://rastrel.example/\n"
    "\n"
    "Files: *\n"
    "Copyright: ${rastrel_license_holder}\n"
    "License: Expat\n"
    " ${rastrel_license_body}\n")

# A native package's changelog: one entry for this version, dated by the project's release year.
set(rastrel_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
file(WRITE ${rastrel_changelog}
    "rastrel-convert (${PROJECT_VERSION}) stable; urgency=medium\n"
    "\n"
    "  * Release ${PROJECT_VERSION}.\n"
    "\n"
    " -- ${rastrel_maintainer}  Thu, 01 Jan 2026 00:00:00 +0000\n")
set(rastrel_changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${rastrel_changelog_gz}
    COMMAND gzip -9n -c ${rastrel_changelog} > ${rastrel_changelog_gz}
    DEPENDS ${rastrel_changelog} VERBATIM)
add_custom_target(rastrel_debian_files ALL DEPENDS ${rastrel_man_gz} ${rastrel_changelog_gz})

install(FILES ${rastrel_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${rastrel_changelog_gz} DESTINATION ${rastrel_debian_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rastrel-convert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Rastrel developers")
set(CPACK_PACKAGE_CONTACT ${rastrel_maintainer})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${rastrel_maintainer})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # rastrel-convert_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://rastrel.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "convert bitmaps (BMP) into PNM files
rastrel-convert converts uncompressed Windows bitmaps of 1, 4, 8 and 24 bits
per pixel, and with --all-bitmaps also 16- and 32-bit, RLE8, RLE4, top-down
and OS/2 bitmaps, into any of the six PNM variants (P1 to P6: PBM, PGM and
PPM, in ASCII or binary), each beside its input, many files at a time, or as
a filter from standard input to standard output. It reads a picture row by
row, in a few MiB of memory whatever its size, and says of each file it
cannot convert why.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
