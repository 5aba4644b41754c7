# The program's translations (translations/*.ts), compiled by lrelease into
# .qm files that are embedded as resources (":/i18n/<name>.qm") in the target,
# so the build tree and the installed program find them alike.
#
#   spa_en.ts     every text of platform/, spa/ and console/; the sources are
#                 the Serbian texts of the code, the translations English.
#                 `ninja update_translations` refreshes it from the sources.
#   qtbase_sr.ts  Qt's own texts that the program shows, in Serbian (Latin
#                 script); written by hand, so lupdate never touches it.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(SPA_TRANSLATIONS_DIR ${PROJECT_SOURCE_DIR}/translations)

function(spa_add_translations target)
    set(sources)
    foreach(dir IN ITEMS platform spa console)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    list(SORT sources)
    qt_add_lupdate(${target}
        TS_FILES ${SPA_TRANSLATIONS_DIR}/spa_en.ts
        SOURCES ${sources}
        INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
        OPTIONS -locations none -no-obsolete )
    qt_add_lrelease(${target}
        TS_FILES ${SPA_TRANSLATIONS_DIR}/spa_en.ts ${SPA_TRANSLATIONS_DIR}/qtbase_sr.ts
        OPTIONS -silent
        QM_FILES_OUTPUT_VARIABLE qm_files)
    qt_add_resources(${target} spa_translations
        PREFIX /i18n
        BASE ${CMAKE_CURRENT_BINARY_DIR}
        FILES ${qm_files})
endfunction()
