# SPDX-License-Identifier: MIT
# What `cmake --install` lays out, and the Debian package CPack makes of it.
#
# The icons are TORVEL's own drawing: at build time the program runs headless to the first
# partial eclipse, and a small tool cuts the orbit view out of that picture at each size. A
# cross build cannot run what it builds, so it installs no icons.

install(TARGETS torvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/torvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/torvel.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME torvel)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures and the pages of docs/ it links to for the details, so that the
# installed README shows and links as the one in the sources does.
install(FILES docs/screenshot.png docs/recording.gif docs/fit_hd23642.png docs/web-screenshot.png
  docs/web-tablet.png docs/web-phone.png
  docs/files.md docs/keys.md docs/web.md docs/speed.md docs/arithmetic.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The Python module's example: the fit of HD 23642, with its picture.
install(FILES docs/fit_hd23642.py docs/fit_hd23642.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# A real light curve to fit, with the note of where it comes from.
install(FILES data/hd23642-k2.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/torvel)
install(FILES data/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/torvel RENAME README-data.md)

set(torvel_icon_sizes 16 22 24 32 48 64 128 256)
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(torvel_icongen tools/icongen.cpp)
  target_link_libraries(torvel_icongen PRIVATE PNG::PNG torvel_warnings)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(icon_files "")
  foreach(size ${torvel_icon_sizes})
    list(APPEND icon_files ${icon_dir}/${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND torvel --headless --keys "{enter}{wait 48}" --capture ${icon_dir}/page.png
    COMMAND torvel_icongen ${icon_dir}/page.png ${icon_dir} ${torvel_icon_sizes}
    DEPENDS torvel torvel_icongen
    COMMENT "Drawing the icons from TORVEL's orbit view")
  add_custom_target(torvel_icons ALL DEPENDS ${icon_files})
  foreach(size ${torvel_icon_sizes})
    install(FILES ${icon_dir}/${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME torvel.png)
  endforeach()
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvel)
set(CPACK_PACKAGE_VENDOR "The TORVEL developers")
set(CPACK_PACKAGE_CONTACT "The TORVEL developers <torvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "light curve of an eclipsing binary star")
# CPack puts the summary first and indents the body itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "TORVEL models two spherical stars of uniform brightness on a
Keplerian orbit, works out at every time step how much of each star's disc
the other one hides, plots the light received and animates the two stars on
the sky beside the plot.

The Python module torvel computes the same light curves, synthetic
observations and fits from numpy arrays, to the same bits as the command line.

The seven parameters (inclination, periapsis, eccentricity, mass ratio, the
two radii and the luminosity split) are changed from the keyboard. TORVEL
also runs without a window from key scripts, exports light curves as CSV and
records pictures and animated GIFs for slides.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The box that tells of an error stop is drawn by SDL with the X server's core fonts; without
# them it cannot be shown and only standard error tells what happened.
# The Python module is built for Debian's python3 of this release and works on numpy arrays;
# the program itself needs neither, so they are recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base, python3 (>= 3.11~), python3 (<< 3.12), python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY torvel)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(cmake/debian-docs.cmake)
include(CPack)
