# kx_embed(<symbol> OUT_VAR <var> BASE <dir> FILES <files...> [STRIP_EXT] [COMPACT_DIR <dir>])
# Generates <symbol>.cpp in the build tree and returns its path in <var>. COMPACT_DIR embeds
# PowerShell texts compacted (see compact_powershell.cmake) and keeps the copies there.
function(kx_embed symbol)
  cmake_parse_arguments(E "STRIP_EXT" "OUT_VAR;BASE;COMPACT_DIR" "FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  set(strip 0)
  if(E_STRIP_EXT)
    set(strip 1)
  endif()
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DSYMBOL=${symbol}" "-DBASE=${E_BASE}"
            "-DFILES=${files_arg}" "-DSTRIP_EXT=${strip}" "-DCOMPACT_DIR=${E_COMPACT_DIR}"
            -P "${KX_ROOT}/cmake/write_embedded_source.cmake"
    DEPENDS ${E_FILES} "${KX_ROOT}/cmake/write_embedded_source.cmake" "${KX_ROOT}/cmake/compact_powershell.cmake"
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  set(${E_OUT_VAR} "${out}" PARENT_SCOPE)
endfunction()
