# The browser build: emscripten (Debian's), with SDL2, freetype, SDL2_ttf and
# SDL2_mixer built for it by scripts/web into KW_WEB_PREFIX. The header-only
# libraries are the machine's own, seen through that prefix's include folder.
set(KW_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries built for the browser")
if(NOT EXISTS ${KW_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "no browser libraries in ${KW_WEB_PREFIX}: build with scripts/web build")
endif()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KW_WEB_PREFIX}/include)
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KW_WEB_PREFIX}/include)

add_library(kw_web_sdl INTERFACE)
target_include_directories(kw_web_sdl INTERFACE ${KW_WEB_PREFIX}/include/SDL2)
target_link_libraries(kw_web_sdl INTERFACE
  ${KW_WEB_PREFIX}/lib/libSDL2_ttf.a ${KW_WEB_PREFIX}/lib/libfreetype.a
  ${KW_WEB_PREFIX}/lib/libSDL2_mixer.a ${KW_WEB_PREFIX}/lib/libSDL2.a)

# The game throws and catches (bad files, bad scripts); wasm SIMD for the
# rope solver's loops (the same results: no fast-math, no contraction).
add_compile_options(-fexceptions -msimd128
  # Routines reach the coroutine types through std::experimental (see
  # platform/engine/Coroutine.h); EM_ASM blocks name their arguments $0, $1.
  -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions)

set(KW_WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)

# Makes target the page: index.html beside knotwork-web.js, .wasm and .data
# (resources and the font, as the desktop build finds them on disk).
function(kw_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME knotwork-web SUFFIX ".js")
  set(font_dir /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # SDL's audio calls these from its inline JavaScript (the file keeps the
    # dollar signs away from the shell).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${KW_WEB_DIR}/library-funcs.json
    "-sEXPORTED_RUNTIME_METHODS=[\"FS\"]"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "SHELL:--pre-js ${KW_WEB_DIR}/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
    "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
    "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KW_WEB_DIR}/pre.js)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KW_WEB_DIR}/index.html $<TARGET_FILE_DIR:${target}>/index.html)
endfunction()
