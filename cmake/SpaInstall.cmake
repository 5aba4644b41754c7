# Installation and the Debian package.
#
# <prefix>/bin/spa-console          the console
# <prefix>/lib/libspa_*.so          the shared libraries of console and module
# <prefix>/lib/spa/modules/libspa.so the module, found by the console's default
#                                   module folder <bindir>/../lib/spa/modules
# <prefix>/share/applications, share/icons/hicolor  the menu entry and its icon
#
# Installed binaries find the libraries through RPATH: $ORIGIN/../lib from
# bin/ and lib/ (CMAKE_INSTALL_RPATH), $ORIGIN/../.. from the module folder.

set(SPA_INSTALL_LIBDIR lib)
set(SPA_INSTALL_MODULEDIR ${SPA_INSTALL_LIBDIR}/spa/modules)

foreach(target IN ITEMS spa-console spa_platform_db spa_platform_ui spa_host)
    if(TARGET ${target})
        install(TARGETS ${target}
            RUNTIME DESTINATION bin
            LIBRARY DESTINATION ${SPA_INSTALL_LIBDIR})
    endif()
endforeach()

if(TARGET spa)
    set_target_properties(spa PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
    install(TARGETS spa LIBRARY DESTINATION ${SPA_INSTALL_MODULEDIR})
endif()

# The icon is the module's picture; the PNGs are rendered from the SVG with
#   convert -background none -density 1536 spa-console.svg -resize NxN -depth 8 \
#       -strip -define png:color-type=6 icons/NxN/spa-console.png
set(SPA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${SPA_PACKAGING_DIR}/spa-console.desktop DESTINATION share/applications)
install(FILES ${SPA_PACKAGING_DIR}/spa-console.svg
    DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 128 256)
    install(FILES ${SPA_PACKAGING_DIR}/icons/${size}x${size}/spa-console.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# The installed tree works on its own: installed into a throwaway prefix, the
# console finds its module and stops cleanly.
if(TARGET spa-console AND TARGET spa)
    add_test(NAME install.console
        COMMAND ${SPA_PACKAGING_DIR}/check-install ${CMAKE_BINARY_DIR})
    set_tests_properties(install.console PROPERTIES LABELS install TIMEOUT 180)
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server-core (>= 1:10.11), mariadb-client (>= 1:10.11)")
include(CPack)
