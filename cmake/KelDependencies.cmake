# Third-party libraries used by kel's own code (JUCE has its own file).

find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

# Standalone Asio (header-only) and http-parser, for the local HTTP server.
find_package(Threads REQUIRED)
if(NOT TARGET kel::asio)
  find_path(KEL_ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  add_library(kel::asio INTERFACE IMPORTED)
  target_include_directories(kel::asio INTERFACE "${KEL_ASIO_INCLUDE_DIR}")
  target_compile_definitions(kel::asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
  target_link_libraries(kel::asio INTERFACE Threads::Threads)
  if(KEL_SANITIZE STREQUAL "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Asio orders handler memory with a thread fence, which GCC's ThreadSanitizer warns it cannot
    # model; the warning is about Asio's header, not about our code.
    target_compile_options(kel::asio INTERFACE -Wno-tsan)
  endif()
endif()
if(NOT TARGET kel::http_parser)
  find_path(KEL_HTTP_PARSER_INCLUDE_DIR http_parser.h REQUIRED)
  find_library(KEL_HTTP_PARSER_LIBRARY http_parser REQUIRED)
  add_library(kel::http_parser UNKNOWN IMPORTED)
  set_target_properties(kel::http_parser PROPERTIES
    IMPORTED_LOCATION "${KEL_HTTP_PARSER_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${KEL_HTTP_PARSER_INCLUDE_DIR}")
endif()
