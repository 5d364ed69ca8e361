# SPDX-License-Identifier: GPL-2.0-or-later
# Each room of src/ is a target that sees only its own headers and those of
# the targets it links. Its include folder, in the build tree, holds one link:
# ROOM, to src/ROOM. Its files and its users include its headers as
# "ROOM/name.h", as before; a room whose target does not link another finds
# none of that room's headers, and the build fails on the include.
#
#   qv_room(TARGET ROOM)   e.g. qv_room(qv_host_net_core hosts/net)
function(qv_room target room)
  set(root ${PROJECT_BINARY_DIR}/rooms/${target})
  get_filename_component(parent ${root}/${room} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${room} ${root}/${room} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
