# SPDX-License-Identifier: MIT
# The browser page and the Node curve command, built by emscripten (scripts/web.sh).
#
# The page is static files: index.html, its script and style, and the program as torvel.js
# with torvel.wasm. They are copied into TORVEL_WEB_OUTPUT, a folder any web server can
# serve as it is, from any sub-folder; torvel.html there is the same page in one file, which
# works opened from a disk. No emscripten ports are used: they download at build
# time.

set(TORVEL_WEB_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/site CACHE PATH
  "Where the servable files of the page go")

add_library(torvel_web_platform STATIC src/platform/web/web_platform.cpp
  src/platform/sdl/pacing.cpp)
target_link_libraries(torvel_web_platform PUBLIC torvel_dom_keys torvel_platform PRIVATE torvel_warnings)

# The program's blocking waits become asynchronous through Asyncify; the run-time errors and
# the session's end are C++ exceptions, which need emscripten's exception support.
set(torvel_web_link_options -fexceptions -sALLOW_MEMORY_GROWTH=1)

add_executable(torvel_page src/app/web/main.cpp)
target_link_libraries(torvel_page PRIVATE torvel_app torvel_web_platform torvel_warnings)
target_link_options(torvel_page PRIVATE ${torvel_web_link_options} -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE=1 -sEXPORT_NAME=createTorvel -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=callMain -sINVOKE_RUN=0)
set_target_properties(torvel_page PROPERTIES OUTPUT_NAME torvel SUFFIX .js)

# `torvel curve` (and the headless mode) under Node, with the machine's files, and its
# launcher `torvel-curve`, which hands on the signals ignored at the start.
add_executable(torvel_node src/app/main.cpp)
target_link_libraries(torvel_node PRIVATE torvel_app torvel_warnings)
# The program runs in a worker thread; the main thread catches the signals (node-pre.js).
target_link_options(torvel_node PRIVATE ${torvel_web_link_options} -sENVIRONMENT=node
  -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/node-pre.js)
set_property(TARGET torvel_node APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/node-pre.js)
set_target_properties(torvel_node PROPERTIES OUTPUT_NAME torvel-curve SUFFIX .js)

# The page's computing worker: the command line's commands (and `fold`, worker_main.cpp) in a
# Web Worker, on files in memory, so the plot below the screen and the fit give the native
# numbers while the program keeps running. A fresh instance runs each command.
add_executable(torvel_worker src/app/web/worker_main.cpp)
target_link_libraries(torvel_worker PRIVATE torvel_app torvel_warnings)
target_link_options(torvel_worker PRIVATE ${torvel_web_link_options} -sENVIRONMENT=worker
  -sMODULARIZE=1 -sEXPORT_NAME=createTorvelWorker -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain,FS)
set_target_properties(torvel_worker PROPERTIES OUTPUT_NAME torvel-worker SUFFIX .js)

set(torvel_site_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/index.html
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-page.js
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-assets.js
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-page.css
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-plot.js
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-data.js
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/torvel-worker-page.js
  ${CMAKE_CURRENT_SOURCE_DIR}/data/hd23642-k2.txt)
# The site's files the page loads while it runs (through TorvelAssets), beside its stylesheets
# and scripts: in torvel.html, the page in one file for a disk or a file share, they travel
# inside the page. A file the page loads at run time must be named here.
set(torvel_site_inside torvel.wasm hd23642-k2.txt torvel-worker-page.js torvel-worker.js
  torvel-worker.wasm)
set(torvel_one_file ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/one-file-page.mjs)
find_program(TORVEL_NODE NAMES node nodejs REQUIRED)
add_custom_target(torvel_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVEL_WEB_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${torvel_site_sources}
          $<TARGET_FILE:torvel_page> $<TARGET_FILE_DIR:torvel_page>/torvel.wasm
          $<TARGET_FILE:torvel_node> $<TARGET_FILE_DIR:torvel_node>/torvel-curve.wasm
          ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/torvel-curve
          $<TARGET_FILE:torvel_worker> $<TARGET_FILE_DIR:torvel_worker>/torvel-worker.wasm
          ${TORVEL_WEB_OUTPUT}
  COMMAND ${TORVEL_NODE} ${torvel_one_file} --site ${TORVEL_WEB_OUTPUT}
          --out ${TORVEL_WEB_OUTPUT}/torvel.html ${torvel_site_inside}
  DEPENDS torvel_page torvel_node torvel_worker ${torvel_site_sources} ${torvel_one_file}
          ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/torvel-curve
  COMMENT "Putting the page together in ${TORVEL_WEB_OUTPUT}, and in one file as torvel.html")
