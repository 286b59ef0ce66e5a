# vq_pack_bundles(target CONTENT dir OUT dir GROUP name [ASSETS_HASH file] [STREAMING dir])
# Packs a content folder with bundlepack during the build; `target` is built by default and
# stands for the bundles, so users add_dependencies() on it.
function(vq_pack_bundles target)
  cmake_parse_arguments(A "" "CONTENT;OUT;GROUP;ASSETS_HASH;STREAMING" "" ${ARGN})
  if(NOT A_CONTENT OR NOT A_OUT OR NOT A_GROUP)
    message(FATAL_ERROR "vq_pack_bundles(${target}): CONTENT, OUT and GROUP are required")
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${A_CONTENT}/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  set(args --content ${A_CONTENT} --out ${A_OUT} --group ${A_GROUP} --stamp ${stamp})
  if(A_ASSETS_HASH)
    list(APPEND args --assets-hash ${A_ASSETS_HASH})
  endif()
  if(A_STREAMING)
    list(APPEND args --streaming ${A_STREAMING})
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND $<TARGET_FILE:bundlepack> ${args}
    DEPENDS bundlepack ${inputs}
    COMMENT "Packing bundles of ${A_GROUP} from ${A_CONTENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
  # What the build packs also seeds the fuzz corpora (fuzz/).
  set_property(GLOBAL APPEND PROPERTY VQ_PACKED_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY VQ_PACKED_STAMPS ${stamp})
  set_property(GLOBAL APPEND PROPERTY VQ_PACKED_DIRS ${A_OUT})
  if(A_ASSETS_HASH)
    set_property(GLOBAL APPEND PROPERTY VQ_PACKED_ASSETS_HASH ${A_ASSETS_HASH})
  endif()
endfunction()
