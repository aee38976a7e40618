# Install-time step: writes the desktop entry with the launcher's absolute
# path under the prefix given to `cmake --install` (DESTDIR is not part of it).
if(IS_ABSOLUTE "${VORHALT_BINDIR}")
  set(bin "${VORHALT_BINDIR}/vorhalt")
else()
  set(bin "${CMAKE_INSTALL_PREFIX}/${VORHALT_BINDIR}/vorhalt")
endif()
# Inside a quoted Exec argument \ " ` $ take a backslash, and every backslash
# is doubled once more because the key's value is a string.
string(REPLACE [[\]] [[\\\\]] bin "${bin}")
string(REPLACE [["]] [[\\"]] bin "${bin}")
string(REPLACE [[`]] [[\\`]] bin "${bin}")
string(REPLACE [[$]] [[\\$]] bin "${bin}")
set(VORHALT_DESKTOP_EXEC "\"${bin}\"")
configure_file("${VORHALT_DESKTOP_IN}" "${VORHALT_DESKTOP_OUT}" @ONLY)
if(IS_ABSOLUTE "${VORHALT_APPDIR}")
  set(appdir "${VORHALT_APPDIR}")
else()
  set(appdir "${CMAKE_INSTALL_PREFIX}/${VORHALT_APPDIR}")
endif()
file(INSTALL "${VORHALT_DESKTOP_OUT}" DESTINATION "${appdir}")
