# The Debian package, made by CPack from the install rules (scripts/package):
# ivcurve_<version>_<architecture>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ivcurve)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ivcurve developers <ivcurve@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "solar cell I-V curves with the single-diode model")
set(CPACK_PACKAGE_DESCRIPTION "\
A window that simulates the current-voltage curve of an illuminated solar cell
with the single-diode model and shows its maximum power, fill factor,
efficiency and slope resistances; ivcurve-cli, the same simulation, the exact
curve and the fit of the model to a measured curve from the command line; and
the Python module ivcurve for numpy and pandas.")
# The package holds only what the install rules name, under /usr, stripped.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries (Qt 6, the C++ runtime) from dpkg-shlibdeps; what the
# programs load otherwise: Qt's platform plugins and the window's font, the
# interpreter the module was built for and numpy, which it imports.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(dependencies)
if(IVCURVE_WITH_GUI)
  list(APPEND dependencies qt6-qpa-plugins fonts-ipafont-gothic)
endif()
if(TARGET ivcurve_python)
  math(EXPR python_next_minor "${IVCURVE_PYTHON_VERSION_MINOR} + 1")
  list(APPEND dependencies "python3 (>= 3.${IVCURVE_PYTHON_VERSION_MINOR}~)" "python3 (<< 3.${python_next_minor})"
       python3-numpy)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3-pandas)
endif()
list(JOIN dependencies ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
