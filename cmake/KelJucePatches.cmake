# kel builds against Debian's JUCE modules, with a few small fixes of its own where the framework cannot
# be steered from the program. The modules kel uses are copied into the build tree, every patch in
# cmake/juce-patches/ is applied to the copy in name order, and the module targets are pointed at the
# copy, so the whole program (JUCE's sources and kel's own includes) sees one patched framework.
#
# A patch is a unified diff relative to the modules folder (paths like
# a/juce_gui_basics/native/juce_linux_Windowing.cpp), applied with `patch -p1`. Its opening lines, before
# the first `---`, say why it exists. A patch that no longer applies stops the configure with its name:
# a new JUCE release must be looked at, not silently built without the fix.

set(KEL_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

# Copies `modules` from Debian's folder into the build tree and applies every patch, unless the copy was
# made from exactly these patches and this JUCE before. Sets KEL_JUCE_PATCHED_MODULES_DIR.
function(kel_prepare_patched_juce_modules modules)
  file(GLOB patches CONFIGURE_DEPENDS "${KEL_JUCE_PATCH_DIR}/*.patch")
  list(SORT patches)
  # An edited patch must re-run the configure, not only an added or removed one.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

  set(fingerprint "JUCE ${JUCE_VERSION} from ${JUCE_MODULES_DIR}; modules ${modules}")
  foreach(patch IN LISTS patches)
    file(SHA256 "${patch}" patch_hash)
    get_filename_component(patch_name "${patch}" NAME)
    string(APPEND fingerprint "\n${patch_name} ${patch_hash}")
  endforeach()

  set(destination "${PROJECT_BINARY_DIR}/juce-patched-modules")
  set(stamp "${destination}/.kel-patches-applied")
  set(KEL_JUCE_PATCHED_MODULES_DIR "${destination}" PARENT_SCOPE)
  if(EXISTS "${stamp}")
    file(READ "${stamp}" previous_fingerprint)
    if(previous_fingerprint STREQUAL fingerprint)
      return()
    endif()
  endif()

  # Built beside the final place and moved there only when every patch applied, so an interrupted or
  # failed configure never leaves a half-patched copy that a later build would trust.
  set(staging "${destination}.staging")
  file(REMOVE_RECURSE "${staging}" "${destination}")
  foreach(module IN LISTS modules)
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${staging}")
  endforeach()
  # file(COPY) keeps the sources' own (old) times. A file that a removed or changed patch no longer
  # touches would come back older than the objects built from its patched text, and the build would
  # keep those objects; every file of a new copy is therefore made newer than any earlier build.
  file(GLOB_RECURSE copied_files "${staging}/*")
  file(TOUCH_NOCREATE ${copied_files})

  find_program(KEL_PATCH_PROGRAM patch REQUIRED)
  foreach(patch IN LISTS patches)
    execute_process(
      # No fuzz: a hunk whose context has changed may land in the wrong place, so it must fail.
      COMMAND "${KEL_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i "${patch}"
      WORKING_DIRECTORY "${staging}"
      RESULT_VARIABLE patch_result
      OUTPUT_VARIABLE patch_output
      ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
      message(FATAL_ERROR "JUCE patch ${patch} does not apply to JUCE ${JUCE_VERSION} in "
        "${JUCE_MODULES_DIR}:\n${patch_output}")
    endif()
  endforeach()

  file(WRITE "${staging}/.kel-patches-applied" "${fingerprint}")
  file(RENAME "${staging}" "${destination}")
  list(LENGTH patches patch_count)
  message(STATUS "JUCE modules copied to ${destination} with ${patch_count} patch(es) of kel's")
endfunction()

# Points each module target's sources and include folder at the patched copy.
function(kel_use_patched_juce_modules modules)
  foreach(module IN LISTS modules)
    foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_JUCE_MODULE_PATH)
      get_target_property(value ${module} ${property})
      if(value)
        string(REPLACE "${JUCE_MODULES_DIR}" "${KEL_JUCE_PATCHED_MODULES_DIR}" value "${value}")
        set_property(TARGET ${module} PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
endfunction()
