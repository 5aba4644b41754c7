# Helpers that turn a folder's sources into a target. Sources are globbed, so
# adding a .cpp/.h file needs no CMake change; a folder without any .cpp yet
# produces no target, and libraries that are not built yet are left out of the
# link lines of those that are.

# spa_collect_sources(<out-var> <dir>...)
# The .cpp and .h files of the given folders (relative to the current source
# folder), re-globbed at every build.
function(spa_collect_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        # "." and "data" alike become an absolute, normalised folder path ending in "/".
        cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        cmake_path(APPEND_STRING dir "/")
        cmake_path(NORMAL_PATH dir)
        file(GLOB found CONFIGURE_DEPENDS "${dir}*.cpp" "${dir}*.h")
        list(APPEND files ${found})
    endforeach()
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# spa_has_cpp(<out-var> <file>...)
# TRUE when the list holds at least one .cpp file.
function(spa_has_cpp out)
    set(result FALSE)
    foreach(file IN LISTS ARGN)
        if(file MATCHES "\\.cpp$")
            set(result TRUE)
            break()
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# spa_existing_libs(<out-var> <lib>...)
# The given link items without the project's own targets (spa_*) that do not
# exist (yet); imported and system libraries pass unchanged.
function(spa_existing_libs out)
    set(result)
    foreach(lib IN LISTS ARGN)
        if(lib MATCHES "^spa_" AND NOT TARGET ${lib})
            continue()
        endif()
        list(APPEND result ${lib})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# spa_add_library(<name> <SHARED|STATIC|OBJECT> SOURCES <file>... [LIBS <lib>...])
# Creates the library when its sources contain a .cpp; otherwise does nothing.
# LIBS are linked PUBLIC.
function(spa_add_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    spa_has_cpp(has_cpp ${ARG_SOURCES})
    if(NOT has_cpp)
        message(STATUS "${name}: no sources yet, skipped")
        return()
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    spa_existing_libs(libs ${ARG_LIBS})
    target_link_libraries(${name} PUBLIC ${libs})
    if(kind STREQUAL "OBJECT" OR kind STREQUAL "STATIC")
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
endfunction()

# spa_collect_module_sources(<out-var>)
# The sources of the current folder that belong to the module: .cpp, .h and
# Qt resource collections (.qrc).
function(spa_collect_module_sources out)
    spa_collect_sources(files .)
    file(GLOB qrc CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    list(APPEND files ${qrc})
    set(${out} ${files} PARENT_SCOPE)
endfunction()
