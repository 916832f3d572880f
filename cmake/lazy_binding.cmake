# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# Programs that call shared libraries through stubs and load them on the first call
# (src/platform/media/av/lazy_binding.h). x86-64 only: elsewhere programs link them.
set(PLONTRIM_LAZY_BINDING OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(PLONTRIM_LAZY_BINDING ON)
  enable_language(ASM)
endif()

# The SONAME of a shared library file, as the dynamic loader finds it.
function(plontrim_soname file out)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file}
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "${file} has no SONAME")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Adds to target the stubs and table named PREFIX for the libraries LIBRARIES (files, in
# link order) and every function of theirs that the static libraries ARCHIVES (targets)
# call; or, with FUNCTIONS and SONAME, for those functions of that one library.
function(plontrim_lazy_bindings target)
  cmake_parse_arguments(PARSE_ARGV 1 LAZY "" "PREFIX;SONAME;AFTER_BINDING"
    "LIBRARIES;ARCHIVES;FUNCTIONS")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${LAZY_PREFIX})
  set(script ${PROJECT_SOURCE_DIR}/cmake/lazy_binding_stubs.cmake)
  set(arguments -DPREFIX=${LAZY_PREFIX} -DOUTPUT=${output} -DNM=${CMAKE_NM}
    "-DAFTER_BINDING=${LAZY_AFTER_BINDING}")
  if(LAZY_ARCHIVES)
    set(files)
    set(sonames)
    foreach(library IN LISTS LAZY_LIBRARIES)
      file(REAL_PATH ${library} file)
      plontrim_soname(${file} soname)
      list(APPEND files ${file})
      list(APPEND sonames ${soname})
    endforeach()
    set(archive_files)
    foreach(archive IN LISTS LAZY_ARCHIVES)
      list(APPEND archive_files $<TARGET_FILE:${archive}>)
    endforeach()
    list(JOIN files "$<SEMICOLON>" files)
    list(JOIN sonames "$<SEMICOLON>" sonames)
    list(JOIN archive_files "$<SEMICOLON>" archive_files)
    list(APPEND arguments "-DFILES=${files}" "-DSONAMES=${sonames}"
      "-DARCHIVES=${archive_files}")
    set(depends ${LAZY_ARCHIVES} ${files})
  else()
    list(JOIN LAZY_FUNCTIONS "$<SEMICOLON>" functions)
    list(APPEND arguments "-DSONAMES=${LAZY_SONAME}" "-DFUNCTIONS=${functions}")
    set(depends)
  endif()
  add_custom_command(OUTPUT ${output}.S ${output}.cpp
    COMMAND ${CMAKE_COMMAND} ${arguments} -P ${script}
    DEPENDS ${script} ${depends}
    COMMENT "Writing the lazily bound stubs ${LAZY_PREFIX}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output}.S ${output}.cpp)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
