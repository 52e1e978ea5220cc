# Cross-builds the Windows program with MinGW-w64 into <build>/win32 as part of the
# normal native build, so one `cmake --build` and one `ctest` cover both machines.
# Included by tests/win32 on the native side; -DKX_WITH_WIN32=OFF leaves it out.
include(ExternalProject)
set(KX_WIN32_BINARY_DIR "${CMAKE_BINARY_DIR}/win32")
set(kx_win32_type "${CMAKE_BUILD_TYPE}")
if(NOT kx_win32_type)
  set(kx_win32_type Release)
endif()
# Under make the inner build joins the outer job server, so `-j2` stays two jobs in all;
# ninja has no job server, so the inner build gets its own limit of two.
if(CMAKE_GENERATOR MATCHES "Make")
  set(kx_win32_build_cmd "$(MAKE)" kx_win32_build)
else()
  set(kx_win32_build_cmd ${CMAKE_COMMAND} --build <BINARY_DIR> --target kx_win32_build --parallel 2)
endif()
ExternalProject_Add(kx_win32
  SOURCE_DIR "${KX_ROOT}"
  BINARY_DIR "${KX_WIN32_BINARY_DIR}"
  PREFIX "${CMAKE_BINARY_DIR}/win32-stamps"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${KX_ROOT}/cmake/mingw-w64.cmake"
    "-DCMAKE_BUILD_TYPE=${kx_win32_type}"
  BUILD_COMMAND ${kx_win32_build_cmd}
  INSTALL_COMMAND ""
  # The inner build knows its own dependencies; let it decide what is out of date.
  BUILD_ALWAYS TRUE)
