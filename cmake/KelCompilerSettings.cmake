# Compiler launcher, warnings and sanitizers shared by every kel target.

find_program(KEL_CCACHE ccache)
if(KEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${KEL_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KEL_CCACHE}")
endif()

# Warnings apply to our own code only; kel_warnings is linked by every kel library.
add_library(kel_warnings INTERFACE)
target_compile_options(kel_warnings INTERFACE -Wall -Wextra)

if(KEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KEL_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Defines a kel_<name> static library from every source in the current folder.
# New files are picked up without editing CMake, so parallel work on one subsystem
# does not collide in its CMakeLists.
function(kel_add_subsystem_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(kel_${name} STATIC ${sources})
  target_include_directories(kel_${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(kel_${name} PRIVATE kel_warnings)
endfunction()
