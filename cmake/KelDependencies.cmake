# Third-party libraries used by kel's own code (JUCE has its own file).

find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
