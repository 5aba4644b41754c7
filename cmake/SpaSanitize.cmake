# AddressSanitizer + UndefinedBehaviorSanitizer (SPA_SANITIZE=ON). Every
# finding stops the program with a non-zero exit code, so a test that hits
# one fails: UBSan does not recover, ASan halts on the first error and the
# leak checker runs at exit. Leaks that belong to the system libraries are
# listed, each with its reason, in cmake/sanitizers/lsan.supp.

if(SPA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(SPA_SANITIZER_ENV
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:print_summary=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizers/lsan.supp:print_suppressions=0")
endif()

# spa_sanitize_tests(<test>...)
# Gives the tests the sanitizer options of a sanitizer build; does nothing in
# an ordinary one.
function(spa_sanitize_tests)
    if(SPA_SANITIZER_ENV)
        set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${SPA_SANITIZER_ENV})
    endif()
endfunction()

# Unique symbols (vague-linkage statics of templates and inline variables) pin
# a library in memory: the module would stay mapped after the console unloads
# it, and whatever its globals still held would not count as a leak. Without
# them unloading really unmaps it, so the leak check sees what it left behind.
function(spa_sanitize_module)
    if(SPA_SANITIZE AND TARGET spa_core)
        target_compile_options(spa_core PRIVATE -fno-gnu-unique)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL spa_sanitize_module)
