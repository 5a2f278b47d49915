# The page: the same game program as the desktop's (apps/bendshot/main.cpp) with the front end on
# WebGL 2, the designer data and the font packed beside it, into build/web/site/ with index.html.
set(site "${CMAKE_BINARY_DIR}/site")
add_executable(bendshot-web "${CMAKE_SOURCE_DIR}/apps/bendshot/main.cpp")
target_link_libraries(bendshot-web PRIVATE bendshot_driver bendshot_frontend)
set(font_dir /usr/share/fonts/truetype/dejavu)
target_link_options(bendshot-web PRIVATE
  -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  # the frame loop waits for the browser's frame callback (src/frontend/web/FrameLoop.cpp)
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,ENV
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
  "--preload-file=${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "--preload-file=${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_target_properties(bendshot-web PROPERTIES SUFFIX ".js" OUTPUT_NAME bendshot
  RUNTIME_OUTPUT_DIRECTORY "${site}")
set_property(TARGET bendshot-web APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html")
add_custom_command(TARGET bendshot-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${site}/index.html")
# The small copies a server sends a browser that takes brotli or gzip (web/serve.js does).
add_custom_command(TARGET bendshot-web POST_BUILD
  COMMAND node "${CMAKE_SOURCE_DIR}/web/precompress.js" "${site}")
