# The browser build: the page's files (index.html, ambrel.js, ambrel.wasm, assets/) in one
# folder, AMBREL_WEB_SITE, ready to serve as they are.
set(AMBREL_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the browser build's page goes")

add_executable(ambrel web_main.cpp)
target_link_libraries(ambrel PRIVATE ambrel_appcore ambrel_platform_web ambrel_platform_sdk ambrel_synth)
ambrel_warnings(ambrel)
set_target_properties(ambrel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AMBREL_WEB_SITE})
target_link_options(ambrel PRIVATE
  -O3
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8']
  -sEXPORTED_FUNCTIONS=['_main','_malloc','_free']
  # No file system: the page keeps its settings in the browser's storage and opens no
  # file. Half the script to load, and no file tree made before main().
  -sFILESYSTEM=0
  # The page shows its own message where WebAssembly is missing.
  -sWASM=1)
# The page and the icons, copied whenever one of them changes; icons that left assets/
# leave the site too.
file(GLOB AMBREL_WEB_ICONS CONFIGURE_DEPENDS ${AMBREL_ROOT}/assets/icons/*.svg)
add_custom_command(OUTPUT ${AMBREL_WEB_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${AMBREL_ROOT}/platform/web/index.html ${AMBREL_WEB_SITE}/index.html
  DEPENDS ${AMBREL_ROOT}/platform/web/index.html
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/web_icons.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${AMBREL_WEB_SITE}/assets/icons
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${AMBREL_ROOT}/assets/icons ${AMBREL_WEB_SITE}/assets/icons
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/web_icons.stamp
  DEPENDS ${AMBREL_WEB_ICONS}
  VERBATIM)
# The installable app: its manifest and the icons a phone's home screen shows.
file(GLOB AMBREL_APP_ICONS CONFIGURE_DEPENDS ${AMBREL_ROOT}/assets/app/*.png)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/web_app.stamp
  COMMAND ${CMAKE_COMMAND} -E copy ${AMBREL_ROOT}/platform/web/manifest.webmanifest ${AMBREL_WEB_SITE}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${AMBREL_WEB_SITE}/assets/app
  COMMAND ${CMAKE_COMMAND} -E make_directory ${AMBREL_WEB_SITE}/assets/app
  COMMAND ${CMAKE_COMMAND} -E copy ${AMBREL_APP_ICONS} ${AMBREL_WEB_SITE}/assets/app
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/web_app.stamp
  DEPENDS ${AMBREL_ROOT}/platform/web/manifest.webmanifest ${AMBREL_APP_ICONS}
  VERBATIM)
# The display face from Debian's fonts-comfortaa, with its licence (SIL OFL 1.1, which
# asks that the licence travel with the font). Without the package the page still works:
# its titles fall back to the bold sans face.
set(AMBREL_DISPLAY_FONT_DIR /usr/share/fonts/truetype/comfortaa)
set(AMBREL_DISPLAY_FONT_LICENSE /usr/share/doc/fonts-comfortaa/copyright)
set(AMBREL_WEB_PAGE_FILES ${AMBREL_WEB_SITE}/index.html ${CMAKE_CURRENT_BINARY_DIR}/web_icons.stamp
  ${CMAKE_CURRENT_BINARY_DIR}/web_app.stamp)
if(EXISTS ${AMBREL_DISPLAY_FONT_DIR}/Comfortaa-Bold.ttf AND EXISTS ${AMBREL_DISPLAY_FONT_LICENSE})
  add_custom_command(OUTPUT ${AMBREL_WEB_SITE}/assets/fonts/Comfortaa-Bold.ttf ${AMBREL_WEB_SITE}/assets/fonts/Comfortaa-LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AMBREL_WEB_SITE}/assets/fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${AMBREL_DISPLAY_FONT_DIR}/Comfortaa-Bold.ttf ${AMBREL_WEB_SITE}/assets/fonts/Comfortaa-Bold.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${AMBREL_DISPLAY_FONT_LICENSE} ${AMBREL_WEB_SITE}/assets/fonts/Comfortaa-LICENSE.txt
    DEPENDS ${AMBREL_DISPLAY_FONT_DIR}/Comfortaa-Bold.ttf ${AMBREL_DISPLAY_FONT_LICENSE}
    VERBATIM)
  list(APPEND AMBREL_WEB_PAGE_FILES ${AMBREL_WEB_SITE}/assets/fonts/Comfortaa-Bold.ttf)
else()
  message(WARNING "fonts-comfortaa is not installed (bash tools/deps.sh): the page's titles use the bold sans face")
endif()
add_custom_target(ambrel_web_page ALL DEPENDS ${AMBREL_WEB_PAGE_FILES})
# Last, over the finished site: the service worker lists its files under a version made
# from their contents.
add_custom_target(ambrel_web_offline ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${AMBREL_WEB_SITE} -DTEMPLATE=${AMBREL_ROOT}/platform/web/sw.js.in
    -P ${CMAKE_CURRENT_SOURCE_DIR}/web_offline.cmake
  VERBATIM)
add_dependencies(ambrel_web_offline ambrel ambrel_web_page)
