# SPDX-License-Identifier: MIT
# The files Debian asks of every package's documentation folder: the copyright in its
# machine-readable form and a compressed changelog; the manual page is installed compressed.
set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${debian_dir})
configure_file(packaging/copyright.in ${debian_dir}/copyright @ONLY)
configure_file(packaging/changelog.in ${debian_dir}/changelog @ONLY)

find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${debian_dir}/changelog.gz ${debian_dir}/torvel.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${debian_dir}/changelog > ${debian_dir}/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/docs/torvel.1
          > ${debian_dir}/torvel.1.gz
  DEPENDS ${debian_dir}/changelog ${CMAKE_CURRENT_SOURCE_DIR}/docs/torvel.1
  COMMENT "Compressing the changelog and the manual page")
add_custom_target(torvel_debian_docs ALL
  DEPENDS ${debian_dir}/changelog.gz ${debian_dir}/torvel.1.gz)
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${debian_dir}/torvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
