# CPack post-build script: finishes the main package the way Debian's own
# tools would have built it, and rebuilds it with dpkg-deb.
#
# - No maintainer scripts. CMake 3.25's DEB generator adds a postinst and a
#   postrm that run ldconfig whenever a shared object lies in a folder under
#   /usr/lib, which includes the package's private folder /usr/lib/spa. The
#   dynamic linker's cache never looks there (the binaries find the folder
#   through their RUNPATH), so the calls do nothing, and Debian forbids them
#   for private libraries. A script that does anything besides ldconfig
#   stops the build, so that nothing needed is lost unnoticed.
# - No .comment section (the compiler's name and version) in the binaries:
#   CPack strips them with a plain strip, which keeps it. The build id stays,
#   so the -dbgsym package still matches.

find_program(SPA_OBJCOPY objcopy REQUIRED)

foreach(file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT file MATCHES "\\.deb$")
        continue()
    endif()
    set(root ${CPACK_TOPLEVEL_DIRECTORY}/deb-fix)
    file(REMOVE_RECURSE ${root})
    execute_process(COMMAND dpkg-deb -R ${file} ${root} COMMAND_ERROR_IS_FATAL ANY)

    foreach(script IN ITEMS postinst postrm)
        if(NOT EXISTS ${root}/DEBIAN/${script})
            continue()
        endif()
        file(STRINGS ${root}/DEBIAN/${script} lines)
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            if(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|ldconfig|fi|)$")
                message(FATAL_ERROR "${file}: ${script} does more than run ldconfig: ${line}")
            endif()
        endforeach()
        file(REMOVE ${root}/DEBIAN/${script})
    endforeach()

    file(GLOB_RECURSE candidates LIST_DIRECTORIES false ${root}/usr/bin/* ${root}/usr/lib/*)
    foreach(binary IN LISTS candidates)
        if(IS_SYMLINK ${binary})
            continue()
        endif()
        file(READ ${binary} magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            execute_process(COMMAND ${SPA_OBJCOPY} --remove-section=.comment ${binary}
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()

    # The checksums of the changed binaries.
    file(STRINGS ${root}/DEBIAN/md5sums lines)
    set(sums "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[0-9a-f]+  (.*)$")
            message(FATAL_ERROR "unexpected md5sums line in ${file}: ${line}")
        endif()
        set(path ${CMAKE_MATCH_1})
        file(MD5 ${root}/${path} sum)
        string(APPEND sums "${sum}  ${path}\n")
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${sums}")

    file(REMOVE ${file})
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${root} ${file}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${root})
endforeach()
