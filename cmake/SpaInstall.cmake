# Installation and the Debian package. Every destination is a GNUInstallDirs
# folder relative to the prefix:
#
# <bindir>/spa-console                      the console
# <pkglibdir>/libspa_*.so                   the private shared libraries of console
#                                           and module (pkglibdir: <libdir>/spa)
# <pkglibdir>/modules/libspa.so             the module
# <datadir>/applications, icons/hicolor     the menu entry and its icon
# <datadir>/metainfo/<id>.metainfo.xml      the AppStream metadata
# <mandir>/man1/spa-console.1.gz            the manual page
# <docdir>/copyright, changelog.Debian.gz   (docdir: <datarootdir>/doc/spa-console)
# <datadir>/lintian/overrides/spa-console   lintian's tags that do not apply
#
# The console looks for its modules in <bindir>/../lib/spa/modules, so the
# private folder is <libdir>/spa only where that is the same place; with a
# multiarch libdir (lib/<triplet>) it is lib/spa, the other folder Debian
# allows for a package's private libraries. Installed binaries find the
# private libraries through RUNPATHs relative to their own folder.

include(GNUInstallDirs)

# Debian wants the documentation under the package's name, not the project's.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/spa-console)
endif()

foreach(dir IN ITEMS BINDIR LIBDIR DATADIR MANDIR DOCDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix: "
            "the installed console finds its libraries and module relative to itself")
    endif()
endforeach()

cmake_path(SET spa_console_lookup NORMALIZE "${CMAKE_INSTALL_BINDIR}/../lib/spa")
cmake_path(SET spa_libdir_private NORMALIZE "${CMAKE_INSTALL_LIBDIR}/spa")
if(spa_libdir_private STREQUAL spa_console_lookup)
    set(spa_pkglibdir_default ${spa_libdir_private})
else()
    set(spa_pkglibdir_default ${spa_console_lookup})
endif()
set(SPA_INSTALL_PKGLIBDIR ${spa_pkglibdir_default} CACHE STRING
    "Private folder of the console's libraries, relative to the prefix; the module goes to its modules/")
set(SPA_INSTALL_MODULEDIR ${SPA_INSTALL_PKGLIBDIR}/modules)
if(NOT SPA_INSTALL_PKGLIBDIR STREQUAL spa_console_lookup)
    message(WARNING "SPA_INSTALL_PKGLIBDIR is ${SPA_INSTALL_PKGLIBDIR}, but the installed console "
        "looks for its module in ${spa_console_lookup}/modules")
endif()

# RUNPATH of a binary installed in <from>: $ORIGIN/<path to the private folder>.
function(spa_private_runpath out from)
    file(RELATIVE_PATH rel "/prefix/${from}" "/prefix/${SPA_INSTALL_PKGLIBDIR}")
    string(REGEX REPLACE "/$" "" rel "${rel}")
    if(rel STREQUAL "")
        set(${out} "$ORIGIN" PARENT_SCOPE)
    else()
        set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
    endif()
endfunction()

