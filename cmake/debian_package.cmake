# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules: `cmake --build DIR --target
# package` in a release build (scripts/make-package makes one with Debian's flags).

# The dependencies dpkg-shlibdeps cannot see come from the one list of packages.
function(plontrim_debian_list variable out)
  execute_process(
    COMMAND bash -c "source '${PROJECT_SOURCE_DIR}/scripts/debian-packages' && IFS=, && echo \"\${${variable}[*]}\""
    OUTPUT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "," ", " listed "${listed}")
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()
plontrim_debian_list(package_depends depends)
plontrim_debian_list(package_recommends recommends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plontrim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "PlonTools <packages@plontools.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trim a video or join up to three clips")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://plontools.org/")
# The extended description: CPack indents each line and turns empty lines into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "PlonTrim trims a video or joins up to three clips. Open or drop MP4, MOV
or M4V files, set a start and an end on each, preview, reorder, and export
one new file.

Every cut snaps to a keyframe, so compatible clips are copied without
re-encoding. Clips that differ are explained and can be joined anyway by
re-encoding them into one upright frame. It works offline and never
replaces an existing file.

The command line tool plontrim-cli inspects, checks and exports without
windows.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders the package shares with the system belong to root with the usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
