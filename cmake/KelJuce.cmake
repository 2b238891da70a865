# JUCE is compiled once, into the static library kel_juce. It links the JUCE
# modules privately (so their sources compile only here) and re-exports their
# include paths and definitions to every library that links it. The modules are
# a patched copy in the build tree (KelJucePatches.cmake).

if(NOT TARGET kel_juce)
  find_package(JUCE 7.0.5 CONFIG REQUIRED)

  set(kel_juce_modules
    juce_core juce_events juce_data_structures juce_cryptography
    juce_graphics juce_gui_basics juce_gui_extra)
  include(${CMAKE_CURRENT_LIST_DIR}/KelJucePatches.cmake)
  kel_prepare_patched_juce_modules("${kel_juce_modules}")
  kel_use_patched_juce_modules("${kel_juce_modules}")

  add_library(kel_juce STATIC)
  target_link_libraries(kel_juce
    PRIVATE
      juce::juce_core
      juce::juce_events
      juce::juce_data_structures
      juce::juce_cryptography
      juce::juce_graphics
      juce::juce_gui_basics
      juce::juce_gui_extra
    PUBLIC
      juce::juce_recommended_config_flags)

  target_compile_definitions(kel_juce PUBLIC
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KEL_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  pkg_check_modules(KEL_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  find_package(CURL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(Threads REQUIRED)
  target_link_libraries(kel_juce PUBLIC
    CURL::libcurl ZLIB::ZLIB PNG::PNG JPEG::JPEG
    PkgConfig::KEL_FREETYPE PkgConfig::KEL_FONTCONFIG
    Threads::Threads ${CMAKE_DL_LIBS} rt)

  # Re-export what the private JUCE module targets give kel_juce itself.
  target_include_directories(kel_juce INTERFACE
    $<TARGET_PROPERTY:kel_juce,INCLUDE_DIRECTORIES>)
  target_compile_definitions(kel_juce INTERFACE
    $<TARGET_PROPERTY:kel_juce,COMPILE_DEFINITIONS>)
  set_target_properties(kel_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