if(TARGET spa-console)
    spa_private_runpath(runpath ${CMAKE_INSTALL_BINDIR})
    set_target_properties(spa-console PROPERTIES INSTALL_RPATH "${runpath}")
    install(TARGETS spa-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(target IN ITEMS spa_platform_db spa_platform_ui spa_host)
    if(TARGET ${target})
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
        # Shared objects are loaded, never run: no execute bit (Debian policy 8.1).
        install(TARGETS ${target} LIBRARY DESTINATION ${SPA_INSTALL_PKGLIBDIR}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
if(TARGET spa)
    spa_private_runpath(runpath ${SPA_INSTALL_MODULEDIR})
    set_target_properties(spa PROPERTIES INSTALL_RPATH "${runpath}")
    install(TARGETS spa LIBRARY DESTINATION ${SPA_INSTALL_MODULEDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# One version everywhere: the project's is --version, "O programu", the
# metadata's release, the manual page's and the package's upstream part, with
# the Debian revision after it in the package.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "the project's version ${PROJECT_VERSION} must have three parts, "
        "as the package's upstream version has")
endif()
set(SPA_PACKAGE_VERSION ${PROJECT_VERSION})
set(SPA_DEBIAN_REVISION 1)

# The icon is the module's picture; the PNGs are rendered from the SVG with
#   convert -background none -density 1536 spa-console.svg -resize NxN -depth 8 \
#       -strip -define png:color-type=6 icons/NxN/spa-console.png
set(SPA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(SPA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
install(FILES ${SPA_PACKAGING_DIR}/spa-console.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SPA_PACKAGING_DIR}/spa-console.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 128 256)
    install(FILES ${SPA_PACKAGING_DIR}/icons/${size}x${size}/spa-console.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The changelog's latest entry must be the version being packaged; its date
# is the release date of the metadata and the manual page.
file(STRINGS ${SPA_PACKAGING_DIR}/changelog.Debian changelog_top LIMIT_COUNT 1)
set(spa_debian_version ${SPA_PACKAGE_VERSION}-${SPA_DEBIAN_REVISION})
if(NOT changelog_top MATCHES "^spa-console \\(([^)]*)\\)" OR
        NOT CMAKE_MATCH_1 STREQUAL spa_debian_version)
    message(FATAL_ERROR "packaging/changelog.Debian starts with \"${changelog_top}\", "
        "not with an entry for ${spa_debian_version}")
endif()
file(STRINGS ${SPA_PACKAGING_DIR}/changelog.Debian changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 changelog_trailer)
set(spa_months January February March April May June July August September October November December)
if(NOT changelog_trailer MATCHES "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog.Debian: no date in \"${changelog_trailer}\"")
endif()
set(spa_day ${CMAKE_MATCH_1})
set(spa_year ${CMAKE_MATCH_3})
set(spa_month_abbr ${CMAKE_MATCH_2})
set(spa_month 0)
foreach(name IN LISTS spa_months)
    math(EXPR spa_month "${spa_month} + 1")
    string(SUBSTRING ${name} 0 3 abbr)
    if(abbr STREQUAL spa_month_abbr)
        set(spa_month_name ${name})
        break()
    endif()
endforeach()
if(NOT spa_month_name)
    message(FATAL_ERROR "packaging/changelog.Debian: unknown month ${spa_month_abbr}")
endif()
string(LENGTH "${spa_day}" spa_day_len)
if(spa_day_len EQUAL 1)
    set(spa_day 0${spa_day})
endif()
if(spa_month LESS 10)
    set(spa_month 0${spa_month})
endif()
set(SPA_RELEASE_DATE ${spa_year}-${spa_month}-${spa_day})
set(SPA_RELEASE_MONTH "${spa_month_name} ${spa_year}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${SPA_PACKAGING_DIR}/changelog.Debian)

# The AppStream id; the metadata names the menu entry as its launchable.
# AppStream takes screenshots by web address only (appstreamcli rejects
# file paths): they are the guide's pictures under the project's address,
# which the package also installs in <docdir>/screenshots.
set(SPA_APPSTREAM_ID org.example.spa_console)
set(SPA_HOMEPAGE https://spa.example.org)
set(SPA_VERSION ${SPA_PACKAGE_VERSION})
configure_file(${SPA_PACKAGING_DIR}/spa-console.metainfo.xml
    ${SPA_PACKAGING_OUT}/${SPA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${SPA_PACKAGING_OUT}/${SPA_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the Debian changelog, compressed as Debian wants them
# (gzip -9, no name or time stamp, so the package builds reproducibly).
function(spa_gzip source target)
    execute_process(COMMAND gzip -9nc INPUT_FILE ${source} OUTPUT_FILE ${target}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip of ${source} failed")
    endif()
endfunction()
configure_file(${SPA_PACKAGING_DIR}/spa-console.1 ${SPA_PACKAGING_OUT}/spa-console.1 @ONLY)
spa_gzip(${SPA_PACKAGING_OUT}/spa-console.1 ${SPA_PACKAGING_OUT}/spa-console.1.gz)
install(FILES ${SPA_PACKAGING_OUT}/spa-console.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

spa_gzip(${SPA_PACKAGING_DIR}/changelog.Debian ${SPA_PACKAGING_OUT}/changelog.Debian.gz)
install(FILES ${SPA_PACKAGING_DIR}/copyright ${SPA_PACKAGING_OUT}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${SPA_PACKAGING_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME spa-console)
# The user guides (Serbian and English) and their pictures, which the
# console's help window shows ("Pomoć" → "Uputstvo", F1).
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/guide.en.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The data folder that a first start copies (when the build could make it).
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/spa/mariadb-template DESTINATION ${CMAKE_INSTALL_DATADIR}/spa OPTIONAL)

# The installed tree works on its own: installed into a throwaway prefix, the
# console finds its module and stops cleanly, and the files a Debian package
# needs are in their places. The layout comes from the test's arguments.
if(TARGET spa-console AND TARGET spa)
    add_test(NAME install.console
        COMMAND ${SPA_PACKAGING_DIR}/check-install ${CMAKE_BINARY_DIR}
            bindir=${CMAKE_INSTALL_BINDIR} libdir=${CMAKE_INSTALL_LIBDIR}
            pkglibdir=${SPA_INSTALL_PKGLIBDIR} datadir=${CMAKE_INSTALL_DATADIR}
            mandir=${CMAKE_INSTALL_MANDIR} docdir=${CMAKE_INSTALL_DOCDIR}
            appstream-id=${SPA_APPSTREAM_ID} version=${SPA_PACKAGE_VERSION})
    set_tests_properties(install.console PROPERTIES LABELS install TIMEOUT 180)
    spa_test_named(install.console)
    spa_sanitize_tests(install.console)
endif()

# The .deb (scripts/package). Library dependencies come from dpkg-shlibdeps.
# The embedded default database needs the MariaDB server programs: mariadbd
# and mariadb-install-db (mariadb-server-core), mariadb-admin (mariadb-client).
# A workstation that only talks to a shared server can do without them, hence
# a recommendation; and not mariadb-server, which would also start a system
# server that the console never uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spa-console)
set(CPACK_PACKAGE_VENDOR "Spa centre developers")
set(CPACK_PACKAGE_CONTACT "Spa centre developers <spa-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Spa centre: work orders, profit percentages, partner balances")
# The extended description, in lines of a terminal's width as dpkg shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "The spa-centre module of a desktop business suite and the console that"
    "loads it. Front-desk staff keep work orders (clients, services and"
    "products, the employees who performed them and their commission),"
    "maintain the employees' profit percentages and look at partner balances."
    "Without a configured database server the console runs a private MariaDB"
    "server for the user.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VERSION ${SPA_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SPA_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging root: the private libraries are there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    .${CPACK_PACKAGING_INSTALL_PREFIX}/${SPA_INSTALL_PKGLIBDIR})
# The binaries are stripped and their debug symbols go into
# spa-console-dbgsym (a .ddeb, by build id under /usr/lib/debug), as Debian's
# own packages do; the build must carry debug information (RelWithDebInfo).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SpaDbgsymFix.cmake
    ${PROJECT_SOURCE_DIR}/cmake/SpaDebFix.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server-core (>= 1:10.11), mariadb-client (>= 1:10.11)")
include(CPack)
