# SPDX-License-Identifier: MIT
# The Python module `torvel`, for Debian's python3 (Python3_EXECUTABLE, /usr/bin/python3 by
# default: a python3 elsewhere on PATH would make a module for another interpreter), with its
# tests under pytest and its install where Debian's python3 finds it.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG REQUIRED)
# NO_EXTRAS: no link-time optimisation or stripping of pybind11's own; the libraries' flags as
# they are.
pybind11_add_module(torvel_python MODULE NO_EXTRAS src/python/module.cpp)
set_target_properties(torvel_python PROPERTIES OUTPUT_NAME torvel
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/python)
target_link_libraries(torvel_python PRIVATE torvel_settings torvel_warnings)
target_compile_definitions(torvel_python PRIVATE TORVEL_VERSION="${PROJECT_VERSION}")
install(TARGETS torvel_python LIBRARY DESTINATION lib/python3/dist-packages)

if(TORVEL_BUILD_TESTS)
  # The module's tests, under Debian's pytest: the module from the build, the program beside
  # it to compare with; no cache written into the sources.
  add_test(NAME python.module
    COMMAND ${Python3_EXECUTABLE} -B -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/python
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(python.module PROPERTIES ENVIRONMENT
    "PYTHONPATH=$<TARGET_FILE_DIR:torvel_python>;TORVEL_BINARY=$<TARGET_FILE:torvel>;MPLBACKEND=Agg")
endif()

if(TORVEL_BUILD_TESTS)
  # The example of docs/ runs and draws (without matplotlib it prints the fit only).
  add_test(NAME python.example
    COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_CURRENT_SOURCE_DIR}/docs/fit_hd23642.py
            --output ${CMAKE_CURRENT_BINARY_DIR}/python-example/fit_hd23642.png)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/python-example)
  set_tests_properties(python.example PROPERTIES ENVIRONMENT
    "PYTHONPATH=$<TARGET_FILE_DIR:torvel_python>;MPLBACKEND=Agg"
    PASS_REGULAR_EXPRESSION "To see it: torvel --set inclination=")
endif()
