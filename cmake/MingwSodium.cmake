# libsodium for the Windows build, compiled from the Debian source (patches applied) that
# tools/setup.sh unpacks into .deps/libsodium-src: the same version the Linux build links.
# Defines the static library `sodium`, so `target_link_libraries(... sodium)` means the
# same library on both machines.
set(kx_sodium_src "${KX_ROOT}/.deps/libsodium-src/src/libsodium")
if(NOT EXISTS "${kx_sodium_src}/include/sodium.h")
  message(FATAL_ERROR "libsodium source missing in ${kx_sodium_src}: run tools/setup.sh")
endif()
enable_language(C)
# The portable C code only: the assembly and the SSE/AVX variants stay out (their files
# compile to nothing without the HAVE_*INTRIN_H switches), as in a build without them.
file(GLOB_RECURSE kx_sodium_sources "${kx_sodium_src}/*.c")
# version.h is made by the upstream configure step; write it from its template here.
set(kx_sodium_gen "${CMAKE_BINARY_DIR}/libsodium-include")
set(VERSION "1.0.18")
set(SODIUM_LIBRARY_VERSION_MAJOR 10)
set(SODIUM_LIBRARY_VERSION_MINOR 3)
set(SODIUM_LIBRARY_MINIMAL_DEF "")
# It sits apart from its siblings, so its one include names export.h by full path.
file(READ "${kx_sodium_src}/include/sodium/version.h.in" kx_sodium_version_h)
string(REPLACE "#include \"export.h\"" "#include \"${kx_sodium_src}/include/sodium/export.h\""
       kx_sodium_version_h "${kx_sodium_version_h}")
string(CONFIGURE "${kx_sodium_version_h}" kx_sodium_version_h @ONLY)
file(CONFIGURE OUTPUT "${kx_sodium_gen}/sodium/version.h" CONTENT "${kx_sodium_version_h}" @ONLY)
add_library(sodium STATIC ${kx_sodium_sources})
target_include_directories(sodium SYSTEM BEFORE PUBLIC "${kx_sodium_gen}" "${kx_sodium_src}/include")
target_include_directories(sodium PRIVATE "${kx_sodium_gen}/sodium" "${kx_sodium_src}/include/sodium")
# What the upstream configure finds for x86-64 GCC: 128-bit integers, little endian.
target_compile_definitions(sodium PUBLIC SODIUM_STATIC PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1 HAVE_TI_MODE=1)
target_compile_options(sodium PRIVATE -O2 -w)
# randombytes draws from RtlGenRandom in advapi32.
target_link_libraries(sodium PUBLIC advapi32)
