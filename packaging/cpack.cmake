# Debian package settings, included last by the root CMakeLists.txt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bench-instruments)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Bench instruments maintainers <maintainers@bench-instruments.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bench instruments on the serial port's modem-control lines")
set(CPACK_PACKAGE_DESCRIPTION "Sequence, square-wave and long-period generators driving RTS and DTR,\n\
and a frequency meter reading RI, for a small circuit on a PC serial port.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package installs under the configured prefix, which the meter's absolute RUNPATH was made for.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BRENLO_LIBRARY_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")
include(CPack)
