# nlohmann json for the MinGW build: the library is header-only, so Debian's headers
# serve every target. They are reached through a folder that holds only a link to
# them, so the cross compiler never sees the rest of the build machine's /usr/include.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_kx_json_root "${CMAKE_BINARY_DIR}/mingw-nlohmann")
  if(NOT EXISTS "${_kx_json_root}/nlohmann/json.hpp")
    file(MAKE_DIRECTORY "${_kx_json_root}")
    file(CREATE_LINK /usr/include/nlohmann "${_kx_json_root}/nlohmann" SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_kx_json_root}")
  unset(_kx_json_root)
endif()
set(nlohmann_json_FOUND TRUE)
