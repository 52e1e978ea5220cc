# The version is the installed headers' version.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
