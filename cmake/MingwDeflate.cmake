# libdeflate for the Windows build, compiled from the Debian source that tools/setup.sh
# unpacks into .deps/libdeflate-src (the same version the Linux build links). Defines
# the static library `deflate`, so `target_link_libraries(... deflate)` means the same
# library on both machines.
set(kx_deflate_src "${KX_ROOT}/.deps/libdeflate-src")
if(NOT EXISTS "${kx_deflate_src}/libdeflate.h")
  message(FATAL_ERROR "libdeflate source missing in ${kx_deflate_src}: run tools/setup.sh")
endif()
enable_language(C)
file(GLOB kx_deflate_sources "${kx_deflate_src}/lib/*.c" "${kx_deflate_src}/lib/x86/*.c")
add_library(deflate STATIC ${kx_deflate_sources})
target_include_directories(deflate SYSTEM PUBLIC "${kx_deflate_src}")
target_compile_options(deflate PRIVATE -O2)
